/*
 * Each query is passed to the rule class that owns it, after the unit's body is found as the
 * parent of its statistics. The generator is a member lent to a fresh KillRewards at each death,
 * so its draws carry on from one death to the next. Without a world the first two calls do
 * nothing.
 */
#include "game/combat/combat_rules_services.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/kill_rewards.hpp"
#include "game/combat/party_scaling.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/trap.hpp"

namespace velmora::game {

void CombatRulesServices::note_interaction(engine::Node* source, CharacterStats& target) {
    if (!_world) return;
    engine::Node* body = target.get_parent() ? target.get_parent() : &target;
    const int64_t now = target.tree() ? target.tree()->clock().ticks_msec() : 0;
    PartyScaling::note_interaction(*_world, now, source, body);
}

void CombatRulesServices::grant_kill_rewards(CharacterStats& dead, engine::Node* killer) {
    if (!_world) return;
    KillRewards(*_world, _rng).grant(dead, killer);
}

std::optional<CombatServices::TrapStop> CombatRulesServices::first_trap_on_path(CharacterStats& unit, engine::Vec2 from,
                                                                                engine::Vec2 to) {
    engine::Node* body = unit.get_parent();
    Trap* trap = body ? PlayerSpellCaster::first_on_path(unit.tree(), body, from, to) : nullptr;
    if (!trap) return std::nullopt;
    // The unit stops where its path passes closest to the trap.
    const engine::Vec2 path = to - from;
    const double length2 = path.length_squared();
    // Projects the trap onto the path: from (0,0) to (10,0) with a trap at (4,3), t is 40/100 =
    // 0.4 and the stop is (4,0). A path of almost no length keeps t at 0 instead of dividing by
    // zero.
    const double t = length2 > 0.001 ? std::clamp((trap->global_position() - from).dot(path) / length2, 0.0, 1.0) : 0.0;
    engine::NodeRef<Trap> ref(trap);
    return TrapStop{from + path * t, [ref] {
                        Trap* armed = ref.get();
                        if (armed && armed->spell_caster.valid()) armed->spell_caster->trigger_trap(armed);
                    }};
}

}  // namespace velmora::game
