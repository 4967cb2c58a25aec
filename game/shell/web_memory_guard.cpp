/*
 * Asks the page once, as the node enters the tree, for light mode, user agent, touch points and
 * pixel density, then lets a countdown in update decide when a memory line is logged. The window's
 * two functions live in a file-level variable, so they can arrive before or after the node exists;
 * update keeps looking for the cap function until it can apply it once.
 */
#include "game/shell/web_memory_guard.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/variant.hpp"
#include "engine/platform/browser_bridge.hpp"

namespace velmora::game {

namespace {
WebMemoryGuard::WindowSide g_window;

// A missing answer, a value that is not a number and a non-finite number all become 0, so callers
// only have a range left to check.
double page_number(engine::BrowserBridge& page, std::string_view script) {
    auto value = page.evaluate(script);
    if (!value || !value->is_number()) return 0.0;
    const double number = value->get<double>();
    return std::isfinite(number) ? number : 0.0;
}
}  // namespace

void WebMemoryGuard::set_window_side(WindowSide side) { g_window = std::move(side); }

WebMemoryGuard::WebMemoryGuard(engine::BrowserBridge& page) : Node(std::string(NODE_NAME)), _page(page) {}

std::string WebMemoryGuard::device_tag(std::string_view user_agent, int touch_points) {
    auto has = [&](std::string_view word) { return user_agent.find(word) != std::string_view::npos; };
    if (has("iPhone")) return "iPhone";
    // Must come before the plain "Macintosh" test: "Macintosh" with 5 touch points gives "iPad",
    // with 0 it falls through to "Mac".
    if (has("iPad") || (has("Macintosh") && touch_points > 1)) return "iPad";
    if (has("Android")) return "Android";
    if (has("Macintosh")) return "Mac";
    if (has("Windows")) return "Windows";
    return "autre";
}

void WebMemoryGuard::on_enter_tree() {
    if (!_page.is_available()) {
        delete_later();
        return;
    }
    auto light = _page.evaluate("!!window.vlModeLeger");
    _light_mode = light && light->is_boolean() && light->get<bool>();
    auto agent = _page.evaluate("String(navigator.userAgent || '')");
    const double touches = page_number(_page, "Number(navigator.maxTouchPoints || 0)");
    // The range test comes before the cast because converting a double that does not fit an int is
    // undefined; an odd count becomes 0.
    _device = device_tag(agent && agent->is_string() ? agent->get<std::string>() : std::string(),
                         touches > 0 && touches < 1000 ? static_cast<int>(touches) : 0);
    const double density = page_number(_page, "Number(window.devicePixelRatio || 1)");
    engine::log_info(engine::format_text("[WEB] %s, densité %g, mode allégé %s", _device.c_str(), density,
                                         _light_mode ? "oui" : "non"));
    _left = FIRST_LINE_SEC;
    set_update_enabled(true);
}

void WebMemoryGuard::update(double delta) {
    // The window opens after the settings store enters the tree: the cap goes with the first frame.
    if (_light_mode && !_cap_applied && g_window.set_frame_cap) {
        g_window.set_frame_cap(LIGHT_MODE_FPS);
        _cap_applied = true;
    }
    _left -= delta;
    if (_left > 0.0) return;
    // The countdown restarts from the full interval instead of adding to the remainder, so a stall
    // of 130 s yields one line, not several.
    _left = LOG_EVERY_SEC;
    write_memory_line();
}

void WebMemoryGuard::write_memory_line() {
    const double heap = page_number(_page, "typeof window.vlTasWasm === 'function' ? Number(window.vlTasWasm()) : 0");
    const double video = g_window.video_memory_bytes ? g_window.video_memory_bytes() : 0.0;
    engine::log_info(engine::format_text("[WEB] %s : tas %.0f Mo, VRAM %.0f Mo%s", _device.c_str(), heap / 1e6,
                                         video / 1e6, _light_mode ? ", allégé" : ""));
}

}  // namespace velmora::game
