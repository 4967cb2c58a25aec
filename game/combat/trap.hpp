#pragma once
// Trap: a spell laid on the ground by a trap-delivery cast. It arms after ARM_DELAY, then
// the first living foe within its trigger radius (in the zone it was laid in) makes its
// caster fire it; knockbacks stop on it and set it off too (`first_on_path`). Real traps
// live on the state authority in group "traps" and are listed by their caster node, which
// keeps at most five; peers that see the caster get display copies from the caster's trap
// messages. Made by PlayerSpellCaster under the parent of the caster's unit; every peer.
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerSpellCaster;

class Trap : public engine::WorldNode {
public:
    static constexpr double ARM_DELAY = 0.25;
    static constexpr engine::Color RING_COLOR{0.55, 0.2, 0.75, 0.75};
    static constexpr engine::Color RUNE_COLOR{0.85, 0.55, 1.0, 0.55};
    static constexpr const char* GROUP = "traps";

    Trap();

    SpellRef spell;
    engine::NodeRef<engine::Node> caster;
    engine::NodeRef<PlayerSpellCaster> spell_caster;
    int64_t trap_id = 0;
    std::string zone;
    bool visual_only = false;

    void setup(const SpellRef& laid, engine::Node* caster_unit, PlayerSpellCaster* owner, int64_t id,
               const std::string& zone_path, bool display_only);
    double age() const { return _age; }
    bool is_armed() const { return _age >= ARM_DELAY; }
    // One physics step (also the node's own fixed update).
    void step(double delta);
    void draw(engine::Painter& painter) override;

protected:
    void fixed_update(double delta) override { step(delta); }

private:
    double _age = 0.0;
    bool _fired = false;
};

}  // namespace velmora::game
