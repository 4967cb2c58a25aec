#pragma once
// The client's main loop: each frame it takes the window's events, runs the tree's
// fixed-rate steps and frame through the MainLoop, draws the tree into the window and
// presents it, then waits for the next frame when a frame cap is set (with vsync the
// presentation itself paces). Closing the window does not stop anything by itself: it
// emits `close_requested`, so the game can save first, and then (unless the game took
// over with set_quit_on_close(false)) asks the tree to quit. A resize refreshes the
// window's size and the platform's screen figures and emits `resized`. Every other event
// goes to the event handler (input), in arrival order, before the frame runs. Created by
// app on clients; tests drive it with run_frames, which never waits. Main thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/core/clock.hpp"
#include "engine/core/frame_stats.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/render/render_window.hpp"

union SDL_Event;

namespace velmora::engine {

class ClientWindowLoop {
public:
    using EventHandler = std::function<void(const SDL_Event&)>;

    ClientWindowLoop(NodeTree& tree, Clock& clock, RenderWindow& window);

    MainLoop& main_loop() { return _loop; }
    // Frames per second at most (0: no cap; vsync, when on, still paces).
    void set_frame_cap(int fps) { _frame_cap = fps > 0 ? fps : 0; }
    int frame_cap() const { return _frame_cap; }
    void set_clear_color(const Color& c) { _clear = c; }
    void set_quit_on_close(bool on) { _quit_on_close = on; }
    bool quit_on_close() const { return _quit_on_close; }
    void set_event_handler(EventHandler handler) { _handler = std::move(handler); }
    void set_stop_flag(const std::atomic<bool>* flag) { _loop.set_stop_flag(flag); }
    void set_quit_after(int frames) { _loop.set_quit_after(frames); }
    // Every `interval_msec` of wall time the log gets the frames per second since the last
    // report and the whole frames' (events, tree, drawing, presentation) mean, 99th
    // percentile and longest: the readout of a client measured under load. 0 or less: no
    // report (the default).
    void set_frame_report(int64_t interval_msec);
    int frame_reports() const { return _reports; }

    // Takes every pending event of the window (what step does first).
    void pump_events();
    // One frame: events, tree, drawing, presentation. Never waits (but for vsync).
    void step();
    // Until the tree quits, the stop flag is raised or --quit-after is reached; returns
    // the tree's exit code.
    int run();
    // Up to `frames` frames without waiting between them; how many ran.
    int run_frames(int frames);
    bool should_stop() const { return _loop.should_stop(); }

    // Saves the next drawn frame as PNG (after drawing, before presenting), then emits
    // screenshot_taken with the file and whether it was written (a failure is logged).
    void request_screenshot(std::filesystem::path file) { _screenshot = std::move(file); }
    Signal<const std::filesystem::path&, bool> screenshot_taken;

    // The user closed the window (once per close, even when SDL reports it twice).
    Signal<> close_requested;
    // The drawable area's new size in pixels.
    Signal<Vec2> resized;

private:
    void handle_close();
    void report_frames(int64_t now_usec);

    NodeTree& _tree;
    Clock& _clock;
    RenderWindow& _window;
    MainLoop _loop;
    EventHandler _handler;
    std::filesystem::path _screenshot;
    Color _clear{0, 0, 0, 1};
    int _frame_cap = 0;
    bool _quit_on_close = true;
    bool _close_seen = false;  // within one pump
    FrameStats _whole_frames;
    int64_t _report_interval_usec = 0;
    int64_t _report_start_usec = 0;
    int _reports = 0;
};

}  // namespace velmora::engine
