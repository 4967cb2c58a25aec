// Timer nodes, tree timers and tweens driven frame by frame with fixed deltas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"

using namespace velmora::engine;

namespace {

// Tests advance time only through the delta passed to process_frame. The default 0.25 is exact in
// binary, so sums such as 3 * 0.25 carry no rounding error and can be compared with
// EXPECT_DOUBLE_EQ.
class TimerTweenTest : public ::testing::Test {
protected:
    // Declared before the tree because members are built in this order and destroyed in reverse,
    // so the clock exists for the tree's whole life.
    ManualClock clock;
    NodeTree tree{clock};

    void frames(int n, double delta = 0.25) {
        for (int i = 0; i < n; ++i) tree.process_frame(delta);
    }
    // The parent takes ownership, and the returned pointer is only a handle. The counter is
    // captured as a raw pointer, so no frame may run the timer once the caller's variable is gone.
    Timer* add_timer(Node* parent, double wait, bool one_shot, int* fired) {
        auto t = std::make_unique<Timer>();
        t->set_wait_time(wait);
        t->set_one_shot(one_shot);
        t->timeout.connect([fired] { ++*fired; });
        return parent->add_child(std::move(t));
    }
};

TEST_F(TimerTweenTest, OneShotFiresOnceAtItsTime) {
    int fired = 0;
    Timer* t = add_timer(tree.root(), 1.0, true, &fired);
    EXPECT_TRUE(t->is_stopped());
    t->start();
    // Three frames use up 0.75 of the 1.0 s and leave 0.25. The fourth reaches zero exactly and
    // fires.
    frames(3);
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(t->time_left(), 0.25);
    frames(1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t->is_stopped());
    // Two more seconds are two further wait times, enough to expose a one-shot timer that had
    // started again.
    frames(8);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t->is_update_enabled()) << "a stopped timer costs nothing per frame";
}

TEST_F(TimerTweenTest, RepeatingTimerCarriesTheOvershoot) {
    int fired = 0;
    Timer* t = add_timer(tree.root(), 0.5, false, &fired);
    t->start();
    frames(10);  // 2.5 s
    EXPECT_EQ(fired, 5);
    EXPECT_FALSE(t->is_stopped());
    frames(1, 0.6);  // 0.6 s: fires once, 0.4 s of the next period left
    // The fifth firing left a full 0.5 s to go. A frame of 0.6 overshoots by 0.1, which is taken
    // off the next period: 0.5 - 0.1 = 0.4.
    EXPECT_EQ(fired, 6);
    EXPECT_NEAR(t->time_left(), 0.4, 1e-9);
    // Starting with an argument replaces the wait time and discards the 0.4 s still to run, so
    // seven frames (1.75 s) stay silent and the eighth fires at 2.0 s.
    t->start(2.0);
    EXPECT_DOUBLE_EQ(t->wait_time(), 2.0);
    frames(7);
    EXPECT_EQ(fired, 6);
    frames(1);
    EXPECT_EQ(fired, 7);
}

TEST_F(TimerTweenTest, ProcessingOffPausesTimersAndOnResumesThem) {
    Node* zone = tree.root()->add_child(std::make_unique<Node>("Zone"));
    int fired = 0;
    // The timer hangs below the zone, so switching off the parent shows that pausing is inherited.
    Timer* t = add_timer(zone, 1.0, true, &fired);
    t->start();
    frames(2);
    zone->set_processing(false);
    // Five seconds pass with the zone off, yet the 0.5 s left after the first two frames must not
    // shrink. Two more frames are then needed to fire.
    frames(20);
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(t->time_left(), 0.5);
    zone->set_processing(true);
    frames(1);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTweenTest, AutostartAndStartDuringAFrame) {
    int fired = 0;
    auto t = std::make_unique<Timer>();
    t->set_autostart(true);
    t->set_wait_time(0.5);
    t->timeout.connect([&] { ++fired; });
    // Autostart takes effect on joining the tree, so it has to be set before this call. No start()
    // follows.
    Timer* timer = tree.root()->add_child(std::move(t));
    EXPECT_FALSE(timer->is_stopped());

    // A timer restarted from a callback in the middle of a frame counts from the next one.
    int restarted = 0;
    // The counter limits the restart to the first firing. The second firing only raises it.
    timer->timeout.connect([&] {
        if (restarted++ == 0) timer->start(0.25);
    });
    // If the restarted timer were also charged the 0.25 s of the frame in progress, it would fire
    // again at once and the count would be 2 here.
    frames(2);  // fires at 0.5 and restarts for 0.25
    EXPECT_EQ(fired, 1);
    frames(1);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerTweenTest, TreeTimerIgnoresProcessingAndIsDroppedAfterFiring) {
    tree.root()->set_processing(false);
    int fired = 0;
    // No handle is kept, so the tree itself has to hold the timer until it fires. The count going
    // from 1 to 0 shows that it does, and then lets go.
    tree.create_timer(0.5)->timeout.connect([&] { ++fired; });
    EXPECT_EQ(tree.tree_timer_count(), 1u);
    frames(1);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
    frames(4);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tree.tree_timer_count(), 0u);
}

TEST_F(TimerTweenTest, CurvesAtChosenTimes) {
    struct Case {
        Curve curve;
        double at_quarter, at_half, at_three_quarters;
    };
    // The values are 10 times the eased progress. At a quarter, ease_in gives 0.25² = 0.0625,
    // ease_out gives 1 - 0.75² = 0.4375, and ease_in_out gives 2 * 0.25² = 0.125.
    const Case cases[] = {
        {Curve::linear, 2.5, 5.0, 7.5},
        {Curve::ease_in, 0.625, 2.5, 5.625},
        {Curve::ease_out, 4.375, 7.5, 9.375},
        {Curve::ease_in_out, 1.25, 5.0, 8.75},
    };
    for (const auto& c : cases) {
        Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
        // Starts outside the 0 to 10 range, so a setter that was not called cannot pass for a
        // right value.
        double value = -1.0;
        auto tw = tree.create_tween(owner);
        tw->animate([&](double v) { value = v; }, 0.0, 10.0, 1.0, c.curve);
        frames(1);
        EXPECT_NEAR(value, c.at_quarter, 1e-9);
        frames(1);
        EXPECT_NEAR(value, c.at_half, 1e-9);
        frames(1);
        EXPECT_NEAR(value, c.at_three_quarters, 1e-9);
        frames(1);
        // Compared exactly, unlike the steps before: the last call must deliver the end value
        // itself.
        EXPECT_DOUBLE_EQ(value, 10.0);
        EXPECT_TRUE(tw->is_finished());
        // Deletion is deferred, so one more frame is run to let the owner go before the next curve
        // is tried.
        owner->delete_later();
        frames(1);
    }
}

TEST_F(TimerTweenTest, SequenceWithDelayAlongsideAndCallback) {
    Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
    Vec2 pos;
    Color tint;
    double alpha = 0.0;
    std::vector<std::string> events;
    auto tw = tree.create_tween(owner);
    // The move and the colour share one stage, which lasts as long as its longer part, 1.0 s. The
    // delay runs to 1.5 s, the callback takes no time, and the fade ends at 2.0 s, eight frames in
    // all.
    tw->animate_vec2([&](Vec2 v) { pos = v; }, {0, 0}, {100, 0}, 0.5)
        .alongside()
        .animate_color([&](Color c) { tint = c; }, Color(1, 1, 1), Color(0, 0, 0), 1.0)
        .delay(0.5)
        .call([&] { events.push_back("called"); })
        .animate([&](double v) { alpha = v; }, 1.0, 0.0, 0.5);
    tw->finished.connect([&] { events.push_back("finished"); });

    frames(1);
    EXPECT_TRUE(pos.is_near({50, 0}));
    EXPECT_TRUE(tint.is_near(Color(0.75, 0.75, 0.75)));
    frames(2);  // 0.75 s: the move is over, the colour still running
    EXPECT_TRUE(pos.is_near({100, 0}));
    EXPECT_TRUE(tint.is_near(Color(0.25, 0.25, 0.25)));
    frames(1);  // 1.0 s: second stage done, delay starts
    frames(2);  // 1.5 s: delay over, callback, fade starts from 0
    EXPECT_EQ(events, (std::vector<std::string>{"called"}));
    // The variable began at 0, so 1.0 proves that the fade applied its start value in the frame
    // that reached it, with no time left to advance.
    EXPECT_DOUBLE_EQ(alpha, 1.0);
    frames(1);
    EXPECT_DOUBLE_EQ(alpha, 0.5);
    frames(1);
    EXPECT_DOUBLE_EQ(alpha, 0.0);
    EXPECT_EQ(events, (std::vector<std::string>{"called", "finished"}));
    EXPECT_EQ(tree.tween_count(), 0u);
}

TEST_F(TimerTweenTest, LeftoverTimeFlowsIntoTheNextStep) {
    Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
    double a = 0, b = 0;
    auto tw = tree.create_tween(owner);
    tw->animate([&](double v) { a = v; }, 0, 1, 0.5).animate([&](double v) { b = v; }, 0, 1, 1.0);
    // The first step uses 0.5 of the 0.75 s, and the remaining 0.25 goes to the second within the
    // same frame.
    frames(1, 0.75);
    EXPECT_DOUBLE_EQ(a, 1.0);
    EXPECT_DOUBLE_EQ(b, 0.25);
}

TEST_F(TimerTweenTest, TweenPausesWithItsOwnerAndDiesWithIt) {
    Node* zone = tree.root()->add_child(std::make_unique<Node>("Zone"));
    Node* owner = zone->add_child(std::make_unique<Node>("Owner"));
    double value = 0.0;
    int finished = 0;
    auto tw = tree.create_tween(owner);
    tw->animate([&](double v) { value = v; }, 0.0, 1.0, 1.0);
    tw->finished.connect([&] { ++finished; });
    frames(1);
    zone->set_processing(false);
    // Long enough to complete the tween had it kept running.
    frames(10);
    EXPECT_DOUBLE_EQ(value, 0.25);
    zone->set_processing(true);
    frames(1);
    EXPECT_DOUBLE_EQ(value, 0.5);

    owner->delete_later();
    frames(1);  // the owner goes at the end of this frame
    // Sampled after the frame that frees the owner, so the check does not depend on whether the
    // tween still moved in that frame.
    double at_free = value;
    frames(4);
    EXPECT_DOUBLE_EQ(value, at_free);
    EXPECT_FALSE(tw->is_running());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(tree.tween_count(), 0u);
}

TEST_F(TimerTweenTest, KillStopsWithoutFinished) {
    Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
    int finished = 0;
    double value = 0;
    auto tw = tree.create_tween(owner);
    // The tween is killed from inside its own callback, so it must cope with being ended while it
    // is being stepped.
    tw->animate([&](double v) { value = v; }, 0, 1, 1.0).call([&] { tw->kill(); }).delay(1.0);
    tw->finished.connect([&] { ++finished; });
    frames(5);
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_FALSE(tw->is_running());
    EXPECT_EQ(finished, 0);
}

TEST_F(TimerTweenTest, CallbackFreeingTheOwnerEndsTheTween) {
    Node* owner = tree.root()->add_child(std::make_unique<Node>("Owner"));
    int later = 0;
    auto tw = tree.create_tween(owner);
    // Dropping the returned pointer frees the owner at once, not at the end of the frame. The
    // second callback needs no time either, so the owner has to be checked again between the two.
    tw->call([&] { tree.root()->remove_child(owner).reset(); }).call([&] { ++later; });
    frames(2);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(tw->is_running());
}

}  // namespace
