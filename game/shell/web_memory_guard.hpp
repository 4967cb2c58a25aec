#pragma once
// WebMemoryGuard: fits a browser build to light pages and keeps memory in sight. When the
// page asks for light mode (`window.vlModeLeger` truthy at start) it caps the frames at 30 a
// second; 5 s after start and then every 60 s it writes the page's heap and the video memory
// in use into the log, so a crash journal shows what the tab held. The settings store makes
// it its child in browser builds; anywhere else (no page) it frees itself as it enters the
// tree. The window's side (frame cap, video memory) comes from the program once the window
// is open. Client only, main thread.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"

namespace velmora::engine {
class BrowserBridge;
}

namespace velmora::game {

class WebMemoryGuard : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "WebMemoryGuard";
    static constexpr int LIGHT_MODE_FPS = 30;
    static constexpr double LOG_EVERY_SEC = 60.0;
    static constexpr double FIRST_LINE_SEC = 5.0;

    // What the guard asks of the window; either may be empty (no cap, no video figure).
    struct WindowSide {
        std::function<void(int fps)> set_frame_cap;
        std::function<double()> video_memory_bytes;
    };
    static void set_window_side(WindowSide side);

    explicit WebMemoryGuard(engine::BrowserBridge& page);

    // "iPhone", "iPad", "Android", "Mac", "Windows" or "autre", from the user agent and the
    // number of touch points (a Mac with touch is an iPad).
    static std::string device_tag(std::string_view user_agent, int touch_points);

    bool light_mode() const { return _light_mode; }
    const std::string& device() const { return _device; }

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    void write_memory_line();

    engine::BrowserBridge& _page;
    bool _light_mode = false;
    bool _cap_applied = false;
    std::string _device = "?";
    double _left = FIRST_LINE_SEC;
};

}  // namespace velmora::game
