#pragma once
// PartyScaling: on a hosting server an ordinary monster's hit points and damage follow the
// number of player characters (avatars and heroes) fighting it. A monster remembers every
// character that engaged it for 30 s; hitting one monster of a pack engages the pack; the
// first engagement of a fight pulls in the engaging player's nearby party with its heroes;
// a dungeon instance counts its own characters. The scale only rises during a fight and
// is set anew when a fight starts afresh. The state lives in the unit statistics; this
// class holds the constants and the rules. Called by the server's CombatServices from
// damage, heal and buff calls, main thread; offline play never scales.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/node.hpp"
#include "game/combat/combat_world.hpp"

namespace velmora::game {

class PartyScaling {
public:
    static constexpr std::array<double, 7> HP_MULTIPLIERS = {1.0, 0.75, 0.85, 0.95, 1.05, 1.15, 1.25};
    static constexpr std::array<double, 7> DAMAGE_MULTIPLIERS = {1.0, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0};
    static constexpr int64_t ENGAGE_TIMEOUT_MSEC = 30000;
    static constexpr double GROUP_RADIUS = 600.0;
    static constexpr int64_t REFRESH_MSEC = 1000;
    // A character's list of fights is pruned once it holds more than this.
    static constexpr std::size_t FIGHTS_PRUNE_ABOVE = 32;

    // The table rows, the count clamped to 0..6.
    static double hp_multiplier(int64_t players);
    static double damage_multiplier(int64_t players);

    // A player avatar or a hero companion.
    static bool is_character(engine::Node* unit);
    // An ordinary monster: an enemy with statistics, neither a player nor the world boss.
    static bool is_scalable(engine::Node* unit);

    // Someone acted on someone (a hit, a heal, a buff); `now_msec` is the tree's clock.
    static void note_interaction(CombatWorld& world, int64_t now_msec, engine::Node* actor, engine::Node* target);
    // The monster dropped aggro: its next engagement starts a fight afresh.
    static void reset(engine::Node* monster);

    // Engages the monster and, when that went through, the rest of its pack in its zone.
    static void engage_pack(CombatWorld& world, int64_t now_msec, engine::Node* monster, engine::Node* character);
    // Whether the engagement went through (not refused by the refresh limit).
    static bool engage_monster(CombatWorld& world, int64_t now_msec, engine::Node* monster, engine::Node* character);

private:
    // A character's summon counts as the character.
    static engine::Node* credit(CombatWorld& world, engine::Node* unit);
    static void pull_in_group(CombatWorld& world, int64_t now_msec, engine::Node* monster, int64_t owner_peer);
};

}  // namespace velmora::game
