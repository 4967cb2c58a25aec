#pragma once
// Aura: the circle an aura-delivery cast puts around its caster, following it. A damage
// aura deals one damage tick of its spell at its centre every max(tick_interval, 0.2) s;
// any other aura applies its spell as a buff every physics frame to the units within its
// radius (foes for debuffs, the caster's side otherwise), so the buff holds while they
// stay. It ends with its duration, a recast of the same spell, or its caster's death or
// removal. Real on the state authority; the owner's prediction and the viewers' replay
// show display-only copies. Made by PlayerSpellCaster under the parent of the caster's
// unit; every peer, main thread.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerSpellCaster;

class Aura : public engine::WorldNode {
public:
    static constexpr double MIN_TICK_INTERVAL = 0.2;
    // A debuff aura tells party scaling about each foe at most this often.
    static constexpr double INTERACTION_NOTE_INTERVAL = 0.25;
    static constexpr engine::Color RING_COLOR{0.9, 0.75, 0.2, 0.35};
    static constexpr engine::Color DAMAGE_RING_COLOR{0.95, 0.35, 0.1, 0.4};
    static constexpr engine::Color DEBUFF_RING_COLOR{0.6, 0.25, 0.85, 0.4};

    Aura();

    SpellRef spell;
    engine::NodeRef<engine::Node> caster;
    engine::NodeRef<PlayerSpellCaster> spell_caster;
    bool visual_only = false;

    void setup(const SpellRef& held, engine::Node* caster_unit, PlayerSpellCaster* owner, bool display_only);
    double radius() const;
    // One physics step (also the node's own fixed update).
    void step(double delta);
    void draw(engine::Painter& painter) override;

protected:
    void fixed_update(double delta) override { step(delta); }

private:
    double _tick_timer = 0.0;
    double _clock = 0.0;
    // Keyed by the unit's lifetime token, held so that a freed unit's address cannot pass
    // for a newcomer's; entries of freed units go at the next step.
    std::map<std::shared_ptr<engine::detail::NodeLife>, double> _noted_at;
};

}  // namespace velmora::game
