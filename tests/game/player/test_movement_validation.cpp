// The server's judgement of reported positions: the budget, walls and outline, the
// correction after a second of refusals, jump spots, arrivals and travel tickets.
#include <gtest/gtest.h>

#include <optional>

#include "game/player/movement_validation.hpp"

namespace velmora::game {
namespace {

using engine::Vec2;
using Verdict = MovementValidation::Verdict;

// Reports positions to a MovementValidation at times written by hand and checks each verdict. A
// report is measured from the reference, the last accepted, forced or reset position, against a
// distance budget that refills with time; jump spots and a zone arrival can let it through without
// the budget, but not past the outline. Refusals start a clock that leads to a correction. The
// same object keeps all this state, so within a test the order of the calls and their rising times
// matter.
constexpr double SPEED = 200.0;

// A zone whose outline is the square (0, 0)-(2000, 2000), with a wall along x = 1000 for
// y < 1000 and the spawn point given by the test.
struct Zone {
    std::optional<Vec2> spawn;
    MovementValidation::ZoneFacts facts() const {
        MovementValidation::ZoneFacts f;
        f.in_bounds = [](Vec2 p) {
            const double margin = MovementValidation::MOVE_BOUNDS_MARGIN;
            return p.x >= -margin && p.y >= -margin && p.x <= 2000 + margin && p.y <= 2000 + margin;
        };
        f.line_clear = [](Vec2 a, Vec2 b) {
            const bool crosses = (a.x < 1000) != (b.x < 1000);
            // Both ends must be below the wall's end, which is stricter than the true crossing:
            // (990, 900) to (1010, 1100) counts as blocked.
            return !crosses || (a.y >= 1000 && b.y >= 1000);
        };
        f.spawn_point = spawn;
        return f;
    }
};

class MovementJudge : public ::testing::Test {
protected:
    // The start is at y = 1500, where the wall does not reach, so a move across x = 1000 at that
    // height is not stopped by it.
    void SetUp() override { v.reset_reference({500, 1500}, 0); }
    Verdict at(Vec2 p, int64_t msec, double speed = SPEED) { return v.judge(p, msec, speed, zone.facts()); }
    MovementValidation v;
    Zone zone;
};

TEST_F(MovementJudge, TheBudgetAllowsABurstOf480AfterIdleAndRefillsAtMostTwoSecondsAtATime) {
    struct Case {
        const char* what;
        int64_t idle_msec;
        double distance;
        double speed;
        bool accepted;
    };
    const Case cases[] = {
        {"480 px after a long pause", 10000, 480, SPEED, true},
        {"481 px after a long pause", 10000, 481, SPEED, false},
        {"a spent budget refills for 2 s at most (2 x 1.2 x 200 = 480)", 5000, 480, SPEED, true},
        {"a standing avatar (speed 0) refills nothing", 5000, 10, 0.0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MovementValidation fresh;
        // A fresh object can spend 480 px at once, even when the speed is 0, so the full budget is
        // there from the start.
        fresh.reset_reference({500, 1500}, 0);
        // Spend the burst first so the refill alone decides the later cases.
        ASSERT_EQ(fresh.judge({500, 1500 - 480}, 1, k.speed, zone.facts()), Verdict::accepted);
        const Vec2 target{500 + k.distance, 1500 - 480};
        EXPECT_EQ(fresh.judge(target, 1 + k.idle_msec, k.speed, zone.facts()) == Verdict::accepted,
                  k.accepted && k.speed > 0);
    }
    // Without spending first: 480 accepted, and 481 after it is too far for an empty budget.
    EXPECT_EQ(at({980, 1500}, 10000), Verdict::accepted);
    // This is 481 px from the new reference, one more than the 480 that a pause of any length
    // gives back.
    EXPECT_EQ(at({980, 1500 - 481}, 20000), Verdict::refused);
}

TEST_F(MovementJudge, WalkingAtTheMaximumSpeedEveryFiftyMillisecondsNeverRunsOut) {
    Vec2 p{100, 1500};
    v.reset_reference(p, 0);
    for (int64_t t = 50; t <= 60000; t += 50) {
        // Each report moves 10 px while 50 ms refill 12 (1.2 x 200 x 0.05). The direction turns
        // every 5 s, which keeps x between 90 and 1090, inside the outline.
        p.x += SPEED * 0.05 * ((t / 5000) % 2 ? -1 : 1);
        ASSERT_EQ(at(p, t), Verdict::accepted) << "at " << t << " ms";
    }
}

TEST_F(MovementJudge, AMoveThroughAWallOrOutsideTheOutlineIsRefusedWhateverTheBudget) {
    v.reset_reference({990, 500}, 0);
    EXPECT_EQ(at({1010, 500}, 5000), Verdict::refused) << "20 px, but through the wall";
    EXPECT_EQ(at({990, 520}, 5000), Verdict::accepted) << "along it";
    v.allow_jump({0, 0}, 300, 10, false, 5000);
    v.allow_zone_arrival(5000, 8, std::nullopt, std::nullopt, std::nullopt);
    // This comes after the arrival, since an arrival without a spawn point leaves the reference
    // unset.
    v.reset_reference({10, 10}, 5000);
    EXPECT_EQ(at({-13, 10}, 5100), Verdict::refused) << "13 px outside, inside a spot and the grace";
    EXPECT_EQ(at({-11, 10}, 5200), Verdict::accepted);
}

TEST_F(MovementJudge, RefusalsMoveTheAvatarBackOnlyAfterASecondAndNotDuringAHold) {
    // 600 px away, more than the 480 a full budget holds, so no pause can make it acceptable.
    const Vec2 far{500 + 600, 1500};
    EXPECT_EQ(at(far, 100), Verdict::refused) << "the first refusal starts the clock";
    EXPECT_EQ(v.violation_since(), 100);
    EXPECT_EQ(at(far, 1099), Verdict::refused) << "999 ms later: still nothing";
    EXPECT_EQ(at(far, 1100), Verdict::refused_correct_to_reference) << "1000 ms later: back";
    // The verdict only asks for the correction; the caller carries it out with forced_position,
    // which also clears the run of refusals.
    v.forced_position(v.reference(), 1100);
    EXPECT_EQ(v.violation_since(), -1);

    v.grant_travel("data://Scenes/zone/plaine.tmj", 18, 2000);
    EXPECT_EQ(at(far, 2000), Verdict::refused);
    // 1500 ms after the refusal at 2000 a correction would be due, but the hold of 18 s lasts
    // until 20000.
    EXPECT_EQ(at(far, 3500), Verdict::refused) << "a hold delays the correction";
    EXPECT_EQ(at(far, 20000), Verdict::refused_correct_to_reference) << "and only delays it";
    // An accepted report in between starts the run of refusals again.
    v.forced_position({500, 1500}, 30000);
    EXPECT_EQ(at(far, 30000), Verdict::refused);
    EXPECT_EQ(at({510, 1500}, 30500), Verdict::accepted);
    EXPECT_EQ(at(far, 31000), Verdict::refused);
    // The accepted report at 30500 reset the clock, so this is 600 ms into a new run and not 1600
    // ms into the old one.
    EXPECT_EQ(at(far, 31600), Verdict::refused);
}

TEST_F(MovementJudge, JumpSpotsLetAnyInBoundsLandingThroughUntilTheyExpire) {
    v.allow_jump({1800, 1800}, 100, 3, true, 0);
    EXPECT_EQ(at({1850, 1800}, 1000), Verdict::accepted) << "1350 px away, in a spell spot";
    // A forced position keeps spell spots and drops the others.
    v.allow_jump({100, 100}, 100, 3, false, 1000);
    v.forced_position({1850, 1800}, 1000);
    ASSERT_EQ(v.jump_spots().size(), 1u);
    EXPECT_TRUE(v.jump_spots()[0].spell);
    EXPECT_EQ(at({100, 100}, 1100), Verdict::refused);
    v.forced_position({1850, 1800}, 1100);
    EXPECT_EQ(at({500, 1800}, 3001), Verdict::refused) << "after its time the spot is gone";
    // The spot was given 3 s at time 0; judging at 3001 removes it from the list.
    EXPECT_TRUE(v.jump_spots().empty());
}

TEST_F(MovementJudge, AnArrivalIsFreeNearTheSpawnTheRespawnAndTheExtraSpot) {
    zone.spawn = Vec2{1500, 1500};
    const Vec2 respawn{1800, 200};
    const Vec2 extra{200, 1800};
    for (Vec2 landing : {Vec2{1500, 1700}, respawn + Vec2{0, 250}, extra + Vec2{0, -250}}) {
        SCOPED_TRACE(::testing::Message() << landing.x << ", " << landing.y);
        MovementValidation fresh;
        fresh.reset_reference({100, 100}, 0);
        fresh.allow_zone_arrival(0, 8, zone.spawn, respawn, extra);
        // Far from the spawn point the grace alone would send the last two back there.
        EXPECT_EQ(fresh.judge(landing, 100, SPEED, zone.facts()), Verdict::accepted);
    }
}

TEST_F(MovementJudge, ArrivalsOutsideEverySpotGoBackToTheSpawnPointAndAZoneWithoutOneTakesTheFirstReport) {
    zone.spawn = Vec2{1500, 1500};
    v.reset_reference({100, 1900}, 0);
    v.allow_zone_arrival(0, 8, zone.spawn, std::nullopt, std::nullopt);
    EXPECT_EQ(at({1500, 1200}, 100), Verdict::refused_correct_to_spawn)
        << "300 px from the spawn point, beyond the budget and every spot";
    EXPECT_EQ(v.arrival_free_until(), 0) << "the grace ended with that report";

    zone.spawn.reset();
    v.reset_reference({100, 1900}, 1000);
    v.allow_zone_arrival(1000, 8, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(v.reference_set());
    EXPECT_EQ(at({3000, 3000}, 1100), Verdict::refused) << "an unset reference still needs the outline";
    EXPECT_EQ(at({1900, 100}, 1200), Verdict::accepted) << "anywhere inside it";
    // The refused report at 1100 did not set the reference; the first one inside the outline did.
    EXPECT_EQ(v.reference(), Vec2(1900, 100));
}

TEST_F(MovementJudge, AForcedZoneChangesAllowanceClosesAtItsFirstArrival) {
    zone.spawn = Vec2{1500, 1500};
    v.reset_reference({100, 1900}, 0);
    // The last argument makes the allowance end with the first accepted landing, however much of
    // its 120 s is left.
    v.allow_zone_arrival(0, 120, zone.spawn, std::nullopt, std::nullopt, true);
    EXPECT_EQ(at({1500, 1600}, 100), Verdict::accepted);
    EXPECT_TRUE(v.jump_spots().empty()) << "the one spot it landed in is spent";
    EXPECT_EQ(v.arrival_free_until(), 0);
    EXPECT_EQ(at({1500, 1000}, 200), Verdict::refused) << "no second free landing for 120 s";
}

TEST_F(MovementJudge, ATicketIsSpentOnceAndLivesTwoMinutesWhateverTheHold) {
    const std::string plaine = "data://Scenes/zone/plaine.tmj";
    v.grant_travel(plaine, 18, 1000);
    EXPECT_EQ(v.hold_until(), 19000);
    EXPECT_EQ(v.travel_tickets().at(plaine), 121000);
    EXPECT_FALSE(v.spend_ticket("data://Scenes/zone/olvaris.tmj", 2000));
    EXPECT_TRUE(v.spend_ticket(plaine, 2000));
    EXPECT_FALSE(v.spend_ticket(plaine, 2000)) << "used once";
    v.grant_travel(plaine, 18, 1000);
    // 121000 is 1000 + 120000, and a ticket is already dead at that very moment; the 18 s hold
    // plays no part.
    EXPECT_FALSE(v.spend_ticket(plaine, 121000)) << "expired";
}

}  // namespace
}  // namespace velmora::game
