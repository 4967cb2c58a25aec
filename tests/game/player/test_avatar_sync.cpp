// Avatars moving in a shared zone over the loopback network, through the game assembly:
// what the owner reports, what the server accepts and relays to whom, how often (less
// often to viewers who stand far off), and the zone changes it lets through.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/relay_pace.hpp"
#include "game/net/spawn_world.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_spawner.hpp"
#include "game/world/save_point.hpp"
#include "tests/game/dungeon/test_gate.hpp"

namespace velmora::testing {
namespace {

using engine::Vec2;

// Runs a server and its clients in one process and compares their copies of the same avatar. A
// typical network test changes the owner's copy, sends its report, steps the world, then reads the
// server's copy to see what was accepted and the watcher's replica to see what was relayed. The
// fixture's pointers stay null until two_players() fills them; tests that skip it use local
// pointers or a bare PlayerCharacter. Frame counts stand for time: 40 steps are one second, and
// many waits exist to get past a limit the server counts in time.
class AvatarSync : public SpawnWorld {
protected:
    // Two players in olvaris; the first one walks, the second one watches.
    void two_players() {
        start_server();
        walker = player_in(zone("olvaris"));
        watcher = player_in(zone("olvaris"));
        // Half a second for the joins to settle. The avatars are looked up only afterwards, since
        // the server's copy must have its private state and the watcher must already hold a
        // replica.
        world.step(20);
        // The same avatar, keyed by the walker's peer id, taken from three trees: the client that
        // moves it, the server that judges it, and the client that only sees it.
        own = avatar(*walker, peer_of(walker));
        on_server = avatar(*server, peer_of(walker));
        replica = avatar(*watcher, peer_of(walker));
        ASSERT_TRUE(own && on_server && replica);
        ASSERT_TRUE(on_server->server_state_ready);
    }
    // Steps one 25 ms frame; true when a relay reached the watcher in it (its replica is
    // put on a mark before, which only a relay moves).
    bool frame_relayed() {
        // This overwrites the replica's position, so after a frame without a relay the replica
        // stays on the mark. A later comparison with the owner's position then needs a fresh relay
        // to pass.
        replica->set_position(MARK);
        world.step();
        return replica->position() != MARK;
    }

    // Frames in which the walker's client also runs its fixed step, as the program's loop does.
    void walk_frames(int frames) {
        for (int f = 0; f < frames; ++f) {
            // The fixed step goes first, so the position it produces is there when the network
            // frame runs. Tests that place the avatar by hand skip this helper and call
            // world.step() alone.
            walker->tree.process_fixed(0.025);
            world.step();
        }
    }

    // A place no walk here goes to. A relay that carried exactly this position would be counted as
    // no relay.
    static constexpr Vec2 MARK{-12345, -12345};
    // Borrowed pointers: the fixture never frees them, and gtest builds a new fixture for each
    // test, so none carries over.
    GamePeer* walker = nullptr;
    GamePeer* watcher = nullptr;
    game::PlayerCharacter* own = nullptr;
    game::PlayerCharacter* on_server = nullptr;
    game::PlayerCharacter* replica = nullptr;
};

// Reports go out at 40 a second and relays are capped at 20, so two seconds should give 40 relays;
// one either way is allowed for where the 50 ms window falls. The second case changes the facing
// in each frame, which shows that a change of state does not get round the cap.
TEST_F(AvatarSync, AWalkingAvatarIsRelayedAtMostTwentyTimesASecondAndNeverToItsOwner) {
    two_players();
    struct Case {
        const char* what;
        bool turns_every_frame;
    };
    for (const Case& k : {Case{"walking straight", false}, Case{"turning at every frame", true}}) {
        SCOPED_TRACE(k.what);
        own->moving = true;
        int relays = 0;
        size_t to_owner = 0;
        for (int f = 0; f < 80; ++f) {  // 2 s
            // 4 units per 25 ms frame is 160 a second, below the base walking speed of 200, so the
            // server has no reason to refuse the walk. The 80 frames cover 320 units.
            own->set_position(own->position() + Vec2{4, 0});
            // Odd frames face 1 and even frames face 0. The last frame is 79, so the walk ends on
            // facing 1, which the replica must show after the stop.
            if (k.turns_every_frame) game::CasterBody::of(own)->set_last_direction_index(f % 2 ? 1 : 0);
            own->transform_sync().send();
            relays += frame_relayed();
            // Read after each step and summed, so one non-zero reading in any frame is enough to
            // fail the check below.
            to_owner += server->session.bytes_waiting(peer_of(walker));
        }
        EXPECT_GE(relays, 39);
        EXPECT_LE(relays, 41);
        EXPECT_EQ(to_owner, 0u) << "the owner moves its avatar itself";
        // Stopping is a change of state: it goes at once, or when the window ends.
        own->moving = false;
        own->transform_sync().send();
        // Three frames are 75 ms, longer than the 50 ms relay window, so a stop held back until
        // the window ends has still arrived.
        world.step(3);
        EXPECT_EQ(replica->position(), own->position());
        EXPECT_EQ(replica->animator().last_direction_index, own->animator().last_direction_index);
        // Takes back the 80 x 4 = 320 units walked, then leaves 30 frames (0.75 s) before the next
        // case starts counting.
        own->set_position(own->position() - Vec2{320, 0});
        own->moving = true;
        own->transform_sync().send();
        world.step(30);
    }
}

// The far pace of two a second gives about 4 relays in two seconds, and up to 6 are accepted for
// the first one and the window's phase. Being out of view on one axis is enough, as the first two
// cases show. The third is inside on both axes and keeps the full rate of 40.
TEST_F(AvatarSync, BeyondTheViewAWalkIsRelayedTwiceASecondAndEndsWhereItEnded) {
    two_players();
    game::PlayerCharacter* watching = avatar(*server, peer_of(watcher));
    ASSERT_TRUE(watching);
    const Vec2 near_point = watching->position();
    struct Case {
        const char* what;
        Vec2 watcher_offset;  // from the walker, on the server
        int min_relays, max_relays;
    };
    const Case cases[] = {
        {"far to the side", {game::RelayPace::VIEW_HALF_WIDTH + 400, 0}, 4, 6},
        {"far below", {0, game::RelayPace::VIEW_HALF_HEIGHT + 400}, 4, 6},
        {"at the edge of the view",
         {game::RelayPace::VIEW_HALF_WIDTH - 400, game::RelayPace::VIEW_HALF_HEIGHT - 50},
         39,
         41},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The walker's path keeps the same side of the watcher for the whole walk.
        watching->set_position(own->position() + Vec2{160, 0} + k.watcher_offset);
        own->moving = true;
        int relays = 0;
        for (int f = 0; f < 80; ++f) {  // 2 s
            own->set_position(own->position() + Vec2{4, 0});
            own->transform_sync().send();
            relays += frame_relayed();
        }
        EXPECT_GE(relays, k.min_relays);
        EXPECT_LE(relays, k.max_relays);
        // The stop reaches every viewer, so the last known position is where the walk ended.
        own->moving = false;
        own->transform_sync().send();
        // 75 ms is far less than the half second between two relays at the far pace, so a stop
        // that waited for that pace could arrive too late for this check.
        world.step(3);
        EXPECT_EQ(replica->position(), own->position());
        own->set_position(own->position() - Vec2{320, 0});
        own->moving = true;
        own->transform_sync().send();
        // The walk back is closed with a stop in the same frame, so the avatar stands still
        // through the one second wait and the next case starts from rest.
        own->moving = false;
        own->transform_sync().send();
        world.step(40);
    }
    watching->set_position(near_point);
}

// A standing avatar is still refreshed, but about once a second however often it reports. Two
// seconds hold one or two such refreshes, depending on when the last one fell.
TEST_F(AvatarSync, IdenticalReportsFromAStandingAvatarGiveOneRelayASecond) {
    two_players();
    // A quiet second first, so that relays left over from the joins are not counted.
    world.step(40);
    int relays = 0;
    for (int f = 0; f < 80; ++f) {  // 30 reports a second for 2 s, all the same
        // Sends on three frames out of four: 60 reports in 80 frames. The call is made directly,
        // with the position, the facing and the moving flag unchanged, so the number of reports
        // does not depend on what transform_sync() chooses to send.
        if (f % 4 != 3)
            walker->session.call_remote_to(1, own, "_report_transform", own->position(),
                                           own->animator().last_direction_index, false);
        relays += frame_relayed();
    }
    EXPECT_GE(relays, 1);
    EXPECT_LE(relays, 2);
}

// A refused report leaves the server's copy alone and starts a violation clock; the owner is
// corrected only if the violation lasts. Here 2 + 44 frames make 1.15 s, just past the one second
// limit.
TEST_F(AvatarSync, AForgedJumpIsRefusedAndTheOwnerPutBackASecondLater) {
    two_players();
    const Vec2 start = on_server->position();
    const Vec2 forged = start + Vec2{600, 0};
    engine::LogCapture log;
    own->set_position(forged);
    own->transform_sync().send();
    world.step(2);
    EXPECT_EQ(on_server->position(), start) << "neither applied";
    EXPECT_EQ(replica->position(), start) << "nor relayed";
    EXPECT_EQ(own->position(), forged) << "the owner is not moved at the first refusal";
    for (int f = 0; f < 44; ++f) {  // the still owner reports again a second later
        own->transform_sync().send();
        world.step();
    }
    EXPECT_EQ(own->position(), start) << "the server put it back";
    EXPECT_FALSE(own->moving);
    // The match stops at the whole part of x, so the decimals and the y that follow in the message
    // do not matter.
    EXPECT_TRUE(log.contains("replacé (déplacement refusé vers (" + std::to_string(int(start.x + 600))));
    // -1 means that no violation is running: putting the owner back closes it.
    EXPECT_EQ(on_server->movement_validation().violation_since(), -1);
}

// The viewer's journal tells each gait or facing change it draws; the first one of a click
// walk must already say where the walk goes.
TEST_F(AvatarSync, AClickWalkIsSeenWalkingTheWayItGoesFromItsFirstReport) {
    two_players();
    world.step(40);
    // The destructor restores the Info level even when a failed ASSERT leaves the test early;
    // otherwise the tests that follow would log at Debug.
    struct DebugLines {
        DebugLines() { engine::set_log_level(engine::LogLevel::Debug); }
        ~DebugLines() { engine::set_log_level(engine::LogLevel::Info); }
    } debug;
    engine::LogCapture log;
    // Facing 2 is south, while the walk goes east, which is 0. If the first report carried the old
    // facing, the journal's first walking line would say 2.
    game::CasterBody::of(own)->set_last_direction_index(2);
    own->walker().walk_to(own->position() + Vec2{60, 0});
    // At the base speed of 200, 60 units take 0.3 s, or 12 frames. The other 18 leave time for the
    // stop to be relayed and drawn.
    walk_frames(30);
    const std::string seen = std::string(replica->name()) + " (" + replica->character_name + ") : ";
    const size_t walk = log.text().find(seen + "marche");
    ASSERT_NE(walk, std::string::npos) << "the replica never walked:\n" << log.text();
    // Cuts out the first walking line alone, so a later line with the right facing cannot hide a
    // wrong first one. Below, the search for the standing line starts at the same place, which
    // leaves out lines written before the walk.
    const std::string first = log.text().substr(walk, log.text().find('\n', walk) - walk);
    EXPECT_NE(first.find("marche, face 0,"), std::string::npos) << first;
    EXPECT_NE(log.text().find(seen + "immobile, face 0,", walk), std::string::npos) << "it stops facing east";
}

// At 200 a second the 150 units take 30 frames, so after 4 the walk is still under way when the
// server's order arrives. If its target survived the order, the 10 fixed steps at the end would
// carry the avatar away from the start again.
TEST_F(AvatarSync, AForcedMoveStopsTheOwnersWalkWhereTheServerPutIt) {
    two_players();
    const Vec2 start = on_server->position();
    own->walker().walk_to(start + Vec2{150, 0});
    walk_frames(4);
    ASSERT_GT(own->position().distance_to(start), 1.0);
    on_server->server_force_position(start);
    world.step();
    EXPECT_FALSE(own->walker().moving) << "the walk ends with the move, not at its next step";
    walk_frames(10);
    EXPECT_LT(own->position().distance_to(start), 0.01) << own->position().x;
}

// Both reports ask for a move of 5 units, which is short enough to be plausible. What stops them
// is therefore the sender in the first case and the missing private state in the second, not the
// distance.
TEST_F(AvatarSync, ReportsBeforeThePrivateStateAndFromOtherPeersAreDropped) {
    two_players();
    const Vec2 start = on_server->position();
    // The watcher speaks for the walker's avatar.
    watcher->session.call_remote_to(1, avatar(*watcher, peer_of(walker)), "_report_transform", start + Vec2{5, 0}, 2,
                                    false);
    world.step(2);
    EXPECT_EQ(on_server->position(), start);
    on_server->server_state_ready = false;
    own->set_position(start + Vec2{5, 0});
    own->transform_sync().send();
    world.step(2);
    EXPECT_EQ(on_server->position(), start) << "the avatar is not the server's to move yet";
}

// The speed is 200 x (1 + percent / 100), with the bonus capped at 100 and the result floored at
// zero. So 250 % gives 400 and not 700, and -150 % gives 0 and not -100. No server or zone is
// needed.
TEST_F(AvatarSync, WalkingSpeedFollowsTheMovementBonusWithinItsCapAndNeverBelowZero) {
    game::PlayerCharacter body;
    struct Case {
        double percent;
        double speed;
    };
    for (const Case& k : {Case{0, 200}, Case{50, 300}, Case{250, 400}, Case{-50, 100}, Case{-150, 0}}) {
        body.stats()->movement_speed_percent = k.percent;
        EXPECT_DOUBLE_EQ(body.move_max_speed(), k.speed) << k.percent << " %";
    }
}

// Facings are the eight 45 degree sectors counted from east with y pointing down: (0, 3) is south,
// 2, and (0, -2) is north, 6. A zero vector, a NaN or an infinite component gives no usable angle,
// so the last facing, 5 here, is returned.
TEST_F(AvatarSync, TheFacingOfAVectorWithoutADirectionIsTheLastOne) {
    game::PlayerCharacter body;
    game::CasterBody::of(&body)->set_last_direction_index(5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Vec2 direction;
        int facing;
    };
    for (const Case& k : {Case{{1, 0}, 0}, Case{{0, 3}, 2}, Case{{-1, -1}, 5}, Case{{0, -2}, 6}, Case{{0, 0}, 5},
                          Case{{nan, 1}, 5}, Case{{1, std::numeric_limits<double>::infinity()}, 5}})
        EXPECT_EQ(game::CasterBody::of(&body)->get_direction_index(k.direction), k.facing)
            << k.direction.x << ", " << k.direction.y;
    // Valid indices run from 0 to 7. Setting 9 leaves the earlier 5 in place; it is neither
    // clamped nor wrapped.
    game::CasterBody::of(&body)->set_last_direction_index(9);
    EXPECT_EQ(body.animator().last_direction_index, 5) << "an index off the eight is never taken";
}

// The cases form one journey and their order matters: each starts in the zone where the one before
// left the player. The ticket to plaine is spent by the third case, so the fourth finds the way
// back to olvaris refused.
TEST_F(AvatarSync, ZoneChangesNeedARuleOrATicketAndADungeonInstanceThePlayerWasAdmittedTo) {
    start_server();
    GamePeer* c = player_in(zone("olvaris"));
    game::PlayerCharacter* held = avatar(*server, peer_of(c));
    game::PlayerCharacter* own_avatar = avatar(*c, peer_of(c));
    ASSERT_TRUE(held && own_avatar);
    const std::string dungeon =
        game::DungeonManager::composite_zone(zone("grotte_varth"), "p" + std::to_string(peer_of(c)));
    bool admitted = false;
    // Captures by reference, so setting admitted in the loop changes the server's answer for the
    // next report without installing the hook again.
    nm().spawning().hooks().instance_admits = [&](int, const std::string& z) { return admitted && z == dungeon; };
    struct Case {
        const char* what;
        std::string ticket;
        bool admit;
        std::string to;
        std::string expected;
    };
    const Case cases[] = {
        {"no ticket", "", false, zone("plaine"), zone("olvaris")},
        {"a ticket for another zone", zone("peninsule_gelees"), false, zone("plaine"), zone("olvaris")},
        {"a ticket for it", zone("plaine"), false, zone("plaine"), zone("plaine")},
        {"the ticket was used", "", false, zone("olvaris"), zone("plaine")},
        {"a dungeon instance not admitted", "", false, dungeon, zone("plaine")},
        {"a dungeon instance admitted", "", true, dungeon, dungeon},
        {"from the dungeon to another zone", "", true, zone("plaine"), dungeon},
        {"from the dungeon to its return zone", "", true, zone("peninsule_gelees"), zone("peninsule_gelees")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine::LogCapture log;
        if (!k.ticket.empty()) held->grant_travel(k.ticket);
        admitted = k.admit;
        c->session.call_remote_to(1, own_avatar, "_report_zone", k.to);
        world.step(2);
        EXPECT_EQ(held->current_zone, k.expected);
        // Checked both ways: a refused change must log the refusal, and an accepted one must not.
        EXPECT_EQ(log.contains("changement de zone refusé"), k.expected != k.to);
        // Tickets are kept by zone name without the instance key, so a player held in a dungeon
        // instance is looked up under the dungeon's plain zone.
        if (k.expected != k.to) {
            // Sent back to the zone it holds, with a ticket for it.
            EXPECT_EQ(held->movement_validation().travel_tickets().count(
                          game::DungeonManager::strip_instance_key(k.expected)),
                      1u);
        }
        // One second between reports, so a case is judged by its zone rule and not turned away for
        // following the last one too closely.
        world.step(40);
    }
}

// A report of the zone already held must do nothing. The unchanged start time shows that it did
// not reset the position check, and the 30 frames used (0.75 s) stay under the second after which
// the owner would be put back and the clock closed.
TEST_F(AvatarSync, ReportingTheSameZoneAgainReachesNobodyAndLeavesARunningViolationAlone) {
    two_players();
    const std::string here = on_server->current_zone;
    own->set_position(on_server->position() + Vec2{600, 0});
    own->transform_sync().send();
    world.step(2);
    const int64_t since = on_server->movement_validation().violation_since();
    ASSERT_GE(since, 0) << "the forged jump starts the violation clock";
    world.step(25);  // past the least time between two zone reports
    // A made-up name, used like MARK: any zone broadcast reaching the watcher would overwrite it.
    replica->current_zone = "marque";
    walker->session.call_remote_to(1, own, "_report_zone", here);
    world.step(3);
    EXPECT_EQ(replica->current_zone, "marque") << "no zone broadcast for the same zone";
    EXPECT_EQ(on_server->movement_validation().violation_since(), since);
    EXPECT_EQ(on_server->current_zone, here);
}

// Out of a dungeon the player comes out beside the gatekeeper it went in by, far from the
// spawn point of the zone the dungeon leads back to: the server lets that arrival through.
TEST_F(AvatarSync, LeavingADungeonForItsReturnZoneArrivesBesideItsGatekeeper) {
    // Written before the server starts, so the hosted zone has its spawn point at the olvaris
    // coordinates while the gate is added elsewhere, at (100, 900).
    write_zone("peninsule_gelees",
               engine::Variant::array({map_object(1, "PlayerSpawner", "", OLVARIS_SPAWN.x, OLVARIS_SPAWN.y)}));
    start_server();
    GamePeer* c = player_in(zone("olvaris"));
    game::PlayerCharacter* held = avatar(*server, peer_of(c));
    game::PlayerCharacter* own_avatar = avatar(*c, peer_of(c));
    ASSERT_TRUE(held && own_avatar);
    const std::string dungeon =
        game::DungeonManager::composite_zone(zone("grotte_varth"), "p" + std::to_string(peer_of(c)));
    nm().spawning().hooks().instance_admits = [&](int, const std::string& z) { return z == dungeon; };
    const std::string back = game::DungeonManager::return_scene_of(dungeon);
    engine::Node* back_scene = nm().zones().hosted_zone_root(back);
    ASSERT_NE(back_scene, nullptr);
    const Vec2 gate{100, 900};
    // The gate leads to the same dungeon the player will leave, which ties the return to this
    // gatekeeper. It is added to the server's hosted zone, where the arrival is judged.
    back_scene->add_child(
        std::make_unique<TestGate>(zone("grotte_varth"), game::DungeonGate::Mode::DUNGEON_ENTRANCE, gate));
    c->session.call_remote_to(1, own_avatar, "_report_zone", dungeon);
    world.step(30);
    ASSERT_EQ(held->current_zone, dungeon);
    // It walked in the dungeon: the check judges its next report from there.
    c->session.call_remote_to(1, own_avatar, "_report_transform", Vec2{60, 60}, 2, false);
    world.step(2);
    ASSERT_EQ(held->position(), (Vec2{60, 60}));

    // Opened after the dungeon part, so the check for the missing refusal covers the way back
    // alone.
    engine::LogCapture log;
    c->session.call_remote_to(1, own_avatar, "_report_zone", back);
    world.step(2);
    ASSERT_EQ(held->current_zone, back);
    const Vec2 beside = gate + game::DungeonGate::RETURN_OFFSET;
    c->session.call_remote_to(1, own_avatar, "_report_transform", beside, 2, false);
    world.step(2);
    EXPECT_EQ(held->position(), beside);
    EXPECT_FALSE(log.contains("hors des points autorisés")) << log.text();
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// The owner applies its choice at once and the server then judges it by distance. An accepted or
// refused point is answered with a sync, an unchanged one is not, and a request too soon after the
// last gets no answer. The cases build on each other, since the server keeps its point from one to
// the next.
TEST_F(AvatarSync, ARespawnRequestIsCheckedByTheServerWhichCorrectsTheOwnerOnlyWhenItMust) {
    two_players();
    engine::Node* root = nm().zones().hosted_zone_root(zone("olvaris"));
    ASSERT_NE(root, nullptr);
    const Vec2 at = on_server->position();
    auto* near = root->add_child(std::make_unique<game::SavePoint>("Autel"));
    near->set_global_position(at + Vec2{50, 0});
    auto* far = root->add_child(std::make_unique<game::SavePoint>("Lointain"));
    far->set_global_position(at + Vec2{900, 0});
    int heard = 0;
    own->life().respawn_point_changed.connect([&heard](Vec2) { ++heard; });
    struct Case {
        const char* what;
        const char* point;
        Vec2 claimed;
        int wait_frames;
        Vec2 server_after;
        int heard_after;  // the owner's own change, plus one per sync from the server
    };
    const Case cases[] = {
        {"a point in reach: taken, and told", "Autel", at + Vec2{50, 0}, 2, at + Vec2{50, 0}, 2},
        {"the same point again: nothing to tell", "Autel", at + Vec2{50, 0}, 50, at + Vec2{50, 0}, 1},
        {"a point out of reach: refused, the owner is put back", "Lointain", at + Vec2{900, 0}, 50, at + Vec2{50, 0},
         2},
        {"under a second after the last one: ignored", "Lointain", at + Vec2{900, 0}, 2, at + Vec2{50, 0}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // 50 frames are 1.25 s, past the one second limit between requests. The last case waits 2
        // frames, so it falls inside that limit.
        world.step(k.wait_frames);
        // Reset for each case: 1 means the owner heard just its own change, 2 that a sync from the
        // server followed.
        heard = 0;
        // A temporary that belongs to no tree; it gives the request its name. The points placed in
        // reach and out of reach are the two added to the server's zone above.
        game::SavePoint named(k.point);
        own->life().set_respawn_point(k.claimed, &named);
        world.step(3);
        EXPECT_EQ(on_server->respawn_position, k.server_after);
        EXPECT_EQ(heard, k.heard_after);
    }
    const Vec2 last_claimed = at + Vec2{900, 0};
    // The owner keeps the far point it chose while the server still holds the near one: an ignored
    // request is not corrected, unlike the refused one before it.
    EXPECT_EQ(own->respawn_position, last_claimed) << "the ignored request was never answered";
    EXPECT_EQ(on_server->respawn_zone, zone("olvaris"));
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// A zone scene's static avatar beside its spawner: kept offline, gone online.
std::unique_ptr<engine::Node> scene_with_static_avatar() {
    auto scene = std::make_unique<engine::WorldNode>("Scene");
    auto* spots = scene->add_child(std::make_unique<engine::WorldNode>("Reperes"));
    // add_child returns the node it took over, so the position can be set in the same statement.
    // Spawner and avatar share one place, which the offline check then expects as the default
    // spawn.
    spots->add_child(std::make_unique<game::PlayerSpawner>())->set_position({64, 64});
    spots->add_child(std::make_unique<game::PlayerCharacter>("Player"))->set_position({64, 64});
    return scene;
}

TEST_F(AvatarSync, TheZonesStaticAvatarIsPlayedOfflineAndGoneBeforeItsFirstFrameOnline) {
    // This peer runs before any server is started, so its scene counts as offline and the static
    // avatar stays in the player group.
    GamePeer* offline = world.add_peer({"--test-client"});
    engine::Node* here = offline->tree.root()->add_child(scene_with_static_avatar());
    EXPECT_EQ(offline->tree.nodes_in_group("player").size(), 1u);
    auto* kept = dynamic_cast<game::PlayerCharacter*>(here->find("Reperes/Player"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->zone_default_spawn, Vec2(64, 64));

    start_server();
    engine::Node* hosted = nm().zones().hosted_zone_root(zone("olvaris"));
    ASSERT_NE(hosted, nullptr);
    engine::Node* there = hosted->add_child(scene_with_static_avatar());
    // The avatar is destroyed during the next step. A NodeRef can report that, where a plain
    // pointer would dangle.
    engine::NodeRef<engine::Node> gone(there->find("Reperes/Player"));
    // No client has joined, so the static avatar is the only one that could be in the group. It
    // must leave on being added, before any step, so that no code looking for players finds it.
    EXPECT_TRUE(server->tree.nodes_in_group("player").empty()) << "out of the group at once";
    world.step();
    EXPECT_FALSE(gone.valid());
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// A replica whose class set is not loaded keeps its old look until the background load ends, and
// of two changes made meanwhile only the later is shown. The owner's avatar loads what it needs
// within the call.
TEST_F(AvatarSync, ARemoteAvatarWaitsForItsFrameSetsInTheBackgroundAndAppliesTheLatestClass) {
    two_players();
    const std::string thornak = "data://Art/Player/Thornak/ThornakSpriteFrames_M.json";
    const std::string rootwen = "data://Art/Player/Rootwen/RootwenSpriteFrames_M.json";
    auto& cache = engine::ResourceCache::shared();
    ASSERT_TRUE(cache.exists<engine::SpriteFrameSet>(thornak) && cache.exists<engine::SpriteFrameSet>(rootwen));
    // The wait can be seen only if the set is not loaded yet, as a cached one is applied at once.
    // The cache is shared by the whole process, so the walker's and the watcher's trees use the
    // same entries.
    ASSERT_FALSE(cache.cached<engine::SpriteFrameSet>(thornak));
    ASSERT_TRUE(replica->is_remote_avatar());
    EXPECT_FALSE(own->is_remote_avatar());
    const auto before = replica->animator().body_frames;

    replica->record().apply_class({{"sprite_frames", thornak}, {"spellbook", ""}});
    // Replaces the Thornak request while it is still loading. The added body position shows that
    // the later entry's other values are applied as well, not just its frames.
    replica->record().apply_class({{"sprite_frames", rootwen}, {"body_position", {3.0, 4.0}}});
    EXPECT_TRUE(replica->class_visuals_pending());
    EXPECT_EQ(replica->animator().body_frames, before) << "nothing applied while the sets load";
    for (int f = 0; f < 400 && replica->class_visuals_pending(); ++f) {
        // Waiting finishes the load and the step lets the replica pick it up. The limit of 400
        // frames makes a set that never arrives fail the assertion below instead of hanging the
        // test.
        cache.wait_background();
        world.step();
    }
    ASSERT_FALSE(replica->class_visuals_pending());
    EXPECT_EQ(replica->animator().body_frames, cache.cached<engine::SpriteFrameSet>(rootwen)) << "the latest entry";
    EXPECT_EQ(replica->animator().body_base_position, Vec2(3, 4));
    EXPECT_TRUE(cache.cached<engine::SpriteFrameSet>(thornak)) << "the earlier load was fetched too";

    // A set already in the cache applies at once; the own avatar never waits.
    replica->record().apply_class({{"sprite_frames", thornak}});
    EXPECT_FALSE(replica->class_visuals_pending());
    EXPECT_EQ(replica->animator().body_frames, cache.cached<engine::SpriteFrameSet>(thornak));
    // Emptied so that Rootwen has to be loaded again; otherwise the owner's change would apply at
    // once from the cache and prove nothing about waiting.
    cache.clear();
    own->record().apply_class({{"sprite_frames", rootwen}});
    EXPECT_FALSE(own->class_visuals_pending());
    EXPECT_EQ(own->animator().body_frames, cache.cached<engine::SpriteFrameSet>(rootwen));
}

}  // namespace
}  // namespace velmora::testing
