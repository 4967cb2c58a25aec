#pragma once
// Paces a NodeTree: measures frame time on the Clock, runs the fixed-rate steps the elapsed
// time calls for (an accumulator with a cap on steps per frame), then one frame; waits for
// the next frame when a frame cap is set. Stops when the tree requests quit, when the
// stop flag (raised by app's SIGINT/SIGTERM handler) is set, or after --quit-after frames.
// Created by app on both roles (the dedicated server caps itself at 40 fps); tests step it
// with run_frames, which never sleeps. Also keeps the performance counters of the status file.
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/core/clock.hpp"
#include "engine/core/frame_stats.hpp"
#include "engine/core/node_tree.hpp"

namespace velmora::engine {

class ResourceCache;

class MainLoop {
public:
    static constexpr int DEFAULT_FIXED_RATE = 60;
    static constexpr int DEFAULT_MAX_FIXED_STEPS = 8;
    // Half a 60 Hz frame: a zone still arrives within a few seconds, and the loading
    // screen keeps drawing.
    static constexpr double THREADLESS_LOAD_BUDGET_SEC = 0.008;

    MainLoop(NodeTree& tree, Clock& clock);

    // Frames per second at most; 0 = as fast as possible.
    void set_frame_cap(int fps) { _frame_cap = fps > 0 ? fps : 0; }
    int frame_cap() const { return _frame_cap; }
    // Game time per wall time (1: real time). Developer scenes run their rules faster; the
    // fixed steps still last 1/fixed_rate of game time each.
    static constexpr double MIN_TIME_SCALE = 0.01;
    static constexpr double MAX_TIME_SCALE = 16.0;
    void set_time_scale(double scale);
    double time_scale() const { return _time_scale; }
    // Fixed-rate steps per second (at least 1).
    void set_fixed_rate(int hz) { _fixed_rate = hz > 0 ? hz : 1; }
    int fixed_rate() const { return _fixed_rate; }
    // A slow frame runs at most this many fixed steps; the backlog beyond is dropped so a
    // stall cannot snowball.
    void set_max_fixed_steps(int steps) { _max_fixed_steps = steps > 0 ? steps : 1; }
    // Stop after this many frames; 0 or less = no limit.
    void set_quit_after(int frames) { _quit_after = frames > 0 ? frames : 0; }
    void set_stop_flag(const std::atomic<bool>* flag) { _stop_flag = flag; }
    // Runs at the start of every frame, before the fixed steps: where transports are polled,
    // so the frame sees everything that arrived since the last one.
    void set_frame_start(std::function<void()> fn) { _frame_start = std::move(fn); }
    // Where a build without threads loads in the background: after each frame, the cache
    // loads what was asked of it for up to `budget_sec` (at least one resource). The shared
    // cache on such builds, none elsewhere (its workers load on their own).
    void set_threadless_cache(ResourceCache* cache, double budget_sec = THREADLESS_LOAD_BUDGET_SEC) {
        _threadless_cache = cache;
        _threadless_budget = budget_sec;
    }

    // Runs until told to stop, sleeping until each frame's start when capped. Returns the
    // tree's exit code.
    int run();
    // Runs up to `frames` frames back to back, never sleeping; returns how many ran. Tests
    // advance their ManualClock in between (or from a node's update).
    int run_frames(int frames);
    // One frame with the time elapsed on the Clock since the previous one.
    void step();
    bool should_stop() const;

    // Performance counters, in seconds of wall time measured on the Clock.
    double last_frame_time() const { return _last_frame_time; }
    double last_fixed_time() const { return _last_fixed_time; }
    // Frames per second over the last whole second (0 before one has passed).
    double frames_per_second() const { return _fps; }
    int frames_run() const { return _frames_run; }
    int last_fixed_steps() const { return _last_fixed_steps; }
    // Every whole frame (its start hook, fixed steps and frame) since the exporter's last look.
    FrameStats& frame_stats() { return _frame_stats; }

private:
    NodeTree& _tree;
    Clock& _clock;
    const std::atomic<bool>* _stop_flag = nullptr;
    std::function<void()> _frame_start;
    ResourceCache* _threadless_cache = nullptr;
    double _threadless_budget = THREADLESS_LOAD_BUDGET_SEC;
    double _time_scale = 1.0;
    int _frame_cap = 0;
    int _fixed_rate = DEFAULT_FIXED_RATE;
    int _max_fixed_steps = DEFAULT_MAX_FIXED_STEPS;
    int _quit_after = 0;
    int _frames_run = 0;
    int _last_fixed_steps = 0;
    int64_t _last_usec;
    double _accumulator = 0.0;
    double _last_frame_time = 0.0;
    double _last_fixed_time = 0.0;
    double _fps = 0.0;
    int64_t _fps_window_start;
    int _fps_window_frames = 0;
    FrameStats _frame_stats;
};

}  // namespace velmora::engine
