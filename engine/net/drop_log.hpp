#pragma once
// The warning lines for refused network input, rate-limited so that a peer flooding bad
// frames cannot flood the log: at most LINES_PER_WINDOW lines per window, then one line
// counting what was left out. Owned by each MultiplayerSession; times from its Clock.
#include <cstdint>
#include <string_view>

#include "engine/core/clock.hpp"

namespace velmora::engine {

class DropLog {
public:
    static constexpr int LINES_PER_WINDOW = 20;
    static constexpr int64_t WINDOW_MSEC = 10'000;

    explicit DropLog(const Clock& clock) : _clock(clock) {}

    void drop(std::string_view line);
    // Every drop since the start, written out or not.
    uint64_t total() const { return _total; }

private:
    const Clock& _clock;
    int64_t _window_start = -1;
    int _lines = 0;
    int _left_out = 0;
    uint64_t _total = 0;
};

}  // namespace velmora::engine
