#pragma once
// CombatRulesServices: the part of CombatServices that the combat rules answer themselves,
// party scaling on every interaction, the kill rewards once per death and the traps a
// knockback runs into, over the
// CombatWorld of the process. The server's (or the offline game's) services derive from it
// and add the broadcasts, reports and navigation they serve. Main thread, authority side.
#include <memory>

#include "engine/core/random.hpp"
#include "game/combat/combat_services.hpp"
#include "game/combat/combat_world.hpp"

namespace velmora::game {

class CombatRulesServices : public CombatServices {
public:
    // `rng` draws the loot; seeded by tests so that a run repeats.
    CombatRulesServices(std::shared_ptr<CombatWorld> world, engine::Random rng = engine::Random())
        : _world(std::move(world)), _rng(rng) {}

    void note_interaction(engine::Node* source, CharacterStats& target) override;
    void grant_kill_rewards(CharacterStats& dead, engine::Node* killer) override;
    // The first armed trap of the unit's foes on a knockback's path.
    std::optional<TrapStop> first_trap_on_path(CharacterStats& unit, engine::Vec2 from, engine::Vec2 to) override;

    CombatWorld& world() { return *_world; }

private:
    std::shared_ptr<CombatWorld> _world;
    engine::Random _rng;
};

}  // namespace velmora::game
