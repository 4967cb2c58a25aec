/*
 * Runs a frame function from the browser's animation callback, dropping callbacks that come too
 * early for the frame cap.
 */
#include "engine/core/browser_frame_driver.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <memory>
#include <utility>
#endif

namespace velmora::engine {

bool BrowserFrameDriver::frame_due(double now_ms, double last_ms, int frame_cap) {
    if (frame_cap <= 0 || last_ms < 0.0) return true;
    const double period = 1000.0 / frame_cap;
    // At a cap of 30 the period is 33.3 ms and the threshold 25 ms: on a 60 Hz screen the callback
    // after 16.7 ms is skipped and the one after 33.3 ms runs.
    return now_ms - last_ms >= period * 0.75;
}

#if defined(__EMSCRIPTEN__)
namespace {
struct Driven {
    std::function<bool()> frame;
    std::function<int()> frame_cap;
    double last_ms = -1.0;
};

void browser_frame(void* user) {
    auto* driven = static_cast<Driven*>(user);
    const double now = emscripten_get_now();
    if (!BrowserFrameDriver::frame_due(now, driven->last_ms, driven->frame_cap())) return;
    driven->last_ms = now;
    if (!driven->frame()) emscripten_cancel_main_loop();
}
}  // namespace

void BrowserFrameDriver::run(std::function<bool()> frame, std::function<int()> frame_cap) {
    // Lives as long as the page: the browser keeps calling it.
    auto* driven = new Driven{std::move(frame), std::move(frame_cap), -1.0};
    // The last argument makes Emscripten abandon the caller's stack here, so the state must live
    // on the heap.
    emscripten_set_main_loop_arg(browser_frame, driven, 0, 1);
    __builtin_unreachable();
}
#endif

}  // namespace velmora::engine
