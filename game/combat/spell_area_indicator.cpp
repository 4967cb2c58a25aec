/*
 * Draws the preview of an aimed spell around its caster: the reach, the reticle and the area
 * covered. Setup binds the caster and the spell; update_target then stores the aimed point as an
 * offset from the caster, cut to the reach, and draw works from that offset with the caster at the
 * origin. Sizes are asked of the spell with the caster's stats at each draw, so a changed bonus
 * shows at the next redraw. Once the caster is gone, update_target removes the indicator.
 */
#include "game/combat/spell_area_indicator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/painter.hpp"
#include "game/combat/character_stats.hpp"

namespace velmora::game {

namespace {

// Start is the middle of the near edge, and along must have length 1 or both sides are scaled.
// From (0,0) along (1,0) with length 100 and width 20, the corners are (0,10), (100,10), (100,-10)
// and (0,-10).
std::vector<engine::Vec2> rectangle(engine::Vec2 start, engine::Vec2 along, double length, double width) {
    const engine::Vec2 across{-along.y * width / 2.0, along.x * width / 2.0};
    const engine::Vec2 end = start + along * length;
    return {start + across, end + across, end - across, start - across};
}

void outline(engine::Painter& painter, const std::vector<engine::Vec2>& points, const engine::Color& color) {
    // The modulo joins the last point back to the first.
    for (size_t i = 0; i < points.size(); ++i)
        painter.draw_line(points[i], points[(i + 1) % points.size()], color, 2.0);
}

}  // namespace

SpellAreaIndicator::SpellAreaIndicator() : engine::WorldNode("SpellAreaIndicator") { set_z_index(DRAW_ORDER); }

void SpellAreaIndicator::setup(engine::WorldNode* caster_unit, const SpellRef& aimed) {
    caster = caster_unit;
    spell = aimed;
    if (caster_unit) set_global_position(caster_unit->global_position());
    queue_redraw();
}

const UnitStatsView* SpellAreaIndicator::caster_stats() const { return CharacterStats::of(caster.get()); }

void SpellAreaIndicator::update_target(engine::Vec2 point) {
    engine::WorldNode* unit = caster.get();
    if (!unit) {
        delete_later();
        return;
    }
    set_global_position(unit->global_position());
    engine::Vec2 offset = point - unit->global_position();
    // A non-finite point aims at the caster itself.
    if (!offset.is_finite()) offset = {};
    const double reach = std::max(0.01, spell ? spell->range_for(caster_stats()) : 0.01);
    // Keeps the direction and shortens the distance: with a reach of 300, (300,400) is 500 long
    // and becomes (180,240).
    if (offset.length() > reach) offset = offset.normalized() * reach;
    _target_offset = offset;
    queue_redraw();
}

engine::Transform SpellAreaIndicator::draw_transform() const {
    // World coordinates: the parent's turn and scale never bend the preview.
    return engine::Transform::from_parts(caster.valid() ? caster->global_position() : global_position(), 0.0,
                                         {1.0, 1.0});
}

void SpellAreaIndicator::draw(engine::Painter& painter) {
    if (!spell) return;
    const UnitStatsView* stats = caster_stats();
    const double reach = spell->range_for(stats);
    if (reach > 0.0) painter.draw_ring({}, reach, 2.0, RANGE_COLOR, 64);
    const engine::Vec2 aim = _target_offset;
    if (show_reticle && spell->delivery_mode != DeliveryMode::AURA) {
        if (aim.length() > RETICLE_RADIUS) painter.draw_line({}, aim, RANGE_COLOR, 2.0);
        painter.draw_ring(aim, 16.0, 3.0, AOE_BORDER_COLOR, 32);
        painter.fill_circle(aim, 3.5, AOE_BORDER_COLOR);
    }
    // An aura surrounds its caster, so the aim plays no part.
    if (spell->delivery_mode == DeliveryMode::AURA) {
        const double r = spell->aoe_radius_for(stats);
        painter.fill_circle({}, r, AOE_FILL_COLOR, 48);
        painter.draw_ring({}, r, 2.0, AOE_BORDER_COLOR, 48);
        return;
    }
    if (spell->spell_type == SpellType::DISPLACEMENT || spell->spell_type == SpellType::SUMMON ||
        spell->spell_type == SpellType::CHARGE) {
        painter.fill_circle(aim, 10.0, AOE_BORDER_COLOR);
        return;
    }
    const double r = spell->aoe_radius_for(stats);
    const double w = spell->aoe_width_for(stats);
    switch (spell->aoe_shape) {
        case AoeShape::CIRCLE:
            painter.fill_circle(aim, r, AOE_FILL_COLOR, 48);
            painter.draw_ring(aim, r, 2.0, AOE_BORDER_COLOR, 48);
            break;
        case AoeShape::LINE: {
            // An aim on the caster gives no direction, so nothing is drawn; the cone does the
            // same.
            if (aim.length() <= 0.0 || r <= 0.0) break;
            const auto box = rectangle({}, aim.normalized(), r, w);
            painter.fill_polygon(box, AOE_FILL_COLOR);
            outline(painter, box, AOE_BORDER_COLOR);
            break;
        }
        case AoeShape::CONE: {
            if (aim.length() <= 0.0 || r <= 0.0) break;
            // Half the full angle, turned from degrees to radians in one step: 90 degrees give pi
            // / 4.
            const double half = spell->aoe_cone_angle_for(stats) * std::numbers::pi / 360.0;
            const double facing = aim.angle();
            std::vector<engine::Vec2> fan{{}};
            for (int i = 0; i <= 24; ++i)
                fan.push_back(engine::Vec2::from_angle(facing - half + 2.0 * half * i / 24.0) * r);
            // Filled as 24 triangles from the tip, since a cone wider than 180 degrees is not
            // convex as a whole.
            for (size_t i = 1; i + 1 < fan.size(); ++i)
                painter.fill_polygon(std::vector<engine::Vec2>{fan[0], fan[i], fan[i + 1]}, AOE_FILL_COLOR);
            outline(painter, fan, AOE_BORDER_COLOR);
            break;
        }
        case AoeShape::CROSS:
            // Upright whatever the aim.
            for (engine::Vec2 axis : {engine::Vec2{1.0, 0.0}, engine::Vec2{0.0, 1.0}}) {
                // Centred on the aim: a radius of 50 gives a bar 100 long.
                const auto bar = rectangle(aim - axis * r, axis, 2.0 * r, w);
                painter.fill_polygon(bar, AOE_FILL_COLOR);
                outline(painter, bar, AOE_BORDER_COLOR);
            }
            break;
    }
}

}  // namespace velmora::game
