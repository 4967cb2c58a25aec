#pragma once
// LapTimer: wall-clock milliseconds between successive laps, for the start-up lines an
// operator reads ("... en %d ms."). Wall time on purpose: start-up runs before the game
// clock matters, and tests never assert on these figures.
#include <chrono>

namespace velmora::engine {

class LapTimer {
public:
    // Milliseconds since the previous lap (or since construction); starts the next lap.
    int lap_ms() {
        const auto now = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - _start).count();
        _start = now;
        return static_cast<int>(ms);
    }

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

}  // namespace velmora::engine
