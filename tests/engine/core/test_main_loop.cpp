// The main loop paced by a ManualClock: frame deltas, fixed-step accumulation with its
// per-frame cap, the ways a run stops, and the frame figures it keeps for an exporter.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/frame_stats.hpp"
#include "engine/core/log.hpp"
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

// Frames whose work moves the clock: the figures since the last look, then a fresh window;
// frames past the threshold warn at most once per interval, the ones between counted in.
class FrameFiguresTest : public MainLoopTest {
protected:
    // Runs one frame whose work takes `ms` on the clock.
    void frame_of(int64_t ms) {
        pacer->set_msec(ms);
        loop.step();
    }
    struct VariablePacer : Node {
        explicit VariablePacer(ManualClock* c) : Node("Work"), clock(c) { set_update_enabled(true); }
        void set_msec(int64_t ms) { msec = ms; }
        void update(double) override { clock->advance_msec(msec); }
        ManualClock* clock;
        int64_t msec = 0;
    };
    VariablePacer* pacer = tree.root()->add_child(std::make_unique<VariablePacer>(&clock));
};

TEST_F(FrameFiguresTest, TheWindowHoldsMeanP99AndLongestSinceTheLastTake) {
    EXPECT_EQ(loop.frame_stats().take().frames, 0);
    // 199 frames of 4 ms and one of 30 ms: the 99th percentile is still a 4 ms frame.
    for (int i = 0; i < 199; ++i) frame_of(4);
    frame_of(30);
    const FrameStats::Window w = loop.frame_stats().take();
    EXPECT_EQ(w.frames, 200);
    EXPECT_NEAR(w.mean_ms, (199 * 4.0 + 30.0) / 200, 1e-9);
    EXPECT_NEAR(w.p99_ms, 4.0, 1e-6);
    EXPECT_NEAR(w.longest_ms, 30.0, 1e-9);

    // A new window: 97 of 2 ms and three of 12 ms put the percentile on the slow ones.
    for (int i = 0; i < 97; ++i) frame_of(2);
    for (int i = 0; i < 3; ++i) frame_of(12);
    const FrameStats::Window next = loop.frame_stats().take();
    EXPECT_EQ(next.frames, 100);
    EXPECT_NEAR(next.p99_ms, 12.0, 1e-6);
    EXPECT_NEAR(next.longest_ms, 12.0, 1e-9);
}

TEST_F(FrameFiguresTest, SlowFramesWarnOncePerIntervalWithTheOnesBetween) {
    LogCapture quiet_by_default;
    frame_of(40);
    EXPECT_EQ(quiet_by_default.count(LogLevel::Warning), 0) << "only the server asks for warnings";

    loop.frame_stats().warn_slow_frames(25.0, 60'000);
    LogCapture log;
    frame_of(25);  // at the threshold is no slow frame
    EXPECT_EQ(loop.frame_stats().warnings(), 0);
    frame_of(31);
    EXPECT_EQ(loop.frame_stats().warnings(), 1);
    EXPECT_TRUE(log.contains("Image lente : 31.0 ms")) << log.text();
    // Within the minute: counted, not told.
    frame_of(50);
    frame_of(26);
    for (int i = 0; i < 10; ++i) clock.advance_msec(6'000), frame_of(1);
    EXPECT_EQ(loop.frame_stats().warnings(), 1);
    // A minute on: the next slow frame tells all three since the last warning.
    frame_of(27);
    EXPECT_EQ(loop.frame_stats().warnings(), 2);
    EXPECT_TRUE(log.contains("3 image(s) lente(s) depuis le dernier avertissement, la plus longue 50.0 ms"))
        << log.text();
}
