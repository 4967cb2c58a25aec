// The path follower: straight walks when the line is free, paths around walls and their
// renewal (timers, a moved goal, a blocked way ahead), waypoint passing, the per-frame
// budget shared by every follower, and the server's requests answered by the worker.
#include "game/zone/nav_path_follower.hpp"
#include "nav_fixture.hpp"

namespace velmora::nav_test {
namespace {

using game::NavPathFollower;
using game::ZoneNav;

// Frame counts below turn into seconds through this: 16 frames are 0.4 s, 24 are 0.6 s and 40 are
// 1 s.
constexpr double DELTA = 0.025;
// Movers stand with their body point 10 px below their origin (NavTestMover).
const Vec2 BODY{0, 10};

class Follower : public NavWorld {
protected:
    // A client in the walled zone, its navigation built.
    ZoneNav* client_in_walled_zone() {
        write_zone("mur", walled_square());
        enter_zone("mur");
        return built_client_nav("mur");
    }
    // The dedicated server hosting the walled zone, its navigation built.
    ZoneNav* server_with_walled_zone() {
        write_zone("mur", walled_square());
        host("mur");
        // Callers check is_ready() straight after this, with no frame in between, so the build
        // must be complete on return.
        return ZoneNav::build_zone_now(&tree, zone("mur"));
    }
    // The mover walks towards what the follower says at `speed` px/s, one physics frame.
    Vec2 walk(NavPathFollower& follower, NavTestMover& mover, Vec2 destination, double speed = 200.0) {
        const Vec2 target = follower.next_point(&mover, destination, DELTA);
        const Vec2 to = target - mover.position();
        const double step = speed * DELTA;
        // At 200 px/s a step is 5 px. Landing on the target when it is within a step avoids
        // overshooting and also the division by a zero length. With speed 0 the mover stays put
        // and only time passes.
        mover.set_position(to.length() <= step ? target : mover.position() + to / to.length() * step);
        // The local variable step hides the fixture's method, hence the explicit this.
        this->step();
        return target;
    }
};

TEST_F(Follower, WithoutAReadyNavigationItWalksStraight) {
    write_zone("mur", walled_square());
    enter_zone("mur");
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    // The first look-up creates the navigation, which is not built yet.
    EXPECT_EQ(follower.next_point(mover, {380, 90}, DELTA), Vec2(380, 90));
    EXPECT_TRUE(follower.path().empty());
    // Walking straight with no path does not count as having reached the end of one.
    EXPECT_FALSE(follower.at_end);
    // No navigation at all: a mover of no zone on the server.
    server();
    NavTestMover* lost = add_mover("", {0, 0}, "Perdu");
    EXPECT_EQ(follower.next_point(lost, {380, 90}, DELTA), Vec2(380, 90));
}

TEST_F(Follower, AFreeLineWalksStraightAndDropsThePath) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    // The goal (100, 410) is the body point of the destination (100, 400) asked for next. The goal
    // has therefore not moved, and it is the free line that makes the path go.
    follower.adopt_path({{150, 300}, {100, 410}}, Vec2(100, 410));
    EXPECT_EQ(follower.next_point(mover, {100, 400}, DELTA), Vec2(100, 400));
    EXPECT_TRUE(follower.path().empty());
}

TEST_F(Follower, ItWalksAroundTheWallWithItsBodyPoint) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    const Vec2 destination{380, 90};

    const Vec2 first = walk(follower, *mover, destination);
    // On a client the search is done within the call, so the path is there after a single frame.
    ASSERT_FALSE(follower.path().empty());
    // Waypoints are body points; the answer is for the mover's origin.
    EXPECT_EQ(first, follower.path()[0] - BODY);
    EXPECT_EQ(follower.path().back(), destination + BODY);

    bool arrived = false;
    // 600 frames of 5 px allow 3000 px of walking; the bound makes a stuck mover fail instead of
    // looping for ever.
    for (int frame = 0; frame < 600 && !arrived; ++frame) {
        walk(follower, *mover, destination);
        // It is the body point that must stay out of the wall, not the origin 10 px above it.
        ASSERT_FALSE(WALL.has_point(mover->position() + BODY)) << "frame " << frame;
        // Once the line is free the path is dropped and at_end can stay false, so standing on the
        // destination counts too. The equality is exact because walk() puts the mover on the
        // target itself.
        arrived = follower.at_end || mover->position() == destination;
    }
    EXPECT_TRUE(arrived);
    EXPECT_LT(mover->position().distance_to(destination), NavPathFollower::WAYPOINT_RADIUS);
}

TEST_F(Follower, APushedMoverReplansWhenItsWaypointIsOutOfSight) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    const Vec2 destination{380, 90};
    // Walk until the waypoint ahead lies beyond the wall.
    auto beyond = [&] { return !follower.path().empty() && follower.path()[follower.index()].x > WALL.end().x; };
    for (int frame = 0; frame < 600 && !beyond(); ++frame) walk(follower, *mover, destination);
    // The loop may also end by running out of frames, and the push below proves nothing unless the
    // waypoint is past the wall.
    ASSERT_TRUE(beyond());

    // Knocked back to where it started: its waypoint is now behind the wall.
    mover->set_position({100, 90});
    bool replanned = false;
    // Speed 0 holds the mover where it was pushed, so a change in the answer can only come from a
    // new path.
    for (int frame = 0; frame < 16 && !replanned; ++frame) replanned = walk(follower, *mover, destination, 0.0).x < 220;
    EXPECT_TRUE(replanned) << "within 0.4 s, well before the 1 s renewal";
}

TEST_F(Follower, TheGoalMustMoveMoreThan48PxToRenewThePathEarly) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    const Vec2 destination{380, 90};
    // The mover stands still throughout, so that the path's age and the goal's shift are the only
    // things that change.
    walk(follower, *mover, destination, 0.0);
    ASSERT_GT(follower.path().size(), 1u);
    const Vec2 goal = follower.path().back();

    for (int frame = 0; frame < 4; ++frame) walk(follower, *mover, destination + Vec2(0, 40), 0.0);
    EXPECT_EQ(follower.path().back(), goal) << "moved by 40";
    // The shift is measured from the goal the path was found for: 50 px, not the 10 px since the
    // previous loop. Eleven frames have passed by the end, about 0.28 s.
    for (int frame = 0; frame < 6; ++frame) walk(follower, *mover, destination + Vec2(0, 50), 0.0);
    EXPECT_EQ(follower.path().back(), goal) << "moved by 50, but the path is younger than 0.6 s";
    // This brings the total to 27 frames, or 0.675 s: past the 0.6 s minimum but short of the 1 s
    // renewal, so the new path is due to the moved goal.
    for (int frame = 0; frame < 16; ++frame) walk(follower, *mover, destination + Vec2(0, 50), 0.0);
    EXPECT_EQ(follower.path().back(), destination + Vec2(0, 50) + BODY);
}

TEST_F(Follower, WaypointsArePassedNearbyOnlyWithTheNextOneInSight) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    const Vec2 body{100, 100};
    const Vec2 destination{380, 90};  // out of sight: the path is followed
    struct Case {
        const char* what;
        std::vector<Vec2> path;
        size_t index;
        bool at_end;
    };
    const Case cases[] = {
        {"10 px away, next one out of sight", {body + Vec2(10, 0), {380, 100}}, 0, false},
        {"10 px away, next one in sight", {body + Vec2(10, 0), {100, 300}, {380, 100}}, 1, false},
        {"5 px away, next one out of sight", {body + Vec2(5, 0), {380, 100}}, 1, false},
        {"the last one is never passed", {body + Vec2(5, 0)}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavTestMover* mover = add_mover(zone("mur"), body - BODY);
        NavPathFollower follower;
        // The goal is given as the body point that next_point will work out itself, (380, 100). It
        // does not count as moved, and the adopted path stays in use even where it ends elsewhere.
        follower.adopt_path(c.path, destination + BODY);
        // At 10 px a waypoint is passed only if the next one is in sight, since turning early
        // could lead into the wall; at 5 px it is passed regardless. The second case stops at
        // index 1 because (100, 300) is still 200 px away.
        EXPECT_EQ(follower.next_point(mover, destination, DELTA), c.path[c.index] - BODY);
        EXPECT_EQ(follower.index(), c.index);
        EXPECT_EQ(follower.at_end, c.at_end);
        mover->delete_later();
    }
}

TEST_F(Follower, AClientSearchesTwoPathsPerPhysicsFrame) {
    ZoneNav* nav = client_in_walled_zone();
    ASSERT_TRUE(nav);
    std::vector<NavTestMover*> movers;
    std::vector<std::unique_ptr<NavPathFollower>> followers;
    for (int i = 0; i < 3; ++i) {
        movers.push_back(add_mover(zone("mur"), {100, 60.0 + 20 * i}, "Mover" + std::to_string(i)));
        followers.push_back(std::make_unique<NavPathFollower>());
    }
    // No step() separates these calls, so all three fall in one physics frame and draw on the same
    // budget of two searches.
    for (int i = 0; i < 3; ++i) followers[i]->next_point(movers[i], {380, 90}, DELTA);
    EXPECT_FALSE(followers[0]->path().empty());
    EXPECT_FALSE(followers[1]->path().empty());
    EXPECT_TRUE(followers[2]->path().empty()) << "the third one walks straight this frame";
    // A new physics frame renews the budget, and the follower left out simply asks again.
    step();
    followers[2]->next_point(movers[2], {380, 90}, DELTA);
    EXPECT_FALSE(followers[2]->path().empty());
}

TEST_F(Follower, TheServerAsksTheWorkerLineFirstThenPath) {
    ZoneNav* nav = server_with_walled_zone();
    ASSERT_TRUE(nav && nav->is_ready());
    // The suffixed path still leads to the navigation of "mur": the requests made below are waited
    // for on it.
    NavTestMover* mover = add_mover(zone("mur") + ":g2", {100, 90});
    NavPathFollower follower;
    const Vec2 destination{380, 90};

    // The first call only asks whether the line is free, and the mover heads straight for the
    // destination until the answer is in.
    EXPECT_EQ(follower.next_point(mover, destination, DELTA), destination);
    ASSERT_TRUE(follower.pending_line());
    EXPECT_FALSE(follower.pending_path());
    ASSERT_TRUE(wait_done(*nav, follower.pending_line()));
    step();

    // This call takes in the answer, a blocked line, and asks for a path. The walk stays straight
    // for as long as the path is being searched.
    EXPECT_EQ(follower.next_point(mover, destination, DELTA), destination);
    EXPECT_FALSE(follower.pending_line());
    ASSERT_TRUE(follower.pending_path());
    ASSERT_TRUE(wait_done(*nav, follower.pending_path()));
    step();

    const Vec2 waypoint = follower.next_point(mover, destination, DELTA);
    ASSERT_FALSE(follower.path().empty());
    EXPECT_EQ(waypoint, follower.path()[0] - BODY);
    // The mover has not moved since the request, as nothing here calls walk(), so a direct search
    // between the same body points must give the same path.
    EXPECT_EQ(follower.path(), nav->find_path(mover->position() + BODY, destination + BODY));
}

TEST_F(Follower, TheServerQueuesEightPathsPerPhysicsFrame) {
    ZoneNav* nav = server_with_walled_zone();
    ASSERT_TRUE(nav && nav->is_ready());
    std::vector<NavTestMover*> movers;
    std::vector<std::unique_ptr<NavPathFollower>> followers;
    for (int i = 0; i < 9; ++i) {
        movers.push_back(add_mover(zone("mur"), {40.0 + 15 * i, 90}, "Mover" + std::to_string(i)));
        followers.push_back(std::make_unique<NavPathFollower>());
        // Nine line requests go out in the same frame and all are accepted: the limit of eight
        // applies to paths only.
        followers.back()->next_point(movers.back(), {380, 90}, DELTA);
    }
    // A path is asked for only after the line has been found blocked, so every line must be
    // answered before the paths can compete for places.
    for (auto& follower : followers) ASSERT_TRUE(wait_done(*nav, follower->pending_line()));
    step();
    for (int i = 0; i < 9; ++i) followers[i]->next_point(movers[i], {380, 90}, DELTA);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(followers[i]->pending_path()) << i;
    EXPECT_FALSE(followers[8]->pending_path());
    step();
    // The ninth follower was delayed, not refused for good: its next call, in a new frame, gets a
    // place.
    followers[8]->next_point(movers[8], {380, 90}, DELTA);
    EXPECT_TRUE(followers[8]->pending_path());
}

TEST_F(Follower, AZoneChangeCancelsWhatWasAskedOfTheOldZone) {
    write_zone("mur", walled_square());
    write_zone("autre", walled_square());
    host("mur");
    host("autre");
    ZoneNav* old_nav = ZoneNav::build_zone_now(&tree, zone("mur"));
    ASSERT_TRUE(ZoneNav::build_zone_now(&tree, zone("autre")));
    NavTestMover* mover = add_mover(zone("mur"), {100, 90});
    NavPathFollower follower;
    follower.next_point(mover, {380, 90}, DELTA);
    // Kept by the test so that the request can still be examined after the follower has let go of
    // it.
    const auto asked = follower.pending_line();
    ASSERT_TRUE(asked);

    // Only the mover's zone path changes; the follower notices the difference on its next call,
    // without being told.
    mover->current_zone = zone("autre");
    follower.next_point(mover, {380, 90}, DELTA);
    EXPECT_TRUE(asked->is_cancelled());
    // This holds whether a new line request is pending or none at all.
    EXPECT_NE(follower.pending_line(), asked);
    // What it asks now goes to the new zone's navigation.
    ASSERT_TRUE(follower.pending_path());
    EXPECT_NE(ZoneNav::for_zone(&tree, zone("autre")), old_nav);

    // A reset forgets the path as well as the pending line.
    follower.reset();
    EXPECT_TRUE(follower.pending_line() == nullptr && follower.path().empty());
}

}  // namespace
}  // namespace velmora::nav_test
