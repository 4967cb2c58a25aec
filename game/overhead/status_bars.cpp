/*
 * Keeps two ratios and a visibility flag and paints them as horizontal lines. attach finds or
 * makes the bars under the unit's body, sets them from the current figures and connects both
 * updates to the statistics' signals. Vitality alone decides whether anything is drawn; a change
 * of mana only moves its bar.
 */
#include "game/overhead/status_bars.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/painter.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/peer_role.hpp"

namespace velmora::game {

StatusBars::StatusBars() : engine::WorldNode(NODE_NAME) {}

double StatusBars::ratio(double current, double maximum) {
    // Checked before dividing, so neither a zero maximum nor a NaN reaches the clamp.
    if (!std::isfinite(current) || !std::isfinite(maximum) || maximum <= 0.0) return 0.0;
    return std::clamp(current / maximum, 0.0, 1.0);
}

void StatusBars::update_vitality(double current, double maximum) {
    vitality_ratio = ratio(current, maximum);
    // NaN compares false, so a broken figure hides the bars rather than drawing them.
    visible_bars = std::isfinite(maximum) && current < maximum;
    queue_redraw();
}

void StatusBars::update_mana(double current, double maximum) {
    mana_ratio = ratio(current, maximum);
    queue_redraw();
}

void StatusBars::draw(engine::Painter& painter) {
    if (!visible_bars) return;
    const double half = WIDTH / 2.0;
    // The left end stays at -15 and the right end moves: a ratio of 0.5 stops at 0.
    painter.draw_line({-half, 0.0}, {-half + WIDTH * vitality_ratio, 0.0}, VITALITY_COLOR, THICKNESS);
    const double mana_y = THICKNESS + SPACING;
    painter.draw_line({-half, mana_y}, {-half + WIDTH * mana_ratio, mana_y}, MANA_BAR_COLOR, THICKNESS);
}

StatusBars* StatusBars::attach(CharacterStats& stats) {
    auto* body = dynamic_cast<engine::WorldNode*>(stats.get_parent());
    if (!body) return nullptr;
    // The dedicated server draws nothing: its units carry no bars.
    if (const PeerRole* manager = PeerRole::of(&stats); manager && manager->is_dedicated_server) return nullptr;
    // Returning here also avoids connecting the signals a second time.
    if (auto* existing = dynamic_cast<StatusBars*>(body->find_child(NODE_NAME))) return existing;
    auto* bars = body->add_child(std::make_unique<StatusBars>());
    bars->set_position(stats.bars_offset);
    // The statistics report the effective maxima, never below 1 for a living unit.
    bars->update_vitality(stats.vitality, stats.effective_max_vitality());
    bars->update_mana(stats.mana, stats.effective_max_mana());
    // The signals report changes, so without the two updates above a unit already hurt would show
    // no bars until its next change.
    stats.vitality_changed.connect(bars,
                                   [bars](double current, double maximum) { bars->update_vitality(current, maximum); });
    stats.mana_changed.connect(bars, [bars](double current, double maximum) { bars->update_mana(current, maximum); });
    return bars;
}

}  // namespace velmora::game
