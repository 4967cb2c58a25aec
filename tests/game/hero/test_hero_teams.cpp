// Hero teams on a real server: who may come along (claims with stale, foreign, repeated and
// locked ids, levels and room), what is saved and survives a new claim, equipment moves
// that never create or lose an item, knock-out and revive, and the transit with the leader.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/core/log.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "game/zone/zone_nav.hpp"
#include "hero_world.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using game::HeroManager;

// Drives the hero manager of a running server through its server-side calls, and in one test
// through the owner's client, then checks teams, locks, bags, bodies and saved records. Most tests
// create characters first, let one lead the others, then reach each hero by its slot in the team.
// Claims decide who belongs to a team and lock those characters, while spawning gives them bodies
// as a separate step. Time moves either by stepping the world, which runs the game, or by
// advancing the clock alone, which is enough where only elapsed time counts.
class HeroTeams : public HeroWorld {};

// The levels sit on both sides of each threshold, 29 and 30, then 59 and 60, so a comparison that
// is off by one fails here.
TEST(HeroRules, UnlockLevelsAndDefaultStances) {
    const std::vector<std::pair<int, int>> allowed = {{1, 0}, {29, 0}, {30, 1}, {59, 1}, {60, 2}, {100, 2}};
    for (auto [level, count] : allowed) EXPECT_EQ(HeroManager::heroes_allowed(level), count) << level;
    // The last two rows fix the fallback: an unknown class id and an empty one both give "melee"
    // instead of failing.
    const std::vector<std::pair<std::string, std::string>> stances = {
        {"solvane", "healer"}, {"wardel", "tank"},    {"brumbel", "tank"},  {"brask", "melee"},
        {"velk", "ranged"},    {"gribbel", "ranged"}, {"inconnu", "melee"}, {"", "melee"}};
    for (const auto& [class_id, stance] : stances) EXPECT_EQ(HeroManager::default_stance(class_id), stance) << class_id;
}

// Claims are made directly on the manager with a bare record holding just a level, so one team can
// be tried at several levels without changing the saved characters.
TEST_F(HeroTeams, ClaimsDropStaleForeignAndRepeatedIdsAndRefuseByLevelAndLock) {
    start_server();
    GamePeer* c = logged_in("alice");
    GamePeer* other = logged_in("bob");
    const int peer = peer_of(c);
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "solvane");
    const std::string h2 = character("alice", "Cyprien", "velk");
    const std::string h3 = character("alice", "Dora", "wardel");
    const std::string foreign = character("bob", "Ezio", "brask");
    // Two foreign ids are needed: this one is locked and the other is not. A locked foreign id
    // must still be dropped without a refusal, so a player learns nothing about someone else's
    // character from the lock.
    const std::string foreign_played = character("bob", "Fanny", "velk");
    nm().set_peer_character(peer_of(other), foreign_played);  // locked by its own player

    struct Case {
        const char* what;
        int level;
        std::vector<std::string> asked;
        std::vector<std::string> team;
        // Compared exactly, order included. An empty list means that whatever was dropped from the
        // request was dropped without telling the player.
        std::vector<std::string> refusals;
    };
    // The refusal names the level that opens the next place, not the leader's own level: a level
    // 45 leader asking for two heroes is told 60, and a level 29 leader asking for one is told 30.
    const std::string level60 = engine::format_text(HeroManager::LEVEL_REFUSAL, 60);
    const std::string level30 = engine::format_text(HeroManager::LEVEL_REFUSAL, 30);
    const std::vector<Case> cases = {
        {"two heroes at 60", 60, {h1, h2}, {h1, h2}, {}},
        {"repeats, the leader and empty ids", 60, {h1, h1, lead, "", h2}, {h1, h2}, {}},
        {"missing and foreign ids, silently", 60, {"personnage_disparu", foreign, h1}, {h1}, {}},
        {"a foreign played id says nothing", 60, {foreign_played, h2}, {h2}, {}},
        {"a third at 60", 60, {h1, h2, h3}, {h1, h2}, {level60}},
        {"a second at 45", 45, {h1, h2}, {h1}, {level60}},
        {"one at 29", 29, {h1}, {}, {level30}},
    };
    // The same peer claims again in each case, so a claim has to let go of the team before it. The
    // second case asks for h1 and h2 while the first still holds them, and must get both.
    for (const Case& k : cases) {
        heroes().server_claim_team(peer, lead, Variant{{"level", k.level}}, k.asked);
        const HeroManager::Team* t = heroes().team(peer);
        // A claim that ends with no hero at all, such as the one at level 29, still leaves a team
        // object, which is where its refusals are read.
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_EQ(t->ids, k.team) << k.what;
        EXPECT_EQ(t->refused, k.refusals) << k.what;
        for (const auto& id : k.team) EXPECT_TRUE(nm().character_locked(id)) << k.what;
    }
    // A hero another of the account's leaders already leads is refused, and the next id is
    // still looked at; a new claim frees what the old one held.
    GamePeer* second = logged_in("alice");
    // The last case left this peer with an empty team, so h1 has to be claimed again before the
    // second connection can find it taken.
    heroes().server_claim_team(peer, lead, Variant{{"level", 60}}, {h1});
    heroes().server_claim_team(peer_of(second), h3, Variant{{"level", 60}}, {h1, h2});
    EXPECT_EQ(heroes().team(peer_of(second))->ids, std::vector<std::string>{h2});
    EXPECT_EQ(heroes().team(peer_of(second))->refused, std::vector<std::string>{HeroManager::LOCKED_REFUSAL});
    // Claiming an empty list works as a release: h1 is unlocked although no release call was made
    // for this peer.
    heroes().server_claim_team(peer, lead, Variant{{"level", 60}}, {});
    EXPECT_FALSE(nm().character_locked(h1));
    heroes().server_release_team(peer_of(second));
    EXPECT_FALSE(nm().character_locked(h2));
}

// Goes through the leader's own character claim instead of the manager, with the team list as an
// extra argument. Bad entries may cost their place in the team, but never the leader's hold on its
// character.
TEST_F(HeroTeams, AStaleTeamNeverCostsTheLeaderItsClaim) {
    start_server();
    GamePeer* c = logged_in("alice");
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "solvane");
    // Repeated, unknown, path-like and leader ids in the claim request itself.
    Variant asked = Variant::array({h1, h1, "inconnu", "../alice", lead});
    // Of the five entries only h1 remains: its repeat, the unknown id, the path-like id and the
    // leader are all dropped.
    nm().characters().try_claim_hosted_character(Variant(lead), peer_of(c), asked);
    EXPECT_EQ(nm().peer_character_id(peer_of(c)), lead);
    ASSERT_NE(heroes().team(peer_of(c)), nullptr);
    EXPECT_EQ(heroes().team(peer_of(c))->ids, std::vector<std::string>{h1});
}

TEST_F(HeroTeams, TeamSpawnsBesideTheLeaderAndItsSettingsSurviveANewClaim) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "solvane");
    const std::string h2 = character("alice", "Cyprien", "velk");
    GamePeer* c = leading("alice", lead, {h1, h2});
    const int peer = peer_of(c);
    game::PlayerCharacter* a = hero(c, 0);
    game::PlayerCharacter* b = hero(c, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name(), "Hero_" + std::to_string(peer) + "_0");
    EXPECT_EQ(ai(a)->stance, "healer");
    EXPECT_EQ(ai(b)->stance, "ranged");
    EXPECT_DOUBLE_EQ(a->stats()->hero_efficiency, HeroManager::EFFICIENCY);
    EXPECT_EQ(a->current_zone, leader(c)->current_zone);
    // Three, because the list holds the leader as well as its two heroes; the item counts in the
    // equipment test rely on that.
    EXPECT_EQ(heroes().characters_of(peer).size(), 3u);
    // The owner's client got the roster and a mirror per hero.
    world.step(5);
    // This is the client's manager, not the server's. Its requests travel to the server and the
    // mirrors travel back, so steps are needed before either side is checked.
    game::HeroManager* own = game::HeroManager::of(c->manager);
    EXPECT_EQ(own->mirror_slots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(own->mirror(0)["stance"], "healer");
    EXPECT_EQ(own->local_heroes().size(), 2u);

    own->request_stance(1, "tank");
    own->request_set_spell_mode(1, 2, "never");
    // Sent after "tank" so that the check can tell a request that is ignored from one that resets
    // the hero: a reset would show "ranged", the default of this class.
    own->request_stance(1, "berserk");  // not a stance: nothing
    world.step(5);
    EXPECT_EQ(ai(b)->stance, "tank");
    EXPECT_EQ(own->mirror(1)["stance"], "tank");
    // The saved record is read just below, so the live team must be written out first.
    EXPECT_EQ(nm().characters().save_replica(peer), game::HostedCharacters::ReplicaSave::saved);
    const Variant record = saved(lead);
    EXPECT_EQ(record["hero_team"], Variant::array({h1, h2}));
    EXPECT_EQ(record["hero_settings"][h2]["stance"], "tank");
    EXPECT_EQ(record["hero_settings"][h2]["spell_modes"][2], "never");
    // The hero's own file follows, with its owner, and what it held as a leader kept.
    EXPECT_EQ(saved(h2)["owner"], "alice");

    // A new claim restores the stance from the leader's record.
    heroes().server_claim_team(peer, lead, record, {h2});
    EXPECT_FALSE(nm().character_locked(h1));
    // Cyprien was in slot 1 and is now alone in slot 0, yet must come back as "tank" with the same
    // spell mode. Settings therefore have to follow the character id, not the slot.
    heroes().server_spawn_team(peer);
    world.step(3);
    ASSERT_NE(hero(c, 0), nullptr);
    EXPECT_EQ(ai(hero(c, 0))->stance, "tank");
    EXPECT_EQ(ai(hero(c, 0))->spell_modes[2], "never");
}

// Checks conservation: whatever mix of valid and invalid requests arrives, the leader and both
// heroes together hold the same items as at the start.
TEST_F(HeroTeams, RandomEquipMovesNeverCreateOrLoseAnItem) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    const std::string h2 = character("alice", "Cyprien", "brask");
    GamePeer* c = leading("alice", lead, {h1, h2});
    const int peer = peer_of(c);
    game::PlayerCharacter* l = leader(c);
    ASSERT_TRUE(l && hero(c, 0) && hero(c, 1));
    const std::vector<std::string> templates = {"Items/epee_apprenti",
                                                "Items/equipement/anneau_trappeur",
                                                "Items/equipement/anneau_trappeur",
                                                "Items/chapeau_apprenti",
                                                "Items/cape_apprenti",
                                                "Items/equipement/bottes_trappeur",
                                                "Items/equipement/amulette_trappeur",
                                                "Items/equipement/ceinture_trappeur",
                                                "Items/poudres/poudre_mineure"};
    for (int round = 0; round < 2; ++round)
        for (const auto& path : templates) {
            auto item = game::ItemData::load_template(path);
            ASSERT_NE(item, nullptr) << path;
            ASSERT_TRUE(l->inventory().add_item(*item)) << path;
        }
    // Sums quantities instead of counting entries, so stacks that merge or split do not change the
    // result. Worn pieces count too, since equipping moves them out of the bag.
    auto total = [&] {
        int64_t n = 0;
        for (engine::Node* who : heroes().characters_of(peer)) {
            const game::PlayerInventory* inv = game::PlayerInventory::of(who);
            for (const auto& i : inv->items) n += i.quantity;
            for (const auto& [slot, i] : inv->equipped) n += i.quantity;
        }
        return n;
    };
    // The total alone would miss one item lost while another is doubled. After sorting, equal uids
    // are neighbours, so a single pass finds an item present in two places.
    auto uids_unique = [&] {
        std::vector<int64_t> seen;
        for (engine::Node* who : heroes().characters_of(peer)) {
            const game::PlayerInventory* inv = game::PlayerInventory::of(who);
            for (const auto& i : inv->items) seen.push_back(i.uid);
            for (const auto& [slot, i] : inv->equipped) seen.push_back(i.uid);
        }
        std::sort(seen.begin(), seen.end());
        return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
    };
    const int64_t before = total();
    // A fixed seed replays the same requests on each run. The raw output is reduced with a
    // remainder because the standard fixes the generator's sequence but not that of its
    // distributions.
    std::mt19937 rng(41);
    // The empty id stands for "let the manager choose the slot"; unequipping needs a real slot, so
    // there it is replaced by "weapon".
    std::vector<std::string> slot_ids = {""};
    for (const auto& row : game::ItemData::SLOT_IDS) slot_ids.emplace_back(row.id);
    for (int i = 0; i < 1000; ++i) {
        const int slot = static_cast<int>(rng() % 3);  // 2 is no hero: nothing happens
        const std::string slot_id = slot_ids[rng() % slot_ids.size()];
        // An empty bag falls through to unequipping, which also keeps the remainder by the bag's
        // size below from dividing by zero.
        if (rng() % 2 == 0 && !l->inventory().items.empty()) {
            const auto& bag = l->inventory().items;
            // About one request in ten uses a fixed uid instead of one from the bag. The uid is
            // copied out before the call, as equipping may change the list it came from.
            const int64_t uid = rng() % 10 == 0 ? 987654 : bag[rng() % bag.size()].uid;
            heroes().server_equip(peer, slot, uid, slot_id);
        } else {
            heroes().server_unequip(peer, slot, slot_id.empty() ? "weapon" : slot_id);
        }
        world.clock.advance_msec(60);
        // Checked after each request and fatal, so the index printed is that of the first request
        // that broke the total.
        ASSERT_EQ(total(), before) << "request " << i;
    }
    EXPECT_TRUE(uids_unique());
    // Guards against an empty success: if every request had been refused, the totals would have
    // held as well.
    EXPECT_FALSE(hero(c, 0)->inventory().equipped.empty());
}

TEST_F(HeroTeams, EquipPicksTheFreeRingSlotThenReplacesRingOne) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    GamePeer* c = leading("alice", lead, {h1});
    game::PlayerCharacter* l = leader(c);
    game::PlayerCharacter* h = hero(c, 0);
    ASSERT_TRUE(l && h);
    // Returns the uid of the last bag entry, which relies on a newly added item being placed at
    // the end.
    auto give = [&](const char* path) {
        auto item = game::ItemData::load_template(path);
        EXPECT_TRUE(l->inventory().add_item(*item));
        return l->inventory().items.back().uid;
    };
    const int64_t r1 = give("Items/equipement/anneau_trappeur");
    heroes().server_equip(peer_of(c), 0, r1, "");
    ASSERT_TRUE(h->inventory().equipped.count("ring1"));
    EXPECT_EQ(h->inventory().equipped["ring1"].uid, r1);
    // Equipping is a move, not a copy: the ring must leave the leader's bag when it appears on the
    // hero.
    EXPECT_FALSE(l->inventory().find_by_uid(r1));
    // A piece the hero cannot wear stays where it was.
    const int64_t sword = give("Items/epee_apprenti");
    // Naming a slot the sword does not fit must not make the manager pick another; the same sword
    // with an empty slot id then goes to "weapon".
    heroes().server_equip(peer_of(c), 0, sword, "boots");
    EXPECT_TRUE(l->inventory().find_by_uid(sword));
    heroes().server_equip(peer_of(c), 0, sword, "");
    EXPECT_EQ(h->inventory().equipped["weapon"].uid, sword);
    heroes().server_unequip(peer_of(c), 0, "weapon");
    EXPECT_TRUE(l->inventory().find_by_uid(sword));
    EXPECT_FALSE(h->inventory().equipped.count("weapon"));
}

TEST_F(HeroTeams, AKnockedOutHeroRevivesTenSecondsAfterTheTeamsLastFight) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    GamePeer* c = leading("alice", lead, {h1});
    game::PlayerCharacter* h = hero(c, 0);
    ASSERT_NE(h, nullptr);
    world.fixed_steps = true;
    h->stats()->take_damage(1.0e7, nullptr, false, 0.0, false, "Coup", false, game::SpellData::HIT_MELEE);
    world.step(2);
    ASSERT_TRUE(h->is_dead);
    // A fixed step lasts 25 ms, so two steps leave about 9.95 s of the ten, inside the tolerance.
    EXPECT_NEAR(heroes().ko_remaining(h), 10.0, 0.2);
    world.step(200);  // 5 s
    EXPECT_TRUE(h->is_dead);
    EXPECT_NEAR(heroes().ko_remaining(h), 5.0, 0.3);
    game::HeroManager* own = game::HeroManager::of(c->manager);
    EXPECT_TRUE(own->mirror(0)["ko"].get<bool>());
    // Brings the total to 422 steps, about 10.55 s, just past the delay. Stopping this soon keeps
    // regained vitality small enough for the upper bound of 35 % below.
    world.step(220);
    EXPECT_FALSE(h->is_dead);
    // 30 % of its vitality (and what it regained since).
    EXPECT_GE(h->stats()->vitality, 0.3 * h->stats()->effective_max_vitality() - 1e-6);
    EXPECT_LT(h->stats()->vitality, 0.35 * h->stats()->effective_max_vitality());
    // -1 means that no knock-out is running, as distinct from a countdown that has reached zero.
    EXPECT_DOUBLE_EQ(heroes().ko_remaining(h), -1.0);
}

TEST_F(HeroTeams, HeroesFollowTheirLeaderAndArriveOnlyAfterItsFirstPositionThere) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    GamePeer* c = leading("alice", lead, {h1});
    game::PlayerCharacter* l = leader(c);
    game::PlayerCharacter* h = hero(c, 0);
    ASSERT_TRUE(l && h);
    world.fixed_steps = true;
    l->current_zone = zone("plaine");
    nm().spawning().leader_changed_zone(*l, zone("plaine"));
    world.step(2);
    // The hero changes zone at once but stays in transit, outside the "allies" group, until the
    // leader's position there is known.
    EXPECT_EQ(h->current_zone, zone("plaine"));
    EXPECT_TRUE(h->has_meta("hero_transit"));
    EXPECT_FALSE(h->is_in_group("allies"));
    // The leader's first accepted position in the new zone places the hero beside it.
    l->set_position({300, 300});
    world.step(2);
    EXPECT_FALSE(h->has_meta("hero_transit"));
    EXPECT_TRUE(h->is_in_group("allies"));
    EXPECT_LT(h->position().distance_to(l->position()), 80.0);
}

TEST_F(HeroTeams, DismissalWaitsTenSecondsOutOfCombatThenFreesTheHero) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    GamePeer* c = leading("alice", lead, {h1});
    const int peer = peer_of(c);
    static_cast<game::CombatBody&>(*leader(c)).mark_in_combat();
    // 4.2 s after combat the dismissal is refused; the 6 s added below make 10.2 s, and the same
    // request then succeeds.
    world.clock.advance_msec(4200);
    heroes().server_dismiss(peer, 0);
    EXPECT_NE(hero(c, 0), nullptr);
    world.clock.advance_msec(6000);
    heroes().server_dismiss(peer, 0);
    world.step(3);
    EXPECT_EQ(hero(c, 0), nullptr);
    EXPECT_FALSE(nm().character_locked(h1));
    // The team is emptied in the saved record but the hero's settings stay, so its stance can be
    // restored if it is claimed again.
    EXPECT_EQ(saved(lead)["hero_team"], Variant::array());
    EXPECT_TRUE(saved(lead)["hero_settings"].contains(h1));
}

}  // namespace
}  // namespace velmora::testing
