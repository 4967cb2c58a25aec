#include "game/combat/combat_rules_services.hpp"

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/kill_rewards.hpp"
#include "game/combat/party_scaling.hpp"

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

}  // namespace velmora::game
