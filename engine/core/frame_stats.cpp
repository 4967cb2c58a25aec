/*
 * Accumulates frame times in add and turns them into one window of figures in take, which then
 * starts the next window. The slow-frame warnings run beside this with their own counters, which
 * take leaves alone, so a warning can cover frames from an earlier window.
 */
#include "engine/core/frame_stats.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace velmora::engine {

void FrameStats::warn_slow_frames(double threshold_ms, int64_t interval_ms) {
    _slow_threshold_ms = threshold_ms > 0.0 ? threshold_ms : 0.0;
    _slow_interval_ms = std::max<int64_t>(0, interval_ms);
}

void FrameStats::add(double frame_ms, int64_t now_msec) {
    // An unusable time counts as a frame of 0 ms, which keeps the sums finite.
    if (!std::isfinite(frame_ms) || frame_ms < 0.0) frame_ms = 0.0;
    ++_frames;
    _total_ms += frame_ms;
    _longest_ms = std::max(_longest_ms, frame_ms);
    if (_samples.size() < MAX_SAMPLES) _samples.push_back(static_cast<float>(frame_ms));

    if (_slow_threshold_ms <= 0.0 || frame_ms <= _slow_threshold_ms) return;
    ++_slow_unreported;
    _slow_longest_ms = std::max(_slow_longest_ms, frame_ms);
    // A stalled machine would otherwise fill the log with one line per frame.
    if (_warned && now_msec - _last_warning_msec < _slow_interval_ms) return;
    log_warn(
        format_text("Image lente : %.1f ms, au-delà de %.0f ms (%d image(s) lente(s) depuis le dernier "
                    "avertissement, la plus longue %.1f ms).",
                    frame_ms, _slow_threshold_ms, _slow_unreported, _slow_longest_ms));
    _warned = true;
    _last_warning_msec = now_msec;
    // With a 1,000 ms interval, slow frames at 0, 400 and 1,000 warn at 0 and 1,000, the second
    // warning counting two.
    _slow_unreported = 0;
    _slow_longest_ms = 0.0;
    ++_warnings;
}

FrameStats::Window FrameStats::take() {
    Window w;
    w.frames = _frames;
    if (_frames > 0) {
        w.mean_ms = _total_ms / _frames;
        w.longest_ms = _longest_ms;
        // The sample below which 99 % of the frames fall.
        const size_t at = std::min(_samples.size() - 1, static_cast<size_t>(std::ceil(_samples.size() * 0.99)) - 1);
        // For 150 samples the index is ceil(148.5) - 1 = 148, the second longest; the reordering
        // does no harm as the samples are cleared below.
        std::nth_element(_samples.begin(), _samples.begin() + static_cast<std::ptrdiff_t>(at), _samples.end());
        w.p99_ms = _samples[at];
    }
    _samples.clear();
    _frames = 0;
    _total_ms = 0.0;
    _longest_ms = 0.0;
    return w;
}

}  // namespace velmora::engine
