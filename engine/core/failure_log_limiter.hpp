#pragma once
// FailureLogLimiter: lets one error line through per key (a file path) per window, so a
// write that keeps failing on a full disk and is retried every tick says so once a
// minute instead of flooding the log. Owned by each writer that retries (the accounts
// store, the save manager); safe to share between threads. Times are millisecond ticks; with no clock given
// the process's steady clock is used.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/clock.hpp"

namespace velmora::engine {

class FailureLogLimiter {
public:
    static constexpr int64_t WINDOW_MS = 60'000;

    explicit FailureLogLimiter(const Clock* clock = nullptr) : _clock(clock) {}
    void set_clock(const Clock* clock) { _clock = clock; }

    // True when a failure of `key` should be logged now (and counts it as logged).
    bool should_log(const std::string& key);
    // The key wrote fine: its next failure is logged at once.
    void succeeded(const std::string& key);

private:
    int64_t now() const;

    const Clock* _clock;
    std::mutex _mutex;
    std::map<std::string, int64_t> _last;
};

}  // namespace velmora::engine
