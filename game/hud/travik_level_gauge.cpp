/*
 * Draws a level band and a player marker on a horizontal track. geometry() maps levels to pixels
 * for a given width, and draw_control() calls it on each draw, so the gauge follows its current
 * size.
 */
#include "game/hud/travik_level_gauge.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/canvas.hpp"
#include "game/hud/travik_menu.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr double TRACK_TOP = 6.0;
constexpr double TRACK_HEIGHT = 12.0;
constexpr double MARKER_TOP = 1.0;
constexpr double MARKER_WIDTH = 4.0;
constexpr double MARKER_HEIGHT = 22.0;
constexpr double BASELINE = 36.0;
constexpr double TEXT_BOX = 60.0;

// Levels outside the gauge stick to its ends: 120 gives 1.0 and a negative level 0.0.
double fraction(double level) {
    return std::clamp(level / static_cast<double>(TravikLevelGauge::GAUGE_MAX_LEVEL), 0.0, 1.0);
}

void text_at(engine::Canvas& canvas, const std::string& text, double x, int size, Color colour) {
    engine::TextStyle style;
    style.size = size;
    style.color = colour;
    // The baseline lies about four fifths of the size below the top.
    canvas.draw_text(text, {x, BASELINE - size * 0.8}, style);
}

}  // namespace

TravikLevelGauge::TravikLevelGauge(int64_t lo, int64_t hi, int64_t level)
    : engine::UiControl("LevelGauge"), _lo(lo), _hi(hi), _level(level) {
    set_requested_minimum({0, HEIGHT});
    set_h_flags(CELL_EXPAND_FILL);
    set_pointer_mode(PointerMode::Ignore);
}

// A missing lower bound counts as level 1, and a missing upper bound collapses the band to the
// lower one.
TravikLevelGauge::Geometry TravikLevelGauge::geometry(int64_t lo, int64_t hi, int64_t level, double width) {
    const int64_t low = lo > 0 ? lo : 1;
    const int64_t high = hi > 0 ? hi : low;
    Geometry g{};
    // The band starts at the end of the level before: levels 10 to 20 on 400 px run from 36 to 80.
    g.band_from = width * fraction(static_cast<double>(low - 1));
    // A band of one level stays visible: level 5 on 200 px would span 8 to 10 and is widened to
    // 11.
    g.band_to = std::max(width * fraction(static_cast<double>(high)), g.band_from + MIN_BAND_WIDTH);
    g.marker_x = width * fraction(static_cast<double>(level));
    // Centres the text box on the marker, then holds it clear of the end labels: on 400 px, level
    // 15 gives 30 and level 100 gives 316. The inner max keeps the upper limit from dropping below
    // 24, since std::clamp needs ordered bounds.
    g.text_left = std::clamp(g.marker_x - TEXT_BOX / 2.0, 24.0, std::max(24.0, width - 84.0));
    return g;
}

void TravikLevelGauge::draw_control(engine::Canvas& canvas) {
    const double w = size().x;
    const Geometry g = geometry(_lo, _hi, _level, w);
    const Rect track{{0, TRACK_TOP}, {w, TRACK_HEIGHT}};
    canvas.fill_rect(track, NpcUI::COL_SUNKEN);
    canvas.fill_rect(Rect{{g.band_from, TRACK_TOP}, {g.band_to - g.band_from, TRACK_HEIGHT}},
                     TravikMenu::lightened(TravikMenu::COL_RECOMMENDED, 0.25));
    canvas.draw_rect_outline(track, NpcUI::COL_SOFT_BORDER, 1.5);
    canvas.fill_rect(Rect{{g.marker_x - MARKER_WIDTH / 2.0, MARKER_TOP}, {MARKER_WIDTH, MARKER_HEIGHT}},
                     NpcUI::COL_WOOD);
    text_at(canvas, "1", 0, 11, NpcUI::COL_MUTED);
    text_at(canvas, "100", w - 20, 11, NpcUI::COL_MUTED);
    const std::string you = Loc::fill(Loc::t("Toi : %d"), {std::to_string(_level)});
    text_at(canvas, you, g.text_left + 6, 12, NpcUI::COL_WOOD);
}

}  // namespace velmora::game
