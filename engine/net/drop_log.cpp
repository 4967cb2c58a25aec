/*
 * Counts each refused message and writes the first ones of each window.
 */
#include "engine/net/drop_log.hpp"

#include "engine/core/log.hpp"

namespace velmora::engine {

void DropLog::drop(std::string_view line) {
    ++_total;
    const int64_t now = _clock.ticks_msec();
    if (_window_start < 0 || now - _window_start >= WINDOW_MSEC) {
        // No timer writes this summary: after 50 drops in one window, the next window's first drop
        // reports 30.
        if (_left_out > 0) log_warn(format_text("Réseau : %d autres messages refusés non détaillés.", _left_out));
        _window_start = now;
        _lines = 0;
        _left_out = 0;
    }
    if (_lines < LINES_PER_WINDOW) {
        ++_lines;
        log_warn(line);
    } else {
        ++_left_out;
    }
}

}  // namespace velmora::engine
