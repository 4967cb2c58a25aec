/*
 * Draws a 40-point ellipse around the node's own origin, a faint fill first and the stronger
 * outline over it.
 */
#include "game/combat/summon_marker.hpp"

#include <numbers>
#include <vector>

#include "engine/render/painter.hpp"

namespace velmora::game {

SummonMarker::SummonMarker() : engine::WorldNode("SummonMarker") { set_z_index(-1); }

void SummonMarker::draw(engine::Painter& painter) {
    std::vector<engine::Vec2> ring;
    for (int i = 0; i < 40; ++i) {
        const engine::Vec2 d = engine::Vec2::from_angle(2.0 * std::numbers::pi * i / 40.0);
        ring.push_back({d.x * RADIUS.x, d.y * RADIUS.y});
    }
    engine::Color inside = COLOR;
    inside.a = 0.18;
    painter.fill_polygon(ring, inside);
    // The modulo joins point 39 back to point 0, so the outline closes.
    for (size_t i = 0; i < ring.size(); ++i) painter.draw_line(ring[i], ring[(i + 1) % ring.size()], COLOR, 2.5);
}

}  // namespace velmora::game
