/*
 * Starts with inert bridges and what the environment says about a display, then lets the build's
 * macros add feature tags and swap in the real bridge. Screen size and text input store a changed
 * value before they emit their signal, so listeners read the new state, and an unchanged value
 * emits nothing. The clipboard and text input reach SDL only while its video subsystem is
 * initialised; the state kept here serves otherwise.
 */
#include "engine/platform/platform.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/data_folder_android_bridge.hpp"
#include "engine/platform/emscripten_browser_bridge.hpp"
#include "engine/platform/inert_android_bridge.hpp"
#include "engine/platform/inert_browser_bridge.hpp"

namespace velmora::engine {

#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
namespace {
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return v && *v;
}
}  // namespace
#endif

bool Platform::environment_is_headless() {
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
    return false;
#else
    // The driver is checked before the display: with SDL_VIDEODRIVER=dummy the process is headless
    // even where DISPLAY is set.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return true;
    }
#if defined(__linux__)
    return !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY");
#else
    return false;
#endif
#endif
}

Platform::Platform()
    : _headless(environment_is_headless()),
      _browser(std::make_unique<InertBrowserBridge>()),
      _android(std::make_unique<InertAndroidBridge>()) {
#if defined(__EMSCRIPTEN__)
    _features.insert(std::string(FEATURE_WEB));
    _browser = std::make_unique<EmscriptenBrowserBridge>();
#endif
#if defined(__ANDROID__)
    _features.insert(std::string(FEATURE_ANDROID));
    _android = std::make_unique<DataFolderAndroidBridge>();
#endif
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    _features.insert(std::string(FEATURE_THREADS));
#endif
}

Platform::~Platform() = default;

Platform& Platform::shared() {
    static Platform platform;
    return platform;
}

bool Platform::has_feature(std::string_view tag) const { return _features.find(tag) != _features.end(); }

void Platform::set_feature(std::string_view tag, bool on) {
    if (on)
        _features.insert(std::string(tag));
    else if (auto it = _features.find(tag); it != _features.end())
        _features.erase(it);
}

void Platform::set_screen_size(Vec2 size) {
    // Clamped before the comparison, so 0 x 600 is stored as 1 x 600 and sending it again emits
    // nothing.
    if (size.x < 1) size.x = 1;
    if (size.y < 1) size.y = 1;
    if (size == _screen_size) return;
    _screen_size = size;
    screen_resized.emit(size);
}

std::string Platform::clipboard_text() const {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        // SDL allocated this text for the caller, so it is released with SDL's own free once
        // copied.
        SDL_free(text);
        return out;
    }
    return _clipboard;
}

void Platform::set_clipboard_text(std::string_view text) {
    _clipboard = std::string(text);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(_clipboard.c_str());
}

void Platform::set_text_input_active(bool active) {
    if (active == _text_input) return;
    _text_input = active;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (active)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    text_input_changed.emit(active);
}

void Platform::set_browser_bridge(std::unique_ptr<BrowserBridge> bridge) {
    // Null puts the inert bridge back, so browser_bridge() has an object to refer to. The old
    // bridge is destroyed here, which ends references taken from it earlier.
    _browser = bridge ? std::move(bridge) : std::make_unique<InertBrowserBridge>();
}

void Platform::set_android_bridge(std::unique_ptr<AndroidBridge> bridge) {
    _android = bridge ? std::move(bridge) : std::make_unique<InertAndroidBridge>();
}

}  // namespace velmora::engine
