/*
 * Remembers, per key, when a failure was last let through, and succeeded forgets the key so that
 * its next failure counts as new.
 */
#include "engine/core/failure_log_limiter.hpp"

#include <chrono>

namespace velmora::engine {

int64_t FailureLogLimiter::now() const {
    if (_clock) return _clock->ticks_msec();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FailureLogLimiter::should_log(const std::string& key) {
    const int64_t t = now();
    std::lock_guard lock(_mutex);
    auto [it, fresh] = _last.try_emplace(key, t);
    if (fresh) return true;
    // Refusals leave the stored time alone: after a line at 1,000 ms, 60,999 is refused and 61,000
    // passes.
    if (t - it->second < WINDOW_MS) return false;
    it->second = t;
    return true;
}

}  // namespace velmora::engine

namespace velmora::engine {

void FailureLogLimiter::succeeded(const std::string& key) {
    std::lock_guard lock(_mutex);
    _last.erase(key);
}

}  // namespace velmora::engine
