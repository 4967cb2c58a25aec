// State resync and the online count over the loopback network: which snapshots reach a
// client and when, how requests are batched, what the server refuses to serve, and who
// learns the player count.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/random.hpp"
#include "visibility_world.hpp"

using namespace velmora;
using velmora::test::Probe;
using velmora::test::VisibilityWorld;
using velmora::test::ZONE_A;
using velmora::test::ZONE_B;
using velmora::testing::GamePeer;

namespace {

constexpr int SETTLE_FRAMES = 20;  // past a zone entry's 400 ms

class StateResync : public ::testing::Test {
protected:
    // A node of the client's own making under one of its roots, named like a server entity
    // the client must never hear about: any snapshot it gets is a leak.
    static Probe* decoy(engine::Node* root, const std::string& name) {
        return root->add_child(std::make_unique<Probe>(name));
    }
    static size_t applied(GamePeer& p, const char* root, const std::string& name) {
        Probe* copy = VisibilityWorld::copy_on(p, p.manager->find_child(root), name);
        return copy ? copy->applied.size() : 0;
    }
    static std::string player(int peer) { return "Player_" + std::to_string(peer); }

    VisibilityWorld world;
};

}  // namespace

TEST_F(StateResync, AvatarStatesGoToTheAskerForWhatItMaySeeAndItsOwnHeroesAnywhere) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    auto& far = world.connect_client();
    const int me = world.id(asker);
    world.spawn_avatar(me, ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.spawn_avatar(world.id(far), ZONE_B);
    world.spawn_hero(me, 0, ZONE_B);
    world.pump(SETTLE_FRAMES);
    Probe* leak = decoy(asker.manager->players_root, player(world.id(far)));

    asker.manager->visibility().request_avatar_states();
    world.pump(2);
    EXPECT_EQ(applied(asker, "Players", player(world.id(mate))), 1u);
    EXPECT_EQ(applied(asker, "Players", "Hero_" + std::to_string(me) + "_0"), 1u);
    EXPECT_EQ(applied(asker, "Players", player(me)), 0u) << "never the asker's own avatar";
    EXPECT_TRUE(leak->applied.empty()) << "never an avatar of another zone";

    // Without an own avatar a client does not ask at all.
    auto& lobby = world.connect_client();
    Probe* lobby_leak = decoy(lobby.manager->players_root, player(world.id(mate)));
    lobby.manager->visibility().request_avatar_states();
    world.pump(2);
    EXPECT_TRUE(lobby_leak->applied.empty());
}

TEST_F(StateResync, TheResyncAsksAfterOneAndFourSecondsThenEveryTenOncePerConnection) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.pump(SETTLE_FRAMES);
    const std::string name = player(world.id(mate));

    asker.manager->visibility().resync_jitter = 0;  // the nominal delays
    asker.manager->visibility().start_avatar_resync();
    asker.manager->visibility().start_avatar_resync();  // a second start changes nothing
    struct Step {
        int frames;
        size_t expected;
    };
    // 25 ms frames: 0.9 s, 1.1 s, 3.9 s, 4.1 s, 9.9 s, 10.1 s, 20.1 s.
    for (const Step& s : std::vector<Step>{{36, 0}, {8, 1}, {112, 1}, {8, 2}, {232, 2}, {8, 3}, {400, 4}}) {
        world.pump(s.frames);
        EXPECT_EQ(applied(asker, "Players", name), s.expected) << "after " << world.clock.ticks_msec() << " ms";
    }
}

TEST_F(StateResync, EachResyncDelayIsDrawnWithinAFifthOfItsNominalValue) {
    engine::Random random(7);
    double low = 10, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const double d = game::EntityVisibility::jittered(10.0, game::EntityVisibility::RESYNC_JITTER, random);
        ASSERT_GE(d, 8.0);
        ASSERT_LE(d, 12.0);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_LT(low, 8.2) << "the draws cover the range";
    EXPECT_GT(high, 11.8);

    // On a client: asks at 0.8-1.2 s, 3.2-4.8 s, then every 8-12 s.
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.pump(SETTLE_FRAMES);
    const std::string name = player(world.id(mate));
    asker.manager->visibility().start_avatar_resync();
    struct Step {
        int frames;
        size_t at_most, at_least;
    };
    // 25 ms frames: 0.775 s, 1.25 s, 3.175 s, 4.85 s, 7.975 s, 12.1 s (a round trip is 2 frames).
    for (const Step& s : std::vector<Step>{{31, 0, 0}, {19, 1, 1}, {77, 1, 1}, {67, 2, 2}, {125, 2, 2}, {165, 3, 3}}) {
        world.pump(s.frames);
        const size_t got = applied(asker, "Players", name);
        EXPECT_LE(got, s.at_most) << "after " << world.clock.ticks_msec() << " ms";
        EXPECT_GE(got, s.at_least) << "after " << world.clock.ticks_msec() << " ms";
    }
}

TEST_F(StateResync, TheServerBuildsAtMostItsShareOfAvatarSnapshotsAFrameAndTheRestInTheNextFrames) {
    constexpr int CAP = game::EntityVisibility::AVATAR_SNAPSHOTS_PER_FRAME;
    auto& asker = world.connect_client();
    auto& second = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(second), ZONE_A);
    // Avatars of peers without a connection still stand in the zone and are answered for.
    std::vector<Probe*> crowd;
    for (int i = 0; i < CAP + 20; ++i) crowd.push_back(world.spawn_avatar(5000 + i, ZONE_A, {double(i), 0}));
    world.pump(SETTLE_FRAMES + (CAP + 20) / game::EntityVisibility::REVEAL_PER_FRAME + 4);
    // Snapshots the server built, of any avatar.
    auto built = [&] {
        int n = 0;
        for (int i = 0; i < world.nm().players_root->child_count(); ++i)
            if (auto* p = dynamic_cast<Probe*>(world.nm().players_root->child(i))) n += p->builds;
        return n;
    };
    const int answer = static_cast<int>(crowd.size()) + 1;  // the crowd and the other asker
    const int before = built();

    // Both ask in the same frame: one frame's share, then the rest, the first asker first.
    asker.manager->visibility().request_avatar_states();
    second.manager->visibility().request_avatar_states();
    world.pump(1);
    EXPECT_EQ(built() - before, CAP);
    EXPECT_EQ(world.nm().visibility().avatar_state_requests_pending(), 2u);
    world.pump(1);
    EXPECT_EQ(built() - before, 2 * CAP);
    world.pump(1);
    EXPECT_EQ(built() - before, 2 * answer);
    EXPECT_EQ(world.nm().visibility().avatar_state_requests_pending(), 0u);
    world.pump(2);
    for (GamePeer* p : {&asker, &second})
        for (Probe* c : crowd) EXPECT_EQ(applied(*p, "Players", c->name()), 1u) << c->name();

    // A second ask while the first waits is the same answer.
    // (Answers to one peer are at most one per quarter second: wait past its window.)
    asker.manager->visibility().request_avatar_states();
    asker.manager->visibility().request_avatar_states();
    world.pump(12);
    EXPECT_EQ(applied(asker, "Players", crowd.front()->name()), 2u);
}

TEST_F(StateResync, AnAvatarStateTheAskerAlreadyHasIsNotSentAgainUntilItsCopyIsRebuilt) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    Probe* mine = world.spawn_avatar(world.id(asker), ZONE_A);
    Probe* other = world.spawn_avatar(world.id(mate), ZONE_A);
    other->steady = true;
    world.pump(SETTLE_FRAMES);
    const std::string name = player(world.id(mate));
    // Each ask waits past the quarter second within which one peer gets one answer.
    auto ask = [&] {
        asker.manager->visibility().request_avatar_states();
        world.pump(12);
        return applied(asker, "Players", name);
    };
    EXPECT_EQ(ask(), 1u);
    EXPECT_EQ(ask(), 1u) << "unchanged: skipped";
    other->steady = false;
    EXPECT_EQ(ask(), 2u) << "changed: sent";
    other->steady = true;
    EXPECT_EQ(ask(), 3u);
    EXPECT_EQ(ask(), 3u);

    // The asker leaves the zone (its copy goes) and comes back: a new copy, told again.
    world.move(mine, ZONE_B);
    world.pump(SETTLE_FRAMES);
    ASSERT_EQ(VisibilityWorld::copy_on(asker, world.nm().players_root, name), nullptr);
    world.move(mine, ZONE_A);
    world.pump(SETTLE_FRAMES);
    ASSERT_NE(VisibilityWorld::copy_on(asker, world.nm().players_root, name), nullptr);
    EXPECT_EQ(ask(), 1u);
}

TEST_F(StateResync, AvatarArrivalsWithinAQuarterSecondCostOneRequest) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.pump(SETTLE_FRAMES);

    asker.manager->visibility().queue_avatar_state_request();
    world.pump(4);
    asker.manager->visibility().queue_avatar_state_request();
    world.pump(20);
    EXPECT_EQ(applied(asker, "Players", player(world.id(mate))), 1u);
    asker.manager->visibility().queue_avatar_state_request();
    world.pump(20);
    EXPECT_EQ(applied(asker, "Players", player(world.id(mate))), 2u);
}

TEST_F(StateResync, MonsterWishesAreBatchedAndServedOnlyForVisibleMonstersByTheirOwnName) {
    auto& asker = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_monster(1, ZONE_A);
    world.spawn_monster(2, ZONE_A);
    Probe* far = world.spawn_monster(3, ZONE_B);
    world.pump(SETTLE_FRAMES);
    auto* monsters = asker.manager->monsters_root;
    Probe* leak_far = decoy(monsters, far->name());
    Probe* one = VisibilityWorld::copy_on(asker, monsters, "Monster_1");
    ASSERT_NE(one, nullptr);
    one->applied.clear();

    // Wishes collected within 0.25 s leave as one request.
    asker.manager->visibility().want_monster_state(one);
    asker.manager->visibility().want_monster_state(VisibilityWorld::copy_on(asker, monsters, "Monster_2"));
    asker.manager->visibility().want_monster_state(leak_far);
    world.pump(12);
    EXPECT_EQ(one->applied.size(), 1u);
    EXPECT_EQ(applied(asker, "Monsters", "Monster_2"), 1u);
    EXPECT_TRUE(leak_far->applied.empty());

    // A name that reads as a path is no monster's name, whatever it would lead to.
    const std::string mate_path = "../Players/" + player(world.id(asker));
    Probe* leak_path = decoy(monsters, player(world.id(asker)));
    engine::Variant names = engine::Variant::array({mate_path, "Monster_1/..", "Monster_1"});
    asker.session.call_remote_to(1, asker.manager, "_request_monster_states", names);
    world.pump(12);  // inside the window of the answer above: answered at its end
    EXPECT_EQ(one->applied.size(), 2u);
    EXPECT_TRUE(leak_path->applied.empty());
}

TEST_F(StateResync, StateRequestsInsideAQuarterSecondAreAnsweredOnceAtItsEnd) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.spawn_monster(1, ZONE_A);
    world.spawn_monster(2, ZONE_A);
    world.pump(SETTLE_FRAMES);
    auto* monsters = asker.manager->monsters_root;
    Probe* one = VisibilityWorld::copy_on(asker, monsters, "Monster_1");
    Probe* two = VisibilityWorld::copy_on(asker, monsters, "Monster_2");
    ASSERT_TRUE(one && two);
    one->applied.clear();
    two->applied.clear();
    const std::string mate_name = player(world.id(mate));

    for (int i = 0; i < 10; ++i) {
        asker.session.call_remote_to(1, asker.manager, "_request_avatar_states");
        asker.session.call_remote_to(1, asker.manager, "_request_monster_states",
                                     engine::Variant::array({i % 2 == 0 ? "Monster_1" : "Monster_2"}));
    }
    world.pump(2);
    // The first of each kind is answered at once...
    EXPECT_EQ(applied(asker, "Players", mate_name), 1u);
    EXPECT_EQ(one->applied.size(), 1u);
    EXPECT_EQ(two->applied.size(), 0u);
    // ...the other nine once, together, when the quarter second is over, and nothing more.
    world.pump(12);
    EXPECT_EQ(applied(asker, "Players", mate_name), 2u);
    EXPECT_EQ(one->applied.size(), 2u);
    EXPECT_EQ(two->applied.size(), 1u);
    world.pump(40);
    EXPECT_EQ(applied(asker, "Players", mate_name), 2u);
    EXPECT_EQ(two->applied.size(), 1u);
}

TEST_F(StateResync, AMonsterRequestServesItsFirst300NamesAndNothingWhenNoneRemains) {
    auto& asker = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    Probe* gone = world.spawn_monster(1, ZONE_A);
    world.spawn_monster(2, ZONE_A);
    world.pump(SETTLE_FRAMES);
    auto* monsters = asker.manager->monsters_root;
    engine::Variant names = engine::Variant::array();
    names.push_back("Monster_2");
    for (int i = 0; i < 299; ++i) names.push_back("Fantome_" + std::to_string(i));
    names.push_back("Monster_1");  // the 301st name

    asker.session.call_remote_to(1, asker.manager, "_request_monster_states", names);
    world.pump(2);
    EXPECT_EQ(applied(asker, "Monsters", "Monster_2"), 1u);
    EXPECT_EQ(applied(asker, "Monsters", "Monster_1"), 0u);

    // Freed between the wish and the request: skipped, and nothing else to send.
    Probe* stale = VisibilityWorld::copy_on(asker, monsters, "Monster_1");
    ASSERT_NE(stale, nullptr);
    gone->delete_later();
    asker.manager->visibility().want_monster_state(stale);
    world.pump(12);
    EXPECT_EQ(applied(asker, "Monsters", "Monster_2"), 1u);
}

TEST_F(StateResync, StateCallsFromAnotherClientAreIgnored) {
    auto& asker = world.connect_client();
    auto& mate = world.connect_client();
    world.spawn_avatar(world.id(asker), ZONE_A);
    world.spawn_avatar(world.id(mate), ZONE_A);
    world.pump(SETTLE_FRAMES);
    // A client-bound call made up by a client reaches only the server, which ignores it,
    // and the server's own copy is left alone.
    Probe* on_server = VisibilityWorld::copy_on(*world.server, world.nm().players_root, player(world.id(mate)));
    ASSERT_NE(on_server, nullptr);
    asker.session.call_remote_to(1, asker.manager, "_receive_avatar_state", player(world.id(mate)),
                                 engine::Variant{{"name", "faux"}});
    world.pump(2);
    EXPECT_TRUE(on_server->applied.empty());
}

// --- the online count ------------------------------------------------------------------

TEST_F(StateResync, TheOnlineCountReachesEveryConnectedPeerOncePerFrameAndCountsPlayersOnly) {
    auto& player1 = world.connect_client();
    auto& lobby = world.connect_client();  // connected, never logged in
    std::vector<int> heard;
    lobby.manager->online_count_changed.connect([&](int n) { heard.push_back(n); });

    Probe* hero = world.spawn_hero(world.id(player1), 0, ZONE_A);
    Probe* first = world.spawn_avatar(world.id(player1), ZONE_A);
    world.spawn_avatar(4242, ZONE_B);  // a second player in the same frame
    world.pump(2);
    EXPECT_EQ(heard, std::vector<int>{2}) << "one broadcast for the frame, heroes not counted";
    EXPECT_EQ(player1.manager->online_player_count, 2);
    EXPECT_EQ(world.nm().online_player_count, 2);

    // A hero leaving causes no broadcast.
    hero->delete_later();
    world.pump(3);
    EXPECT_EQ(heard.size(), 1u);

    first->delete_later();  // being freed: not counted
    world.pump(3);
    EXPECT_EQ(heard, (std::vector<int>{2, 1}));
    EXPECT_EQ(player1.manager->online_player_count, 1);
}

TEST_F(StateResync, OnlyTheServerMayAnnounceTheCount) {
    auto& liar = world.connect_client();
    auto& other = world.connect_client();
    world.spawn_avatar(world.id(liar), ZONE_A);
    world.pump(2);
    ASSERT_EQ(world.nm().online_player_count, 1);
    const uint64_t dropped = world.server->session.dropped_frames();

    liar.session.call_remote_to(1, liar.manager, "_receive_online_count", 99);
    world.pump(2);
    EXPECT_EQ(world.server->session.dropped_frames(), dropped + 1);
    EXPECT_EQ(world.nm().online_player_count, 1);
    EXPECT_EQ(other.manager->online_player_count, 1);
}
