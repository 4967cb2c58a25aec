/*
 * Counts a period down by frame time and emits timeout when it runs out: start arms it, update
 * spends it, and stop also switches the update callback off.
 */
#include "engine/core/timer.hpp"

#include <cmath>

#include "engine/core/node_tree.hpp"

namespace velmora::engine {

namespace {
constexpr double MIN_WAIT = 0.001;
}

Timer::Timer(std::string name) : Node(std::move(name)) {}

void Timer::set_wait_time(double seconds) { _wait_time = seconds > MIN_WAIT ? seconds : MIN_WAIT; }

void Timer::start(double seconds) {
    if (seconds > 0.0) set_wait_time(seconds);
    _left = _wait_time;
    _running = true;
    _skip_frame = (tree() && tree()->in_frame()) ? tree()->frame_count() : UINT64_MAX;
    set_update_enabled(true);
}

void Timer::stop() {
    _running = false;
    _left = 0.0;
    set_update_enabled(false);
}

void Timer::on_ready() {
    if (_autostart && !_running) start();
}

void Timer::update(double delta) {
    if (!_running) return;
    if (tree()->frame_count() == _skip_frame) return;
    _left -= delta;
    if (_left > 0.0) return;
    // When repeating with a period of 0.5, a _left of -1.2 becomes -0.2 + 0.5 = 0.3; the two
    // further periods already missed are dropped.
    if (_one_shot) {
        stop();
    } else {
        // At most one timeout per frame; the overshoot is carried into the next period.
        _left = std::fmod(_left, _wait_time) + _wait_time;
        _skip_frame = UINT64_MAX;
    }
    // Emitted last, so a handler that calls start or stop has the final word.
    timeout.emit();
}

}  // namespace velmora::engine
