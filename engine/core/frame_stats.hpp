#pragma once
// FrameStats: the whole-frame times of a main loop (transports polled, fixed steps, the
// frame) between two looks, for an operator's status export: how many frames, their mean,
// 99th percentile and longest. Optionally it warns in the log when a frame ran past a
// threshold, at most once per interval; the slow frames in between are counted into the
// next warning. Fed by MainLoop after every frame, read by whoever exports; main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::engine {

class FrameStats {
public:
    // Samples kept for the percentile between two looks (a look every 30 s at 40 fps is
    // 1,200); past it the mean and the longest stay exact and the percentile uses the first.
    static constexpr size_t MAX_SAMPLES = 1u << 16;

    struct Window {
        int frames = 0;
        double mean_ms = 0.0;
        double p99_ms = 0.0;
        double longest_ms = 0.0;
    };

    // Frames longer than `threshold_ms` log a warning, one per `interval_ms` at most; 0 or
    // less turns the warnings off (the default).
    void warn_slow_frames(double threshold_ms, int64_t interval_ms);
    void add(double frame_ms, int64_t now_msec);
    // The figures since the previous take (or the start), then a fresh window.
    Window take();
    // Warnings logged so far.
    int warnings() const { return _warnings; }

private:
    std::vector<float> _samples;
    int _frames = 0;
    double _total_ms = 0.0;
    double _longest_ms = 0.0;
    double _slow_threshold_ms = 0.0;
    int64_t _slow_interval_ms = 0;
    int64_t _last_warning_msec = 0;
    bool _warned = false;
    int _slow_unreported = 0;
    double _slow_longest_ms = 0.0;
    int _warnings = 0;
};

}  // namespace velmora::engine
