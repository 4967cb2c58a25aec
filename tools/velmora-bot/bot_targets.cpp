/*
 * One pass over the replicated monsters keeps the closest that passes every filter.
 */
#include "tools/velmora-bot/bot_targets.hpp"

#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::game {

engine::WorldNode* nearest_monster(NetworkManager& network, const std::string& zone, engine::Vec2 from, double reach,
                                   const std::function<bool(const engine::WorldNode&)>& skip) {
    engine::WorldNode* best = nullptr;
    // Starting at the reach makes one variable both the range limit and the best so far. A unit
    // exactly at the limit counts, and of two equally near the later child wins.
    double best_distance = reach;
    engine::Node* monsters = network.monsters_root;
    for (int i = 0; monsters && i < monsters->child_count(); ++i) {
        auto* unit = dynamic_cast<engine::WorldNode*>(monsters->child(i));
        const ZoneEntity* standing = ZoneEntity::of(unit);
        const CharacterStats* stats = CharacterStats::of(unit);
        const auto* monster = dynamic_cast<const Monster*>(unit);
        // A unit that is not a Monster is judged by its stats alone. The caller's skip runs last,
        // on units that passed the other tests.
        if (!unit || !standing || standing->current_zone != zone || !stats || stats->is_dead ||
            (monster && monster->is_dead) || unit->is_queued_for_deletion() || unit->is_in_group("allies") ||
            (skip && skip(*unit)))
            continue;
        if (const double d = unit->global_position().distance_to(from); d <= best_distance) {
            best = unit;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace velmora::game
