#pragma once
// KillRewards: what a death by damage hands out on the authority. Experience goes to the
// unit credited with the kill (a summon's summoner) and, online, to every character of its
// player and party standing in the same zone, each getting the whole award after the
// level rule; their pets feed on the victim's family. Loot is personal online: one owner
// set per eligible player, and each set gets its own currency, gem, arena token and loot
// table draws. The server's CombatServices calls `grant` once per death, after `died`; the
// world boss calls the award and the four drop rules itself. Main thread, authority side.
#include <cstdint>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/random.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_world.hpp"

namespace velmora::game {

class KillRewards {
public:
    using OwnerSet = std::vector<int64_t>;

    // Experience gained or lost per level of difference between victim and receiver.
    static constexpr double LEVEL_DIFFERENCE_STEP = 0.02;
    static constexpr double TOKEN_DROP_CHANCE_PERCENT = 0.5;

    KillRewards(CombatWorld& world, engine::Random& rng) : _world(world), _rng(rng) {}

    // `xp_reward` times the difficulty's reward factor, to the nearest whole point.
    static int64_t scaled_reward(int64_t xp_reward, double reward_multiplier);
    // The level rule then the receiver's experience bonus; never negative, saturating.
    static int64_t level_rule(int64_t reward, int64_t victim_level, int64_t own_level, double xp_bonus_percent);
    // Applies the level rule to the receiver and adds the result (authority only).
    static void award_kill_xp(CharacterStats& receiver, int64_t reward, int64_t victim_level);

    // Experience then loot for one death by damage (`source` may be null).
    void grant(CharacterStats& victim, engine::Node* source);
    void grant_xp_to_killer(CharacterStats& victim, engine::Node* source);
    void drop_loot(CharacterStats& victim, engine::Node* source);

    // A summon's kill belongs to its summoner while that exists.
    engine::Node* resolve_xp_credit(engine::Node* source);
    std::vector<OwnerSet> loot_owner_sets(CharacterStats& victim, engine::Node* source);

    void drop_sivres(CharacterStats& victim, const OwnerSet& owners);
    void drop_gem(CharacterStats& victim, const OwnerSet& owners);
    void drop_arena_token(CharacterStats& victim, const OwnerSet& owners);
    void drop_loot_table(CharacterStats& victim, const OwnerSet& owners);

private:
    static engine::Node* body_of(CharacterStats& stats);
    // The peer credited for a kill by `credited`; 0 when no player's.
    int64_t killer_peer(engine::Node* credited);
    // The killer's peer then its party members, each once.
    std::vector<int64_t> sharing_peers(int64_t killer);
    void feed_pet(engine::Node* character, const std::string& family);
    // The conditions the currency, gem and token drops share.
    bool gives_monster_drops(CharacterStats& victim);
    void drop_instance(CharacterStats& victim, const ItemData& item_template, const OwnerSet& owners);

    CombatWorld& _world;
    engine::Random& _rng;
};

}  // namespace velmora::game
