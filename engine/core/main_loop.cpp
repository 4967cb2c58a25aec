/*
 * Turns clock time into calls on the tree: step scales the time since the last frame, spends it in
 * fixed steps through an accumulator, runs one frame with the whole delta, then refreshes the
 * counters. run and run_frames both repeat step until should_stop is true, and only run waits
 * between frames. Time left below one fixed step stays in _accumulator for the next frame.
 */
#include "engine/core/main_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/browser_frame_driver.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/std_compat.hpp"

namespace velmora::engine {

MainLoop::MainLoop(NodeTree& tree, Clock& clock)
    : _tree(tree),
      _clock(clock),
      _threadless_cache(HAS_THREADS ? nullptr : &ResourceCache::shared()),
      _last_usec(clock.ticks_usec()),
      _fps_window_start(_last_usec) {}

bool MainLoop::should_stop() const {
    if (_tree.quit_requested()) return true;
    if (_stop_flag && _stop_flag->load()) return true;
    return _quit_after > 0 && _frames_run >= _quit_after;
}

void MainLoop::set_time_scale(double scale) {
    _time_scale = std::isfinite(scale) ? std::clamp(scale, MIN_TIME_SCALE, MAX_TIME_SCALE) : 1.0;
}

void MainLoop::step() {
    const int64_t start = _clock.ticks_usec();
    // A clock that stood still or went back gives 0, never a negative delta. At scale 2, 16000 µs
    // become 0.032 s of game time.
    const double delta = start > _last_usec ? static_cast<double>(start - _last_usec) / 1e6 * _time_scale : 0.0;
    _last_usec = start;
    if (_frame_start) _frame_start();

    const double fixed_delta = 1.0 / _fixed_rate;
    _accumulator += delta;
    int steps = 0;
    while (_accumulator >= fixed_delta && steps < _max_fixed_steps) {
        _tree.process_fixed(fixed_delta);
        _accumulator -= fixed_delta;
        ++steps;
    }
    // Drops whole steps but keeps the fraction. At 60 Hz with a cap of 8, a delta of 0.21 s is
    // worth 12.6 steps: 8 run, 4 are dropped and 0.6 of a step (0.01 s) stays.
    if (steps == _max_fixed_steps && _accumulator >= fixed_delta) _accumulator = std::fmod(_accumulator, fixed_delta);
    _last_fixed_steps = steps;
    const int64_t fixed_end = _clock.ticks_usec();
    _last_fixed_time = static_cast<double>(fixed_end - start) / 1e6;

    _tree.process_frame(delta);
    if (_threadless_cache) _threadless_cache->pump_background(_threadless_budget);
    const int64_t end = _clock.ticks_usec();
    _last_frame_time = static_cast<double>(end - fixed_end) / 1e6;
    _frame_stats.add(static_cast<double>(end - start) / 1e3, end / 1000);

    ++_frames_run;
    ++_fps_window_frames;
    if (end - _fps_window_start >= 1'000'000) {
        _fps = _fps_window_frames * 1e6 / static_cast<double>(end - _fps_window_start);
        _fps_window_start = end;
        _fps_window_frames = 0;
    }
}

int MainLoop::run_frames(int frames) {
    int ran = 0;
    while (ran < frames && !should_stop()) {
        step();
        ++ran;
    }
    return ran;
}

int MainLoop::run() {
    // Restarts the measurement, so time spent between construction and run does not reach the
    // first delta.
    _last_usec = _clock.ticks_usec();
    _fps_window_start = _last_usec;
#if defined(__EMSCRIPTEN__)
    // The page drives the frames; this call never returns.
    BrowserFrameDriver::run(
        [this] {
            if (should_stop()) return false;
            step();
            return true;
        },
        [this] { return _frame_cap; });
#endif
    int64_t next_start = _last_usec;
    while (!should_stop()) {
        step();
        if (_frame_cap <= 0 || should_stop()) continue;
        // The only wait of the program: until the next frame is due.
        const int64_t period = 1'000'000 / _frame_cap;
        // Advances from the planned start, not from now, so a slightly late frame shortens the
        // next wait and the average rate holds. At 40 fps the period is 25000 µs.
        next_start += period;
        const int64_t now = _clock.ticks_usec();
        if (next_start > now)
            std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                          std::chrono::microseconds(next_start - now));
        else if (now - next_start > period)
            next_start = now;  // far behind: do not race to catch up
    }
    return _tree.exit_code();
}

}  // namespace velmora::engine
