// The main loop paced by a ManualClock: frame deltas, fixed-step accumulation with its
// per-frame cap, and the ways a run stops.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"

using namespace velmora::engine;

namespace {

// Counts callbacks and can move the clock forward from inside the frame, as real time would.
class Pacer : public Node {
public:
    Pacer(ManualClock* clock, int64_t msec_per_frame) : Node("Pacer"), _clock(clock), _msec(msec_per_frame) {
        set_update_enabled(true);
        set_fixed_update_enabled(true);
    }
    std::vector<double> deltas;
    int fixed_steps = 0;
    double fixed_delta = 0.0;
    int quit_at_frame = -1;

protected:
    void update(double delta) override {
        deltas.push_back(delta);
        _clock->advance_msec(_msec);
        if (static_cast<int>(deltas.size()) == quit_at_frame) tree()->request_quit(4);
    }
    void fixed_update(double delta) override {
        ++fixed_steps;
        fixed_delta = delta;
    }

private:
    ManualClock* _clock;
    int64_t _msec;
};

class MainLoopTest : public ::testing::Test {
protected:
    ManualClock clock;
    NodeTree tree{clock};
    MainLoop loop{tree, clock};
};

TEST_F(MainLoopTest, FixedStepsFollowTheAccumulatedTime) {
    Pacer* p = tree.root()->add_child(std::make_unique<Pacer>(&clock, 0));
    // 7 ms per frame against 60 Hz steps of 16.67 ms: steps due after 7k ms of time.
    const int expected[] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4};
    for (int k = 0; k < 10; ++k) {
        clock.advance_msec(7);
        loop.step();
        EXPECT_EQ(p->fixed_steps, expected[k]) << "after " << 7 * (k + 1) << " ms";
    }
    EXPECT_DOUBLE_EQ(p->fixed_delta, 1.0 / 60);
    EXPECT_NEAR(p->deltas.back(), 0.007, 1e-12);
}

TEST_F(MainLoopTest, SlowFrameRunsAtMostTheStepCapAndDropsTheBacklog) {
    Pacer* p = tree.root()->add_child(std::make_unique<Pacer>(&clock, 0));
    loop.set_max_fixed_steps(8);
    clock.advance_msec(1005);
    loop.step();
    EXPECT_EQ(p->fixed_steps, 8);
    EXPECT_EQ(loop.last_fixed_steps(), 8);
    clock.advance_msec(10);
    loop.step();
    EXPECT_EQ(p->fixed_steps, 8) << "the backlog beyond the cap is not replayed";
}

TEST_F(MainLoopTest, QuitAfterStopsBothRunModes) {
    Pacer* p = tree.root()->add_child(std::make_unique<Pacer>(&clock, 25));
    loop.set_quit_after(5);
    EXPECT_EQ(loop.run_frames(100), 5);
    EXPECT_EQ(tree.frame_count(), 5u);
    EXPECT_NEAR(p->deltas.back(), 0.025, 1e-12) << "deltas come from the clock";

    NodeTree tree2(clock);
    MainLoop loop2(tree2, clock);
    loop2.set_quit_after(3);
    EXPECT_EQ(loop2.run(), 0);
    EXPECT_EQ(tree2.frame_count(), 3u);
}

TEST_F(MainLoopTest, TreeQuitRequestEndsRunWithItsCode) {
    Pacer* p = tree.root()->add_child(std::make_unique<Pacer>(&clock, 25));
    p->quit_at_frame = 3;
    EXPECT_EQ(loop.run(), 4);
    EXPECT_EQ(tree.frame_count(), 3u);
}

TEST_F(MainLoopTest, StopFlagEndsTheLoop) {
    std::atomic<bool> stop{false};
    loop.set_stop_flag(&stop);
    EXPECT_EQ(loop.run_frames(2), 2);
    stop = true;
    EXPECT_EQ(loop.run_frames(10), 0);
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(tree.frame_count(), 2u);
}

TEST_F(MainLoopTest, FramesPerSecondFromClockTime) {
    tree.root()->add_child(std::make_unique<Pacer>(&clock, 25));
    EXPECT_EQ(loop.frames_per_second(), 0.0);
    loop.run_frames(41);
    EXPECT_NEAR(loop.frames_per_second(), 40.0, 1.0);
    EXPECT_GE(loop.last_frame_time(), 0.024);
    EXPECT_EQ(loop.frames_run(), 41);
}

}  // namespace
