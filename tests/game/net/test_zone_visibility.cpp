// Per-zone visibility over the loopback network: who receives which entity, the staged
// reveal of a zone, zone changes, later spawns, the fan-out lists and the peers left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "visibility_world.hpp"

using namespace velmora;
using velmora::test::Probe;
using velmora::test::VisibilityWorld;
using velmora::test::ZONE_A;
using velmora::test::ZONE_B;
using velmora::testing::GamePeer;

namespace {

// Frames of 25 ms before a zone-entry reveal may start (400 ms).
constexpr int DELAY_FRAMES = static_cast<int>(game::EntityVisibility::REVEAL_DELAY_MS / 25);

// Runs a server and its clients in one world. Tests compare what the server decides with the
// copies that clients really hold, after pumping enough frames for messages to travel.
class ZoneVisibility : public ::testing::Test {
protected:
    // Looks at the client's own tree under the given root, so it answers whether the entity has
    // arrived there, not whether the server means to show it.
    bool has(GamePeer& p, const char* root, const std::string& name) {
        auto names = VisibilityWorld::names_on(p, root);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    static std::string avatar(const GamePeer& p) { return "Player_" + std::to_string(VisibilityWorld::id(p)); }
    // The server's connected peers, in its transport's order, kept when `keep` says so.
    template <class F>
    std::vector<int> transport_order(F keep) {
        // Built from the live session instead of a fixed list, because the transport's order need
        // not be the order in which the test connected its clients.
        std::vector<int> out;
        for (int peer : world.server->session.peers())
            if (keep(peer)) out.push_back(peer);
        return out;
    }

    VisibilityWorld world;
};

}  // namespace

// Two instances of one dungeon are as separate as two zones: the full path with its suffix has to
// match.
TEST_F(ZoneVisibility, EachPeerHoldsExactlyTheEntitiesOfItsOwnZonePath) {
    const std::string dungeon = "Scenes/zone/crypte";
    auto& a1 = world.connect_client();
    auto& a2 = world.connect_client();
    auto& b = world.connect_client();
    auto& g1 = world.connect_client();
    auto& g2 = world.connect_client();
    world.spawn_avatar(world.id(a1), ZONE_A, {0, 0});
    world.spawn_avatar(world.id(a2), ZONE_A, {50, 0});
    world.spawn_avatar(world.id(b), ZONE_B);
    world.spawn_avatar(world.id(g1), dungeon + ":g1");
    world.spawn_avatar(world.id(g2), dungeon + ":g2");
    Probe* in_a = world.spawn_monster(1, ZONE_A, {10, 10});
    world.spawn_monster(2, ZONE_B);
    world.spawn_monster(3, dungeon + ":g1");
    world.spawn_monster(4, dungeon + ":g2");
    world.spawn_drop(5, ZONE_A);
    // Lets the entry delay of 16 frames pass, with two more for the entities to arrive. Nobody has
    // more than eight to receive, so a single batch is enough.
    world.pump(DELAY_FRAMES + 2);

    struct Expect {
        GamePeer* peer;
        std::vector<std::string> players, monsters, items;
    };
    const std::vector<Expect> table = {
        {&a1, {avatar(a1), avatar(a2)}, {"Monster_1"}, {"Item_5"}},
        {&a2, {avatar(a1), avatar(a2)}, {"Monster_1"}, {"Item_5"}},
        {&b, {avatar(b)}, {"Monster_2"}, {}},
        {&g1, {avatar(g1)}, {"Monster_3"}, {}},
        {&g2, {avatar(g2)}, {"Monster_4"}, {}},
    };
    for (const auto& e : table) {
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        SCOPED_TRACE(avatar(*e.peer));
        // Avatars are compared without regard to order, since the order in which they arrive is
        // not part of the rule tested here.
        EXPECT_EQ(sorted(VisibilityWorld::names_on(*e.peer, "Players")), sorted(e.players));
        EXPECT_EQ(VisibilityWorld::names_on(*e.peer, "Monsters"), e.monsters);
        EXPECT_EQ(VisibilityWorld::names_on(*e.peer, "GroundItems"), e.items);
    }
    // Per-entity messages go to the open gates, in transport order.
    const int p1 = world.id(a1), p2 = world.id(a2);
    EXPECT_EQ(world.nm().visibility().zone_viewers(in_a), transport_order([&](int p) { return p == p1 || p == p2; }));
}

// The viewer list is checked as an ordered list through a departure and a return, because fan-out
// relies on the transport's order.
TEST_F(ZoneVisibility, TheViewersOfAnEntityFollowZoneChangesAndKeepTheTransportOrder) {
    auto& a1 = world.connect_client();
    auto& a2 = world.connect_client();
    auto& a3 = world.connect_client();
    const int p1 = world.id(a1), p2 = world.id(a2), p3 = world.id(a3);
    Probe* first = world.spawn_avatar(p1, ZONE_A);
    world.spawn_avatar(p2, ZONE_A);
    world.spawn_avatar(p3, ZONE_A);
    Probe* monster = world.spawn_monster(1, ZONE_A);
    world.pump(DELAY_FRAMES + 2);
    auto& visibility = world.nm().visibility();
    const auto all = transport_order([&](int p) { return p == p1 || p == p2 || p == p3; });
    EXPECT_EQ(visibility.zone_viewers(monster), all);
    EXPECT_EQ(visibility.peers_in_zone(ZONE_A).size(), 3u);

    world.move(first, ZONE_B);
    // Two frames are enough because leaving takes effect without the reveal delay; the return
    // further down needs the whole delay before the peer counts as a viewer again.
    world.pump(2);
    EXPECT_EQ(visibility.zone_viewers(monster), transport_order([&](int p) { return p == p2 || p == p3; }));
    EXPECT_EQ(visibility.peers_in_zone(ZONE_B), std::vector<int>{p1});
    // Back again: in its place among the viewers, not after them.
    world.move(first, ZONE_A);
    world.pump(DELAY_FRAMES + 2);
    // A list that merely appended a returning peer would hold the right members and still fail
    // here if p1 is not last in the transport's order.
    EXPECT_EQ(visibility.zone_viewers(monster), all);
    EXPECT_TRUE(visibility.peers_in_zone(ZONE_B).empty());
}

// Ownership beats zones: the owner sees its hero and pet while standing elsewhere. An entity with
// an empty zone matches nobody by place, so it is left to its owner or, like the monster, to no
// one.
TEST_F(ZoneVisibility, OwnEntitiesFollowTheOwnerEverywhereAndEmptyZonesShowNothingElse) {
    auto& owner = world.connect_client();
    auto& there = world.connect_client();
    const int o = world.id(owner);
    world.spawn_avatar(o, ZONE_A);
    world.spawn_avatar(world.id(there), ZONE_B);
    Probe* hero = world.spawn_hero(o, 0, ZONE_B);
    Probe* pet = world.spawn_pet(o, ZONE_B);
    Probe* nowhere_hero = world.spawn_hero(o, 1, "");
    Probe* nowhere_monster = world.spawn_monster(1, "");
    world.pump(DELAY_FRAMES + 2);

    auto& nm = world.nm();
    EXPECT_TRUE(nm.visibility().zone_visible_to(hero, o));
    EXPECT_TRUE(nm.visibility().zone_visible_to(pet, o));
    // The other peer sees the hero by sharing its zone, not by owning it, so both ways into
    // visibility are exercised on one entity.
    EXPECT_TRUE(nm.visibility().zone_visible_to(hero, world.id(there)));
    EXPECT_TRUE(nm.visibility().zone_visible_to(nowhere_hero, o));
    EXPECT_FALSE(nm.visibility().zone_visible_to(nowhere_hero, world.id(there)));
    EXPECT_FALSE(nm.visibility().zone_visible_to(nowhere_monster, o));
    EXPECT_FALSE(nm.visibility().zone_visible_to(nowhere_monster, world.id(there)));
    // What the clients hold agrees with the rule.
    EXPECT_TRUE(has(owner, "Players", hero->name()));
    EXPECT_TRUE(has(owner, "Pets", pet->name()));
    EXPECT_TRUE(has(there, "Players", hero->name()));
    EXPECT_TRUE(has(there, "Pets", pet->name()));
    EXPECT_FALSE(has(there, "Players", avatar(owner)));
    EXPECT_TRUE(VisibilityWorld::names_on(owner, "Monsters").empty());
}

// Follows one entry frame by frame: nothing for 15 frames, then batches of eight, avatars ahead of
// monsters and monsters by distance.
TEST_F(ZoneVisibility, AZoneEntryRevealsAvatarsFirstThenTheNearestEightAFrameAfter400Ms) {
    auto& q = world.connect_client();
    auto& r = world.connect_client();
    auto& p = world.connect_client();
    // Both avatars stand at 900, three times farther than the farthest monster, so coming first
    // cannot be an effect of distance.
    world.spawn_avatar(world.id(q), ZONE_A, {900, 0});
    world.spawn_avatar(world.id(r), ZONE_A, {-900, 0});
    Probe* mover = world.spawn_avatar(world.id(p), ZONE_B, {0, 0});
    // 30 monsters at distances 10, 20, ... 300 from the arrival point, spawned out of order.
    for (int i = 0; i < 30; ++i) {
        // 7 and 30 share no factor, so the 30 values are all different and cover 1 to 30: the
        // series starts 1, 8, 15, 22, 29, 6. The number also gives the distance, so the expected
        // order can be read from the names.
        const int number = (i * 7) % 30 + 1;
        world.spawn_monster(number, ZONE_A, {10.0 * number, 0});
    }
    // Lets the mover's first entry, into zone B, finish before its arrivals are recorded, so that
    // the log holds nothing but the entry under test.
    world.pump(DELAY_FRAMES + 6);
    ASSERT_TRUE(VisibilityWorld::names_on(p, "Monsters").empty());

    std::vector<std::string> arrivals;
    // Records names in the order in which the client spawns them. Two spawners feed the one list,
    // which makes the order between avatars and monsters visible.
    auto track = [&](engine::Node* node, const engine::Variant&) { arrivals.push_back(node->name()); };
    p.manager->monster_spawner->spawned.connect(track);
    p.manager->player_spawner->spawned.connect(track);

    world.move(mover, ZONE_A);
    // One frame short of the delay: 15 frames of 25 ms make 375 ms.
    world.pump(DELAY_FRAMES - 1);
    EXPECT_TRUE(arrivals.empty()) << "nothing before 400 ms";
    // The zone-mates get the newcomer at once.
    EXPECT_TRUE(has(q, "Players", avatar(p)));
    EXPECT_TRUE(has(r, "Players", avatar(p)));

    world.pump();
    // The sixteenth frame opens the reveal with a full batch: two avatars and six monsters share
    // the eight places.
    ASSERT_EQ(arrivals.size(), 8u);
    // The two avatars are equally far away, so their order is left open and both sides are sorted
    // before comparing.
    std::vector<std::string> avatars(arrivals.begin(), arrivals.begin() + 2);
    std::sort(avatars.begin(), avatars.end());
    std::vector<std::string> mates = {avatar(q), avatar(r)};
    std::sort(mates.begin(), mates.end());
    EXPECT_EQ(avatars, mates) << "the two avatars come first, however far they stand";
    // Two avatars precede the monsters, so index 2 holds Monster_1 and index 7 holds Monster_6.
    for (int i = 2; i < 8; ++i) EXPECT_EQ(arrivals[i], "Monster_" + std::to_string(i - 1));
    world.pump();
    EXPECT_EQ(arrivals.size(), 16u);
    world.pump(2);
    // Two avatars and 30 monsters make 32 entities, that is four frames of eight with no
    // remainder.
    ASSERT_EQ(arrivals.size(), 32u);
    for (int i = 2; i < 32; ++i) EXPECT_EQ(arrivals[i], "Monster_" + std::to_string(i - 1)) << "nearest first";
    // A finished entry must leave nothing queued, or later spawns would go on waiting behind it.
    EXPECT_EQ(world.nm().visibility().reveal_pending(world.id(p)), 0u);
}

// Hiding and showing are not symmetrical: the old zone vanishes for the mover and the mover
// appears to its new mates within a frame, while the mover itself waits for the new zone.
TEST_F(ZoneVisibility, AZoneChangeHidesAndShowsTheAvatarAtOnceWhileItsPeerGetsTheNewZoneStaged) {
    auto& old_mate = world.connect_client();
    auto& new_mate = world.connect_client();
    auto& p = world.connect_client();
    const int pid = world.id(p);
    world.spawn_avatar(world.id(old_mate), ZONE_A);
    world.spawn_avatar(world.id(new_mate), ZONE_B);
    Probe* mover = world.spawn_avatar(pid, ZONE_A);
    // The hero does not change zone with its owner, which lets the test tell what belongs to the
    // peer from what belongs to the zone it leaves.
    world.spawn_hero(pid, 0, ZONE_A);
    world.spawn_monster(1, ZONE_A);
    world.spawn_monster(2, ZONE_B);
    world.pump(DELAY_FRAMES + 2);
    ASSERT_TRUE(has(old_mate, "Players", avatar(p)));
    ASSERT_TRUE(has(p, "Monsters", "Monster_1"));

    world.move(mover, ZONE_B);
    world.pump();
    EXPECT_FALSE(has(old_mate, "Players", avatar(p)));
    EXPECT_TRUE(has(new_mate, "Players", avatar(p)));
    EXPECT_FALSE(has(p, "Monsters", "Monster_1"));
    // The old mate's avatar has to go along with the monsters, though it has not moved: it is the
    // viewer that changed zone.
    EXPECT_FALSE(has(p, "Players", avatar(old_mate)));
    // The hero stayed behind: still its owner's, still seen where it stands.
    const std::string hero = "Hero_" + std::to_string(pid) + "_0";
    EXPECT_TRUE(has(p, "Players", hero));
    EXPECT_TRUE(has(old_mate, "Players", hero));
    // The new zone's own entities come through the staged reveal.
    EXPECT_FALSE(has(p, "Monsters", "Monster_2"));
    EXPECT_FALSE(has(p, "Players", avatar(new_mate)));
    // Together with the frame already pumped this makes 17, one past the delay, and the few
    // entities of the zone fit in the first batch.
    world.pump(DELAY_FRAMES);
    EXPECT_TRUE(has(p, "Monsters", "Monster_2"));
    EXPECT_TRUE(has(p, "Players", avatar(new_mate)));
}

// The delay belongs to an entry, not to a spawn: a peer that has settled in gets a new monster at
// the next frame, one still waiting gets it after the list made at its entry.
TEST_F(ZoneVisibility, ALaterSpawnReachesWatchersAtTheNextFrameAndWaitsBehindAPendingEntry) {
    auto& watcher = world.connect_client();
    auto& elsewhere = world.connect_client();
    auto& newcomer = world.connect_client();
    world.spawn_avatar(world.id(watcher), ZONE_A);
    world.spawn_avatar(world.id(elsewhere), ZONE_B);
    Probe* arriving = world.spawn_avatar(world.id(newcomer), ZONE_B);
    world.spawn_monster(1, ZONE_A, {5, 0});
    world.pump(DELAY_FRAMES + 2);

    world.spawn_monster(2, ZONE_A, {50, 0});
    world.pump();
    EXPECT_TRUE(has(watcher, "Monsters", "Monster_2"));
    EXPECT_FALSE(has(elsewhere, "Monsters", "Monster_2"));

    std::vector<std::string> arrivals;
    newcomer.manager->monster_spawner->spawned.connect(
        [&](engine::Node* node, const engine::Variant&) { arrivals.push_back(node->name()); });
    // The move has to come before the spawn, so that Monster_3 is not part of the list sorted at
    // entry.
    world.move(arriving, ZONE_A);
    // Spawned right after the entry, nearer than anything: still behind the entry's list.
    world.spawn_monster(3, ZONE_A, {0, 0});
    world.pump();
    EXPECT_TRUE(has(watcher, "Monsters", "Monster_3"));
    EXPECT_TRUE(arrivals.empty());
    world.pump(DELAY_FRAMES);
    // By distance the order would be 3, 1, 2, at 0, 5 and 50. The expected order shows that a late
    // spawn is added at the end and the queue is not sorted again.
    EXPECT_EQ(arrivals, (std::vector<std::string>{"Monster_1", "Monster_2", "Monster_3"}));
}

// Queued entities are checked again when their turn comes, and those that no longer qualify do not
// take up a place in the batch.
TEST_F(ZoneVisibility, EntitiesGoneOrMovedAwayWhileQueuedAreSkippedWithoutUsingTheFramesEight) {
    auto& p = world.connect_client();
    Probe* mover = world.spawn_avatar(world.id(p), ZONE_B);
    std::vector<Probe*> monsters;
    for (int i = 1; i <= 10; ++i) monsters.push_back(world.spawn_monster(i, ZONE_A, {10.0 * i, 0}));
    world.pump(2);
    // The move queues all ten monsters, nearest first. The next two lines then spoil the first two
    // entries, which would otherwise open the batch.
    world.move(mover, ZONE_A);
    monsters[0]->delete_later();         // freed while queued
    monsters[1]->current_zone = ZONE_B;  // gone out of the zone while queued
    // Exactly the frames needed for the first batch. If skipped entities used up places, six
    // monsters would have arrived instead of eight.
    world.pump(DELAY_FRAMES);
    auto names = VisibilityWorld::names_on(p, "Monsters");
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Monster_1"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Monster_2"), 0);
    EXPECT_EQ(world.nm().visibility().reveal_pending(world.id(p)), 0u);
}

// Without an avatar the peer stands in no zone: everything it saw by place is withdrawn and its
// hero and pet remain.
TEST_F(ZoneVisibility, APeerLeavingItsCharacterKeepsOnlyWhatItOwnsAndLosesItsQueue) {
    auto& p = world.connect_client();
    auto& mate = world.connect_client();
    const int pid = world.id(p);
    Probe* own = world.spawn_avatar(pid, ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.spawn_hero(pid, 0, ZONE_B);
    world.spawn_pet(pid, ZONE_A);
    world.spawn_monster(1, ZONE_A);
    world.pump(DELAY_FRAMES + 2);
    // Going away and back with no frame in between starts a fresh entry, so the refresh below has
    // a queue to drop.
    world.move(own, ZONE_B);
    world.move(own, ZONE_A);  // a new entry is pending
    ASSERT_GT(world.nm().visibility().reveal_pending(pid), 0u);

    // The release frees the avatar, then refreshes what the peer sees.
    own->delete_later();
    world.nm().visibility().refresh_peer_zone_visibility(pid);
    // Checked before any frame is pumped: the refresh itself must empty the queue, otherwise the
    // entities in it could still be revealed to a peer that has left.
    EXPECT_EQ(world.nm().visibility().reveal_pending(pid), 0u);
    world.pump(DELAY_FRAMES + 2);
    // Both avatars are gone, the peer's own because it was freed and the mate's because it was
    // seen through the zone. The hero stays, although it stands in zone B.
    EXPECT_EQ(VisibilityWorld::names_on(p, "Players"), std::vector<std::string>{"Hero_" + std::to_string(pid) + "_0"});
    EXPECT_EQ(VisibilityWorld::names_on(p, "Pets"), std::vector<std::string>{"Pet_" + std::to_string(pid)});
    EXPECT_TRUE(VisibilityWorld::names_on(p, "Monsters").empty());
    EXPECT_FALSE(has(mate, "Players", avatar(p)));
}

// A drop's owner list narrows the zone's audience and does not widen it, unlike the ownership of a
// hero or pet, which works across zones.
TEST_F(ZoneVisibility, APersonalDropIsKeptForItsOwnersInTheZone) {
    auto& owner = world.connect_client();
    auto& other = world.connect_client();
    const int o = world.id(owner);
    world.spawn_avatar(o, ZONE_A);
    world.spawn_avatar(world.id(other), ZONE_A);
    Probe* mine = world.spawn_drop(1, ZONE_A, {o});
    Probe* free_for_all = world.spawn_drop(2, ZONE_A);
    // Owned by a peer that stands in the other zone, so owner and place disagree; the result is
    // that nobody is sent it.
    Probe* mine_elsewhere = world.spawn_drop(3, ZONE_B, {o});
    world.pump(DELAY_FRAMES + 2);

    EXPECT_EQ(VisibilityWorld::names_on(owner, "GroundItems"), (std::vector<std::string>{"Item_1", "Item_2"}));
    EXPECT_EQ(VisibilityWorld::names_on(other, "GroundItems"), std::vector<std::string>{"Item_2"});
    EXPECT_EQ(world.nm().visibility().zone_viewers(mine), std::vector<int>{o});
    EXPECT_EQ(world.nm().visibility().zone_viewers(free_for_all).size(), 2u);
    EXPECT_TRUE(world.nm().visibility().zone_viewers(mine_elsewhere).empty());
}

// A node without a gate has no record of who holds it, so its audience is worked out from the
// peers in the game, minus the congested ones.
TEST_F(ZoneVisibility, FanOutOfNodesWithoutGateReachesOnlyPeersInTheGameAndLeavesCongestedOnesOut) {
    auto& a1 = world.connect_client();
    auto& a2 = world.connect_client();
    auto& lobby = world.connect_client();  // connected, but with no avatar in the world
    const int p1 = world.id(a1), p2 = world.id(a2);
    world.spawn_avatar(p1, ZONE_A);
    world.spawn_avatar(p2, ZONE_A);
    Probe* monster = world.spawn_monster(1, ZONE_A);
    world.pump(DELAY_FRAMES + 2);
    auto& nm = world.nm();

    // A node of the zone scene (no gate) and one standing nowhere at all.
    auto* zone_node = nm.zones_root->add_child(std::make_unique<Probe>("Coffre"));
    zone_node->current_zone = ZONE_A;
    // A plain engine node carries no zone at all, so it is addressed to the peers in the game
    // wherever they are. The lobby peer has no avatar and is left out.
    auto* plain = nm.zones_root->add_child(std::make_unique<engine::Node>("Horloge"));

    EXPECT_TRUE(nm.visibility().zone_viewers(nullptr).empty());
    const auto in_game = transport_order([&](int p) { return p == p1 || p == p2; });
    EXPECT_EQ(nm.visibility().zone_viewers(plain), in_game);
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // For a node with a zone the members are checked but not their order, so code should not lean
    // on this test for that.
    EXPECT_EQ(sorted(nm.visibility().zone_viewers(zone_node)), sorted(in_game));
    (void)lobby;

    // a2 stops reading while more than 256 KiB wait for it.
    world.server->session.call_remote_to(p2, world.server->manager, "_login_result", false,
                                         std::string(300 * 1024, 'x'));
    // The message holds 300 KiB, above the 256 KiB limit, and a2 is kept from reading it, so the
    // server's backlog for that peer stays over the limit.
    world.pump_without(&a2);
    ASSERT_TRUE(nm.peer_congested(p2));
    EXPECT_EQ(nm.visibility().peers_in_zone(ZONE_A), std::vector<int>{p1});
    EXPECT_EQ(nm.visibility().zone_viewers(zone_node), std::vector<int>{p1});
    // Congestion removes a peer from the fan-out but not from the zone: it still counts as a
    // player there, so presence must not be derived from the list of reachable peers.
    EXPECT_TRUE(nm.visibility().zone_has_player(ZONE_A));
    // A gated entity keeps addressing every open gate; the transport holds the rest.
    EXPECT_EQ(nm.visibility().zone_viewers(monster), in_game);
}

// The refresh is run on the client's manager, where it must touch the replicated copies once each
// and leave the local player's avatar alone.
TEST_F(ZoneVisibility, AClientRedrawsEveryEntityButItsOwnAvatar) {
    auto& p = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(p), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    // The exemption is for the avatar, not for ownership: this hero belongs to the same peer and
    // has to be redrawn, as does its pet.
    world.spawn_hero(world.id(p), 0, ZONE_B);
    world.spawn_monster(1, ZONE_A);
    world.spawn_drop(2, ZONE_A);
    world.spawn_pet(world.id(p), ZONE_A);
    world.pump(DELAY_FRAMES + 2);

    p.manager->visibility().refresh_all_visibility();
    for (const char* root : {"Players", "Monsters", "GroundItems", "Pets"})
        for (const auto& name : VisibilityWorld::names_on(p, root)) {
            Probe* copy = VisibilityWorld::copy_on(p, p.manager->find_child(root), name);
            ASSERT_NE(copy, nullptr);
            // Exactly one redraw is expected, so a refresh that visits a copy twice fails as well
            // as one that misses it.
            EXPECT_EQ(copy->redraws, name == avatar(p) ? 0 : 1) << name;
        }
    // Two avatars and the hero. The loop above passes on an empty root, so this count makes sure
    // that it had players to check.
    EXPECT_EQ(VisibilityWorld::names_on(p, "Players").size(), 3u);
}
