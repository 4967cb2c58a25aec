#pragma once
// What the operating system or host tells the game: whether there is a display at all
// (a headless process takes the server role), the feature tags of the build and role
// ("web", "android", "dedicated_server", "threads"), the screen's size and scale, whether it
// is a touch screen, the clipboard, the on-screen keyboard, and the browser and Android
// bridges. app fills in what it decides (the role), the client window keeps the screen
// figures current. One per process (shared()), main thread; tests set the figures by hand.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/signal.hpp"
#include "engine/math/vec2.hpp"
#include "engine/platform/android_bridge.hpp"
#include "engine/platform/browser_bridge.hpp"

namespace velmora::engine {

inline constexpr std::string_view FEATURE_WEB = "web";
inline constexpr std::string_view FEATURE_ANDROID = "android";
inline constexpr std::string_view FEATURE_DEDICATED_SERVER = "dedicated_server";
inline constexpr std::string_view FEATURE_THREADS = "threads";

class Platform {
public:
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    static Platform& shared();

    // Headless: no display to open. Found from the environment at start (no X11 or Wayland
    // display, or SDL told to use its dummy/offscreen video driver) unless set.
    bool is_headless() const { return _headless; }
    void set_headless(bool headless) { _headless = headless; }
    // What the environment says, without any override.
    static bool environment_is_headless();

    // Build tags are set at start ("web" on browser builds, "android" on Android, "threads"
    // where threads exist); app adds "dedicated_server" for the server role.
    bool has_feature(std::string_view tag) const;
    void set_feature(std::string_view tag, bool on);
    const std::set<std::string, std::less<>>& features() const { return _features; }

    // Size of the drawable area in interface pixels, and device pixels per interface pixel.
    Vec2 screen_size() const { return _screen_size; }
    void set_screen_size(Vec2 size);
    double screen_scale() const { return _screen_scale; }
    void set_screen_scale(double scale) { _screen_scale = scale > 0.0 ? scale : 1.0; }
    Signal<Vec2> screen_resized;

    bool has_touch_screen() const { return _touch_screen; }
    void set_touch_screen(bool touch) { _touch_screen = touch; }

    // The system clipboard while a display is open; an in-process one otherwise, so text
    // fields copy and paste the same way headless.
    std::string clipboard_text() const;
    void set_clipboard_text(std::string_view text);

    // Text fields ask for text entry while they hold the focus: this starts the platform's
    // text input (on-screen keyboard, input method) and tells listeners (the browser build
    // shows its own overlay).
    void set_text_input_active(bool active);
    bool text_input_active() const { return _text_input; }
    Signal<bool> text_input_changed;

    BrowserBridge& browser_bridge() const { return *_browser; }
    void set_browser_bridge(std::unique_ptr<BrowserBridge> bridge);
    AndroidBridge& android_bridge() const { return *_android; }
    void set_android_bridge(std::unique_ptr<AndroidBridge> bridge);

private:
    bool _headless;
    std::set<std::string, std::less<>> _features;
    Vec2 _screen_size{1280, 720};
    double _screen_scale = 1.0;
    bool _touch_screen = false;
    bool _text_input = false;
    std::string _clipboard;
    std::unique_ptr<BrowserBridge> _browser;
    std::unique_ptr<AndroidBridge> _android;
};

}  // namespace velmora::engine
