/*
 * Turns reported hits, heals and buffs into timestamped engagements kept in two mirrored lists: a
 * monster's party_engaged holds characters, a character's party_fights holds monsters.
 * note_interaction credits summons to their character and works out which side is the monster,
 * engage_pack spreads the engagement to the pack, and engage_monster updates both lists and
 * applies the resulting count as the monster's scale. An ally's heal or buff reaches the same path
 * through the helped character's party_fights. An empty party_engaged is what marks a new fight,
 * so expired entries have to go before that is judged.
 */
#include "game/combat/party_scaling.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"

namespace velmora::game {

namespace {

bool gone(engine::Node* unit) { return !unit || unit->is_queued_for_deletion(); }

PartyEngagement* find_engagement(std::vector<PartyEngagement>& list, engine::Node* unit) {
    for (PartyEngagement& e : list)
        if (e.unit.get() == unit) return &e;
    return nullptr;
}

// Keeps at most one entry per unit by refreshing the time of an existing one. engage_monster
// relies on this when it takes the list's size as the number of characters.
void record(std::vector<PartyEngagement>& list, engine::Node* unit, int64_t now_msec) {
    if (PartyEngagement* e = find_engagement(list, unit))
        e->tick_msec = now_msec;
    else
        list.push_back({engine::NodeRef<engine::Node>(unit), now_msec});
}

// The limit itself still counts: an entry 30000 ms old is kept, one of 30001 ms has expired.
bool expired(const PartyEngagement& e, int64_t now_msec) {
    return now_msec - e.tick_msec > PartyScaling::ENGAGE_TIMEOUT_MSEC;
}

// A fight entry whose monster is gone, dead or no longer engaged by the character.
bool stale_fight(const PartyEngagement& e, int64_t now_msec) {
    CharacterStats* monster = CharacterStats::of(e.unit.get());
    return !monster || monster->is_dead || expired(e, now_msec);
}

bool alive(engine::Node* unit) {
    CharacterStats* stats = CharacterStats::of(unit);
    return stats && !stats->is_dead;
}

double distance(engine::Node* a, engine::Node* b) {
    auto* wa = dynamic_cast<engine::WorldNode*>(a);
    auto* wb = dynamic_cast<engine::WorldNode*>(b);
    // Without two positions the answer is 600 * 2 = 1200, beyond GROUP_RADIUS, so pull_in_group
    // leaves such an avatar out.
    if (!wa || !wb) return PartyScaling::GROUP_RADIUS * 2.0;
    return (wa->global_position() - wb->global_position()).length();
}

double row(const std::array<double, 7>& table, int64_t players) {
    return table[size_t(std::clamp<int64_t>(players, 0, int64_t(table.size()) - 1))];
}

}  // namespace

double PartyScaling::hp_multiplier(int64_t players) { return row(HP_MULTIPLIERS, players); }

double PartyScaling::damage_multiplier(int64_t players) { return row(DAMAGE_MULTIPLIERS, players); }

bool PartyScaling::is_character(engine::Node* unit) {
    return unit && (unit->is_in_group("player") || unit->has_meta("hero_owner_peer"));
}

bool PartyScaling::is_scalable(engine::Node* unit) {
    return unit && unit->is_in_group("enemies") && !unit->is_in_group("player") && CharacterStats::of(unit) &&
           !unit->has_meta("world_boss");
}

engine::Node* PartyScaling::credit(CombatWorld& world, engine::Node* unit) {
    engine::Node* summoner = world.summoner_of(unit);
    return !gone(summoner) && is_character(summoner) ? summoner : unit;
}

void PartyScaling::note_interaction(CombatWorld& world, int64_t now_msec, engine::Node* actor, engine::Node* target) {
    if (!world.is_host() || gone(actor) || gone(target)) return;
    actor = credit(world, actor);
    target = credit(world, target);
    if (actor == target) return;
    // The refs are taken before note_hero_interaction and read again after it, so a unit freed
    // during that call shows up as null instead of a dangling pointer.
    engine::NodeRef<engine::Node> actor_ref(actor), target_ref(target);
    world.note_hero_interaction(actor, target);
    actor = actor_ref.get();
    target = target_ref.get();
    if (!actor || !target) return;

    if (is_character(actor) && is_scalable(target)) {
        engage_pack(world, now_msec, target, actor);
    } else if (is_character(target) && is_scalable(actor)) {
        engage_pack(world, now_msec, actor, target);
    } else if (is_character(actor) && is_character(target)) {
        // A heal or buff between allies engages the helper on what the helped one fights.
        CharacterStats* helped = CharacterStats::of(target);
        if (!helped) return;
        auto& fights = helped->party_fights;
        fights.erase(std::remove_if(fights.begin(), fights.end(),
                                    [&](const PartyEngagement& e) { return stale_fight(e, now_msec); }),
                     fights.end());
        // Engaging can touch the helped one's own list (the pull-in): walk a copy.
        const std::vector<PartyEngagement> snapshot = fights;
        for (const PartyEngagement& e : snapshot)
            if (engine::Node* monster = e.unit.get(); monster && actor_ref.valid())
                engage_pack(world, now_msec, monster, actor_ref.get());
    }
}

// Emptying the list is enough, since engage_monster then sees a fresh fight and ignores the old
// party_scale_players. The characters' party_fights entries are not touched here.
void PartyScaling::reset(engine::Node* monster) {
    if (CharacterStats* stats = CharacterStats::of(monster)) stats->party_engaged.clear();
}

void PartyScaling::engage_pack(CombatWorld& world, int64_t now_msec, engine::Node* monster, engine::Node* character) {
    engine::NodeRef<engine::Node> monster_ref(monster), character_ref(character);
    // The struck monster acts as the gate: while the refresh limit refuses it, the pack is not
    // even looked up, so rapid hits stay cheap.
    if (!engage_monster(world, now_msec, monster, character)) return;
    if (!monster_ref.valid() || !character_ref.valid()) return;
    std::vector<engine::NodeRef<engine::Node>> mates;
    for (engine::Node* other : world.pack_mates(monster)) mates.emplace_back(other);
    for (const auto& mate : mates)
        if (mate.valid() && character_ref.valid()) engage_monster(world, now_msec, mate.get(), character_ref.get());
}

bool PartyScaling::engage_monster(CombatWorld& world, int64_t now_msec, engine::Node* monster,
                                  engine::Node* character) {
    CharacterStats* monster_stats = CharacterStats::of(monster);
    CharacterStats* character_stats = CharacterStats::of(character);
    if (!monster_stats || !character_stats || monster_stats->is_dead) return false;

    auto& engaged = monster_stats->party_engaged;
    // A refused call leaves the time untouched: after an engagement at 5000 ms, calls up to 5999
    // return false and one at 6000 refreshes it.
    if (const PartyEngagement* e = find_engagement(engaged, character); e && now_msec - e->tick_msec < REFRESH_MSEC)
        return false;
    engaged.erase(
        std::remove_if(engaged.begin(), engaged.end(), [&](const PartyEngagement& e) { return expired(e, now_msec); }),
        engaged.end());
    // Must be read after the expired entries are gone and before the character is recorded. A lone
    // character who returns after more than 30 s finds the list empty and starts a fresh fight.
    const bool fresh = engaged.empty();

    record(engaged, character, now_msec);
    auto& fights = character_stats->party_fights;
    record(fights, monster, now_msec);
    if (fights.size() > FIGHTS_PRUNE_ABOVE)
        fights.erase(std::remove_if(fights.begin(), fights.end(),
                                    [&](const PartyEngagement& e) { return stale_fight(e, now_msec); }),
                     fights.end());

    // Runs after the character is recorded, so it is not added twice, and before the count, so
    // that engaged.size() includes the party members just added.
    if (fresh) pull_in_group(world, now_msec, monster, world.owner_peer_of(character));

    const int64_t in_instance = world.instance_character_count(world.zone_of(monster));
    // The instance count wins when positive. Otherwise the list counts: with a stored scale of 4
    // and 3 characters in the list, a running fight stays at 4 while a fresh one takes 3.
    int64_t count = in_instance > 0 ? in_instance : int64_t(engaged.size());
    // During a fight the scale never goes down; only a fresh fight may lower it.
    if (!fresh) count = std::max(count, monster_stats->party_scale_players);
    monster_stats->apply_party_scale(count);
    return true;
}

void PartyScaling::pull_in_group(CombatWorld& world, int64_t now_msec, engine::Node* monster, int64_t owner_peer) {
    CharacterStats* monster_stats = CharacterStats::of(monster);
    if (!monster_stats || owner_peer <= 0) return;
    const std::string zone = world.zone_of(monster);
    std::vector<int64_t> peers{owner_peer};
    for (int64_t member : world.party_members(owner_peer))
        if (std::find(peers.begin(), peers.end(), member) == peers.end()) peers.push_back(member);

    for (int64_t peer : peers) {
        // For other party members the avatar decides for all their characters: it must be alive,
        // in the zone and within 600 units. The engaging player's characters skip this test, so
        // they join even when their avatar is far away.
        if (peer != owner_peer) {
            engine::Node* avatar = world.player_avatar(peer);
            if (gone(avatar) || world.zone_of(avatar) != zone || !alive(avatar) ||
                distance(avatar, monster) > GROUP_RADIUS)
                continue;
        }
        for (engine::Node* character : world.characters_of(peer)) {
            if (gone(character) || find_engagement(monster_stats->party_engaged, character) ||
                world.zone_of(character) != zone || !alive(character) || character->has_meta("hero_transit"))
                continue;
            record(monster_stats->party_engaged, character, now_msec);
            record(CharacterStats::of(character)->party_fights, monster, now_msec);
        }
    }
}

}  // namespace velmora::game
