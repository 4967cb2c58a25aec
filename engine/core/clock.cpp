/*
 * Reads the standard clocks: ticks count from the SystemClock's construction and ignore changes to
 * the system date, whereas unix_time() follows them.
 */
#include "engine/core/clock.hpp"

#include <chrono>

namespace velmora::engine {

namespace {
int64_t steady_usec() {
    using namespace std::chrono;
    // The epoch of steady_clock is arbitrary, so only differences between readings mean anything.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SystemClock::SystemClock() : _start_usec(steady_usec()) {}

int64_t SystemClock::ticks_msec() const { return (steady_usec() - _start_usec) / 1000; }
int64_t SystemClock::ticks_usec() const { return steady_usec() - _start_usec; }

int64_t SystemClock::unix_time() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velmora::engine
