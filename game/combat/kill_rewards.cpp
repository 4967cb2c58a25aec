/*
 * Turns one death into experience, pet feeding and ground drops. Experience and loot each trace
 * the source to its summoner, then to a player's peer, and use the credited unit's zone to decide
 * which party members share. Factors and amounts pass through the small helpers at the top, so an
 * unusable multiplier ends as zero instead of spreading. All draws come from one borrowed
 * generator, so the order of the drop calls decides what a seeded run yields.
 */
#include "game/combat/kill_rewards.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/world_node.hpp"
#include "game/data/gem_system.hpp"

namespace velmora::game {

namespace {

// A real count of points as a whole number: never negative, saturating instead of wrapping.
int64_t to_points(double value) {
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0)) return 0;
    // The cut-off lies just under the largest int64_t, about 9.22e18, because rounding a larger
    // value would not fit the result.
    if (value >= 9.0e18) return std::numeric_limits<int64_t>::max();
    return std::llround(value);
}

int64_t clamp_level(int64_t level) { return std::clamp<int64_t>(level, 1, CharacterStats::MAX_LEVEL); }

double sane_multiplier(double m) { return std::isfinite(m) && m > 0.0 ? m : 0.0; }

bool is_enemy(engine::Node* unit) { return unit && unit->is_in_group("enemies"); }

engine::WorldNode* placed(engine::Node* body) { return dynamic_cast<engine::WorldNode*>(body); }

}  // namespace

int64_t KillRewards::scaled_reward(int64_t xp_reward, double reward_multiplier) {
    return to_points(double(xp_reward) * sane_multiplier(reward_multiplier));
}

int64_t KillRewards::level_rule(int64_t reward, int64_t victim_level, int64_t own_level, double xp_bonus_percent) {
    // Victim level 12 against own level 10 gives 1.04, so a reward of 100 becomes 104, and a 25
    // percent bonus then makes it 130. At 50 levels below the receiver the factor reaches 0, and
    // further down it turns negative, which to_points stops at 0.
    const double multiplier = 1.0 + double(clamp_level(victim_level) - clamp_level(own_level)) * LEVEL_DIFFERENCE_STEP;
    const int64_t base = to_points(double(reward) * multiplier);
    const double bonus = std::isfinite(xp_bonus_percent) ? xp_bonus_percent : 0.0;
    return to_points(double(base) * (1.0 + bonus / 100.0));
}

void KillRewards::award_kill_xp(CharacterStats& receiver, int64_t reward, int64_t victim_level) {
    if (!receiver.is_authority()) return;
    const int64_t awarded = level_rule(reward, victim_level, receiver.level, receiver.xp_bonus_percent);
    if (awarded > 0) receiver.add_xp(awarded);
}

engine::Node* KillRewards::body_of(CharacterStats& stats) {
    engine::Node* parent = stats.get_parent();
    return parent ? parent : &stats;
}

engine::Node* KillRewards::resolve_xp_credit(engine::Node* source) {
    if (!source || source->is_queued_for_deletion()) return nullptr;
    engine::Node* summoner = _world.summoner_of(source);
    return summoner && !summoner->is_queued_for_deletion() ? summoner : source;
}

int64_t KillRewards::killer_peer(engine::Node* credited) {
    // Peer 1 is the server itself: an ally it runs (a guard, a quest escort) is no player.
    const int64_t peer = credited ? _world.owner_peer_of(credited) : 0;
    return peer > 1 ? peer : 0;
}

std::vector<int64_t> KillRewards::sharing_peers(int64_t killer) {
    std::vector<int64_t> peers{killer};
    // The search drops repeated members and the killer itself if the party lists it, since a peer
    // listed twice would be paid twice.
    for (int64_t member : _world.party_members(killer))
        if (member > 1 && std::find(peers.begin(), peers.end(), member) == peers.end()) peers.push_back(member);
    return peers;
}

void KillRewards::feed_pet(engine::Node* character, const std::string& family) {
    if (character && !family.empty()) _world.feed_pet(character, family);
}

void KillRewards::grant(CharacterStats& victim, engine::Node* source) {
    if (!victim.is_authority()) return;
    // Experience may level the killer and run listeners that free nodes: look again.
    engine::NodeRef<engine::Node> source_ref(source);
    grant_xp_to_killer(victim, source);
    drop_loot(victim, source_ref.get());
}

void KillRewards::grant_xp_to_killer(CharacterStats& victim, engine::Node* source) {
    if (!victim.is_authority() || victim.xp_reward <= 0) return;
    if (!source || source->is_queued_for_deletion() || is_enemy(source)) return;
    engine::Node* credited = resolve_xp_credit(source);
    // Reward, level and family are worked out before the first award, so every receiver is
    // measured against the same figures whatever the award's listeners change.
    const int64_t reward = scaled_reward(victim.xp_reward, victim.difficulty_reward_multiplier);
    const int64_t victim_level = victim.level;
    const std::string family = _world.family_of(body_of(victim));
    engine::NodeRef<engine::Node> credited_ref(credited);
    if (CharacterStats* stats = CharacterStats::of(credited)) award_kill_xp(*stats, reward, victim_level);
    // Read again through the reference, because the award just above may have freed the unit;
    // feed_pet ignores null.
    feed_pet(credited_ref.get(), family);

    // Offline is_host is false, so only the credited unit is paid and sharing stops here.
    if (!_world.is_host() || !credited_ref.valid()) return;
    const int64_t killer = killer_peer(credited_ref.get());
    if (killer == 0) return;
    const std::string zone = _world.zone_of(credited_ref.get());
    for (int64_t peer : sharing_peers(killer)) {
        // References to the peer's whole list are taken before anyone in it is paid, since one
        // character's award can free another that comes later.
        std::vector<engine::NodeRef<engine::Node>> characters;
        for (engine::Node* c : _world.characters_of(peer)) characters.emplace_back(c);
        for (const auto& ref : characters) {
            engine::Node* character = ref.get();
            // The credited unit was paid above, so it is skipped when its own peer's list comes
            // round.
            if (!character || character == credited_ref.get() || _world.zone_of(character) != zone) continue;
            if (CharacterStats* stats = CharacterStats::of(character)) award_kill_xp(*stats, reward, victim_level);
            feed_pet(ref.get(), family);
        }
    }
}

std::vector<KillRewards::OwnerSet> KillRewards::loot_owner_sets(CharacterStats& victim, engine::Node* source) {
    (void)victim;
    // The result is one empty owner set, not an empty list: loot still drops once, open to anyone.
    // An empty list would drop nothing.
    if (!_world.is_host() || !source || source->is_queued_for_deletion() || is_enemy(source)) return {OwnerSet{}};
    engine::Node* credited = resolve_xp_credit(source);
    const int64_t killer = killer_peer(credited);
    if (killer == 0) return {OwnerSet{}};
    // The killer's set is added without a zone test; members need an avatar in the credited unit's
    // zone. With killer 5, member 7 beside it and member 9 elsewhere, the sets are {5} and {7},
    // and the loot is rolled twice.
    std::vector<OwnerSet> sets{OwnerSet{killer}};
    const std::string zone = _world.zone_of(credited);
    for (int64_t member : sharing_peers(killer)) {
        if (member == killer) continue;
        engine::Node* avatar = _world.player_avatar(member);
        if (avatar && !avatar->is_queued_for_deletion() && _world.zone_of(avatar) == zone)
            sets.push_back(OwnerSet{member});
    }
    return sets;
}

void KillRewards::drop_loot(CharacterStats& victim, engine::Node* source) {
    if (!victim.is_authority()) return;
    engine::Node* body = body_of(victim);
    // The presence of the metadata is enough; its value is not read.
    if (body->has_meta("no_loot")) return;
    for (const OwnerSet& owners : loot_owner_sets(victim, source)) {
        drop_sivres(victim, owners);
        drop_gem(victim, owners);
        drop_arena_token(victim, owners);
        drop_loot_table(victim, owners);
    }
}

bool KillRewards::gives_monster_drops(CharacterStats& victim) {
    engine::Node* body = body_of(victim);
    // The placement test comes first for a reason: callers go on to read a position from the same
    // cast without checking it again.
    return placed(body) && is_enemy(body) && victim.xp_reward > 0;
}

void KillRewards::drop_instance(CharacterStats& victim, const ItemData& item_template, const OwnerSet& owners) {
    // The body must already be known to be a WorldNode, as the cast is dereferenced directly. Each
    // call creates its own instance from the template, so owner sets never share an item.
    engine::Node* body = body_of(victim);
    _world.drop_item(item_template.create_instance(_rng), placed(body)->global_position(), _world.zone_of(body),
                     owners);
}

void KillRewards::drop_sivres(CharacterStats& victim, const OwnerSet& owners) {
    if (!gives_monster_drops(victim)) return;
    // Both ends can be drawn, so 0 is possible and drops nothing. At level 10 a draw of 7 with a
    // multiplier of 1.5 gives 10.5, rounded to 11.
    const int64_t drawn = _rng.range_int(0, clamp_level(victim.level));
    const int64_t amount = to_points(double(drawn) * sane_multiplier(victim.difficulty_reward_multiplier));
    if (amount <= 0) return;
    engine::Node* body = body_of(victim);
    _world.drop_sivres(amount, placed(body)->global_position(), _world.zone_of(body), owners);
}

void KillRewards::drop_gem(CharacterStats& victim, const OwnerSet& owners) {
    if (!gives_monster_drops(victim)) return;
    const double chance = GemSystem::DROP_CHANCE_PERCENT * sane_multiplier(victim.difficulty_reward_multiplier);
    // With an unusable multiplier the chance is 0, and no roll is below it.
    if (!(_rng.unit() * 100.0 < chance)) return;
    const auto type_index = _rng.range_int(0, int64_t(GemSystem::TYPE_ORDER.size()) - 1);
    const std::string path = GemSystem::gem_path(GemSystem::TYPE_ORDER[size_t(type_index)],
                                                 GemSystem::drop_rank_for_level(clamp_level(victim.level)));
    if (path.empty()) return;
    if (auto gem = _world.item_template(path)) drop_instance(victim, *gem, owners);
}

void KillRewards::drop_arena_token(CharacterStats& victim, const OwnerSet& owners) {
    if (!gives_monster_drops(victim)) return;
    const double chance = TOKEN_DROP_CHANCE_PERCENT * sane_multiplier(victim.difficulty_reward_multiplier);
    // The multiplier scales the chance, not the number of tokens: at 2.0 the chance is 1 percent,
    // so a roll of 0.008 (0.8) drops one token and 0.012 (1.2) none.
    if (!(_rng.unit() * 100.0 < chance)) return;
    if (auto token = _world.arena_token_template()) drop_instance(victim, *token, owners);
}

void KillRewards::drop_loot_table(CharacterStats& victim, const OwnerSet& owners) {
    // Looser than the other drops: a placed unit outside the enemies group, or one worth no
    // experience, still rolls its own table.
    if (!placed(body_of(victim)) || victim.loot_table.empty()) return;
    const double multiplier = sane_multiplier(victim.difficulty_reward_multiplier);
    // Entries roll independently, so one death can drop several items or none. Null entries and
    // those without an item are passed over before the generator is used.
    for (const auto& entry : victim.loot_table)
        if (entry && entry->item && entry->rolls_drop(_rng, multiplier)) drop_instance(victim, *entry->item, owners);
}

}  // namespace velmora::game
