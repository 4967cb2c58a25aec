#pragma once
// Hands a frame function to the browser: the page calls it once per animation frame
// (emscripten_set_main_loop), since a page may never block in a loop of its own. With a
// frame cap, browser frames that come early are skipped, so a 60 Hz screen runs a 30 fps
// cap at every other frame. The frame function returns false to stop; the browser then
// calls it no more. Used by MainLoop::run and ClientWindowLoop::run in the browser build
// (where run never returns to its caller); main thread. Elsewhere run() is not available.
#include <functional>

namespace velmora::engine {

class BrowserFrameDriver {
public:
    // True when the frame due at `now_ms` should run, given the last one that ran and the
    // cap (0: every browser frame). A frame a little early (a quarter of the period) runs:
    // browser frames jitter around their vsync.
    static bool frame_due(double now_ms, double last_ms, int frame_cap);
#if defined(__EMSCRIPTEN__)
    // `frame_cap` is asked each browser frame: a cap set while running applies at once.
    [[noreturn]] static void run(std::function<bool()> frame, std::function<int()> frame_cap);
#endif
};

}  // namespace velmora::engine
