/*
 * Builds the client's frame out of one function, step, which run and run_frames repeat until the
 * inner loop says to stop. Inside a step, events come first, then the tree, then drawing, an
 * optional screenshot and presentation. Closing goes through handle_close, which only asks the
 * tree to quit; the stop checks notice it later. Timing figures gather across steps and are logged
 * once the report interval has passed.
 */
#include "engine/render/client_window_loop.hpp"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/core/browser_frame_driver.hpp"
#include "engine/core/log.hpp"

namespace velmora::engine {

ClientWindowLoop::ClientWindowLoop(NodeTree& tree, Clock& clock, RenderWindow& window)
    : _tree(tree), _clock(clock), _window(window), _loop(tree, clock) {}

void ClientWindowLoop::handle_close() {
    // SDL can report one close as both a window event and SDL_QUIT; the flag, cleared at the start
    // of each pump, lets only the first through.
    if (_close_seen) return;
    _close_seen = true;
    close_requested.emit();
    // Read after the signal, so a listener that calls set_quit_on_close(false) still keeps the
    // tree running.
    if (_quit_on_close) _tree.request_quit();
}

void ClientWindowLoop::pump_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    _close_seen = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            handle_close();
            continue;
        }
        if (event.type == SDL_APP_WILLENTERBACKGROUND || event.type == SDL_APP_DIDENTERFOREGROUND)
            _tree.application_paused.emit(event.type == SDL_APP_WILLENTERBACKGROUND);
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == _window.window_id()) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                _tree.focus_changed.emit(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                handle_close();
                continue;
            }
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
                if (_window.refresh_size()) resized.emit(_window.size());
            }
        }
        // Quit and close events never get here because of the continue above; focus, resize and
        // background events do, after their signals.
        if (_handler) _handler(event);
    }
}

void ClientWindowLoop::set_frame_report(int64_t interval_msec) {
    _report_interval_usec = interval_msec > 0 ? interval_msec * 1000 : 0;
    _report_start_usec = _clock.ticks_usec();
    _whole_frames.take();
}

void ClientWindowLoop::report_frames(int64_t now_usec) {
    if (_report_interval_usec <= 0 || now_usec - _report_start_usec < _report_interval_usec) return;
    const FrameStats::Window w = _whole_frames.take();
    // Divides by the time really elapsed, since a report waits for a frame to end: 300 frames in
    // 5.02 s give 59.8 i/s, not 60.
    const double seconds = static_cast<double>(now_usec - _report_start_usec) / 1e6;
    _report_start_usec = now_usec;
    ++_reports;
    log_info(
        format_text("Images : %.1f i/s (%d en %.1f s), image entière moyenne %.2f ms, p99 %.2f ms, "
                    "la plus longue %.2f ms.",
                    w.frames / seconds, w.frames, seconds, w.mean_ms, w.p99_ms, w.longest_ms));
}

void ClientWindowLoop::step() {
    const int64_t start = _clock.ticks_usec();
    pump_events();
    if (_loop.should_stop()) return;
    _loop.step();
    // A tree that quits during its step is not drawn, and a requested screenshot stays pending.
    if (_tree.quit_requested()) return;
    _window.render(_tree.root(), _clear);
    if (!_screenshot.empty()) {
        // The request is emptied before the signal goes out, so a listener may ask for another
        // screenshot, taken on the next drawn frame.
        const std::filesystem::path file = std::move(_screenshot);
        _screenshot.clear();
        std::string error;
        const bool ok = _window.save_screenshot(file, &error);
        if (!ok) log_error("Capture d'écran impossible : " + error);
        screenshot_taken.emit(file, ok);
    }
    _window.present();
    if (_report_interval_usec <= 0) return;
    const int64_t end = _clock.ticks_usec();
    _whole_frames.add(static_cast<double>(end - start) / 1e3, end / 1000);
    report_frames(end);
}

int ClientWindowLoop::run_frames(int frames) {
    int ran = 0;
    while (ran < frames && !_loop.should_stop()) {
        step();
        ++ran;
    }
    return ran;
}

int ClientWindowLoop::run() {
#if defined(__EMSCRIPTEN__)
    // The page drives the frames (and paces them to the cap); this call never returns.
    BrowserFrameDriver::run(
        [this] {
            if (_loop.should_stop()) return false;
            step();
            return true;
        },
        [this] { return _frame_cap; });
#endif
    int64_t next_start = _clock.ticks_usec();
    while (!_loop.should_stop()) {
        step();
        if (_frame_cap <= 0 || _loop.should_stop()) continue;
        // The client's one wait: until the next frame is due.
        const int64_t period = 1'000'000 / _frame_cap;
        // Deadlines advance by whole periods, so a small delay is made up by a shorter sleep. At a
        // cap of 60 the period is 16666 µs: 10000 µs late keeps the schedule, 20000 µs late
        // restarts it from now.
        next_start += period;
        const int64_t now = _clock.ticks_usec();
        if (next_start > now)
            std::this_thread::sleep_for(std::chrono::microseconds(next_start - now));
        else if (now - next_start > period)
            next_start = now;  // far behind: do not race to catch up
    }
    return _tree.exit_code();
}

}  // namespace velmora::engine
