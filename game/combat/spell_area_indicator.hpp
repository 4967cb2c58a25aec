#pragma once
// SpellAreaIndicator: what the local player sees while aiming a spell: the spell's reach
// around the avatar and the area it would cover at the aimed point (circle, line, cone,
// cross; an aura around the unit; a dot for displacements, summons and charges), with a
// reticle for touch aiming. The player character makes it when a spell key is held with
// previews on, calls `update_target` every frame and removes it on release. Drawn in world
// coordinates above the units, whatever its parent. Clients only.
#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class SpellAreaIndicator : public engine::WorldNode {
public:
    static constexpr engine::Color RANGE_COLOR{1.0, 1.0, 1.0, 0.4};
    static constexpr engine::Color AOE_FILL_COLOR{1.0, 0.35, 0.15, 0.25};
    static constexpr engine::Color AOE_BORDER_COLOR{1.0, 0.45, 0.15, 0.9};
    static constexpr double RETICLE_RADIUS = 10.0;
    static constexpr int DRAW_ORDER = 4;

    SpellAreaIndicator();

    engine::NodeRef<engine::WorldNode> caster;
    SpellRef spell;
    bool show_reticle = false;

    void setup(engine::WorldNode* caster_unit, const SpellRef& aimed);
    // The aimed point in world coordinates, kept within the spell's reach.
    void update_target(engine::Vec2 point);
    engine::Vec2 target_offset() const { return _target_offset; }

    engine::Transform draw_transform() const override;
    void draw(engine::Painter& painter) override;

private:
    const UnitStatsView* caster_stats() const;

    engine::Vec2 _target_offset;
};

}  // namespace velmora::game
