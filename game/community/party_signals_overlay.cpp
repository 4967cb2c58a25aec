/*
 * Paints the party's live signals over the world and lends its symbol and text helpers to other
 * drawing code. Each draw call takes the signals afresh from the party manager, so no signal state
 * is stored here. A signal's age gives one opacity that its shapes share, and its table row
 * decides between the ground marker and the speech bubble. World positions pass through the camera
 * first, and the decorations are then laid out in view pixels, so their size does not follow the
 * zoom.
 */
#include "game/community/party_signals_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/node_tree.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/party_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Canvas;
using engine::Color;
using engine::Transform;
using engine::Vec2;

namespace {
Color with_alpha(Color c, double a) {
    c.a = a;
    return c;
}
Color lightened(Color c, double amount) {
    return Color(c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a);
}
}  // namespace

PartySignalsOverlay::PartySignalsOverlay() : engine::UiControl(NODE_NAME) { set_pointer_mode(PointerMode::Ignore); }

void PartySignalsOverlay::on_enter_tree() {
    engine::UiControl::on_enter_tree();
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
}

// Divides the remaining life by the length of the fade and clamps the result. At 90 % of its life
// a signal gets 0.1 / 0.2 = 0.5; at 50 % the quotient is 2.5, clamped to 1; past the end it is
// negative, clamped to 0.
double PartySignalsOverlay::alpha_at(int64_t age_ms) {
    const double life = static_cast<double>(age_ms) / static_cast<double>(PartyManager::SIGNAL_DURATION_MS);
    return std::clamp((1.0 - life) / (1.0 - FADE_FROM), 0.0, 1.0);
}

// All sizes are fractions of the radius, so the same symbol serves any scale. The dark parts take
// the colour's alpha, so that the whole symbol fades together.
void PartySignalsOverlay::draw_glyph(Canvas& canvas, std::string_view id, Vec2 c, double r, Color colour) {
    const Color dark(0.1, 0.06, 0.02, colour.a);
    canvas.fill_circle(c, r + 2, dark, 24);
    canvas.fill_circle(c, r, colour, 24);
    if (id == "danger") {
        // The bar runs from 0.66 r above the centre to 0.16 r below it; the dot starts at 0.35 r,
        // which leaves a gap between them.
        canvas.fill_rect(engine::Rect(c + Vec2(-0.14 * r, -0.66 * r), Vec2(0.28 * r, 0.82 * r)), dark);
        canvas.fill_circle(c + Vec2(0, 0.52 * r), 0.17 * r, dark, 12);
    } else if (id == "rassemblement") {
        for (double deg : {45.0, 135.0, 225.0, 315.0}) {
            const Vec2 dir(std::cos(deg * M_PI / 180.0), std::sin(deg * M_PI / 180.0));
            const Vec2 side(-dir.y, dir.x);
            // Each triangle has its tip at 0.2 r and its base at 0.8 r, so the four arrows point
            // inwards at the centre from the diagonals.
            const Vec2 tri[3] = {c + dir * (0.2 * r), c + dir * (0.8 * r) + side * (0.3 * r),
                                 c + dir * (0.8 * r) - side * (0.3 * r)};
            canvas.fill_polygon(tri, dark);
        }
    } else {
        // The stroke has a floor of 1.5 so that the ring stays visible on small symbols; the floor
        // applies below a radius of about 9.4.
        canvas.draw_ring(c, 0.55 * r, std::max(1.5, 0.16 * r), dark, 24);
        canvas.fill_circle(c, 0.2 * r, dark, 12);
    }
}

void PartySignalsOverlay::draw_centered_text(Canvas& canvas, std::string_view font, std::string_view text, Vec2 point,
                                             int size, Color colour) {
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    const double width = fonts.measure(font, size, text).x;
    const double ascent = fonts.ascent(font, size);
    const double descent = fonts.line_height(font, size) - ascent;
    engine::TextStyle style;
    style.font = std::string(font);
    style.size = size;
    style.color = colour;
    style.outline_size = 2;
    style.outline_color = Color(0, 0, 0, colour.a);
    // Centres the line box and not the visible letters. With an ascent of 12 and a line height of
    // 16 the descent is 4, so the baseline falls 4 below the point and the text's top 8 above it,
    // whatever the letters are.
    const double baseline = point.y + (ascent - descent) / 2.0;
    canvas.draw_text(text, Vec2(point.x - width / 2.0, baseline - ascent), style);
}

void PartySignalsOverlay::draw_control(Canvas& canvas) {
    PartyManager* parties = PartyManager::of(this);
    engine::NodeTree* t = tree();
    if (!parties || !t) return;
    const std::vector<PartyManager::LiveSignal> signals = parties->live_signals();
    if (signals.empty()) return;
    engine::ViewCamera* camera = engine::SceneDrawer::find_camera(t->root());
    const Vec2 view = view_size();
    // Without a camera the world coordinates are used as view coordinates.
    auto to_screen = [&](Vec2 world) { return camera ? camera->world_to_view(world, view) : world; };
    const NetworkManager* network = NetworkManager::of(this);
    const int64_t now = t->clock().ticks_msec();
    const Transform base = canvas.transform();
    for (const PartyManager::LiveSignal& s : signals) {
        const PartyManager::SignalRow* row = PartyManager::signal_info(s.id);
        // A signal whose id has no row has neither colour nor label, so it is skipped.
        if (!row) continue;
        // A birth time ahead of the local clock counts as age 0; a negative age would give the
        // rings a negative phase.
        const int64_t age = std::max<int64_t>(0, now - s.born_ms);
        const double alpha = alpha_at(age);
        const Color colour(row->r, row->g, row->b, alpha);
        if (row->at_point) {
            const Vec2 at = to_screen(s.pos);
            // Halving the vertical scale turns the circles below into flat ellipses that appear to
            // lie on the ground. The origin moves to the signal, hence the empty centre points.
            canvas.set_transform(base * Transform::from_parts(at, 0.0, Vec2(1.0, 0.5)));
            for (double phase : {0.0, 0.5}) {
                // The two rings run half a period apart. At an age of 225 ms the waves are 0.25
                // and 0.75, giving radii of 16.5 and 37.5; each ring pales as it grows, so its
                // jump back to the start is not seen.
                const double wave = std::fmod(static_cast<double>(age) / RING_PERIOD_MS + phase, 1.0);
                canvas.draw_ring(Vec2(), 6 + RING_RADIUS * wave, 3, with_alpha(colour, alpha * (1 - wave)), 40);
            }
            canvas.fill_circle(Vec2(), 5, colour, 16);
            // The stick, symbol and name need the unsquashed transform, and so does the next
            // signal, which builds on the same base.
            canvas.set_transform(base);
            const Vec2 top = at - Vec2(0, GLYPH_HEIGHT);
            canvas.draw_line(at, top, colour, 2);
            draw_glyph(canvas, s.id, top, GLYPH_RADIUS, colour);
            for (const auto& [peer, name] : parties->my_members)
                if (peer == s.sender)
                    draw_centered_text(canvas, "", name, at + Vec2(0, 20), NAME_SIZE, Color(1, 1, 1, alpha));
            continue;
        }
        Vec2 bars = DEFAULT_BARS_OFFSET;
        if (network)
            if (const CharacterStats* stats = CharacterStats::of(network->player_of(s.sender)))
                bars = stats->bars_offset;
        // The bars offset is added after the camera conversion, so it counts in view pixels and
        // keeps the bubble at the same height above the sender at any zoom.
        const Vec2 tip = to_screen(parties->signal_position(s)) + bars - Vec2(0, BUBBLE_ABOVE_BARS);
        const std::string text = Loc::t(row->label);
        const Vec2 text_size = engine::FontLibrary::shared().measure("", BUBBLE_TEXT_SIZE, text);
        const Vec2 box_size = text_size + BUBBLE_PADDING * 2.0;
        const engine::Rect box(Vec2(tip.x - box_size.x / 2.0, tip.y - 8 - box_size.y), box_size);
        // The tail reaches 9 up from the tip while the box ends 8 above it. The box is painted
        // afterwards and covers that one-pixel overlap, so no seam shows between them.
        const Vec2 tri[3] = {tip, tip + Vec2(-7, -9), tip + Vec2(7, -9)};
        canvas.fill_polygon(tri, colour);
        const Color wood = with_alpha(NpcUI::COL_WOOD, 0.92 * alpha);
        canvas.fill_rounded_rect(box, {7, 7, 7, 7}, wood);
        canvas.draw_rounded_border(box, {2, 2, 2, 2}, {7, 7, 7, 7}, colour);
        draw_centered_text(canvas, "", text, box.center(), BUBBLE_TEXT_SIZE, lightened(colour, 0.45));
    }
    canvas.set_transform(base);
}

}  // namespace velmora::game
