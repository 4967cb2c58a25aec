/*
 * Carries text between the game and the page's JavaScript. Outgoing calls go through the EM_JS
 * functions, and take() copies and frees the malloc'd strings they return. Incoming calls reach
 * velmora_page_callback with an id and a JSON array, and g_bridge leads them to the callback
 * registered under that id. Without a live bridge they are dropped.
 */
#include "engine/platform/emscripten_browser_bridge.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/core/files.hpp"

namespace velmora::engine {

namespace {
// The bridge that page calls are delivered to: the one constructed last, or null once that one is
// destroyed.
EmscriptenBrowserBridge* g_bridge = nullptr;

// clang-format off
// Each returns text the game owns (malloc'd), or null.
EM_JS(char*, page_evaluate_json, (const char* script), {
    try {
        // Calling eval indirectly runs the script in the page's global scope, so it cannot see
        // this function's own variables.
        var value = (0, eval)(UTF8ToString(script));
        // A script without a value gives the JSON text null, not a failure. A function as value
        // makes stringify return undefined, which the next line reports as no value.
        var text = JSON.stringify(value === undefined ? null : value);
        if (text === undefined) return 0;
        // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte.
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});

EM_JS(char*, page_address, (), {
    var text = String(location.href);
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(char*, page_storage_get, (const char* key), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(key));
        // Only a missing key gives null; a stored empty text still comes back as an allocated "".
        if (text === null) return 0;
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, page_storage_set, (const char* key, const char* value), {
    try {
        // setItem throws when the quota is full or storage is blocked; the exception must not
        // travel on into the game.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    } catch (e) {
    }
});

EM_JS(void, page_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});

EM_JS(void, page_define_callback, (const char* name, int id), {
    window[UTF8ToString(name)] = function() {
        // `arguments` is not a real array: without the copy, stringify would write an object with
        // index keys instead of [1,"a"].
        var text = JSON.stringify(Array.prototype.slice.call(arguments));
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        try {
            Module.ccall('velmora_page_callback', null, [ 'number', 'number' ], [ id, ptr ]);
        } finally {
            _free(ptr);
        }
    };
});

// clang-format on

std::optional<std::string> take(char* text) {
    if (!text) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
}
}  // namespace

EmscriptenBrowserBridge::EmscriptenBrowserBridge() { g_bridge = this; }

EmscriptenBrowserBridge::~EmscriptenBrowserBridge() {
    if (g_bridge == this) g_bridge = nullptr;
}

std::optional<Variant> EmscriptenBrowserBridge::evaluate(std::string_view script) {
    // A string_view need not end in a zero, so it is copied first; the temporary lives until the
    // call returns.
    auto text = take(page_evaluate_json(std::string(script).c_str()));
    if (!text) return std::nullopt;
    return parse_json(*text);
}

void EmscriptenBrowserBridge::register_callback(const std::string& name, Callback callback) {
    // Each registration takes a new id, so registering a name again points the page's global at
    // the newer callback.
    const int id = _next_id++;
    _callbacks[id] = std::move(callback);
    page_define_callback(name.c_str(), id);
}

std::string EmscriptenBrowserBridge::page_url() const { return take(page_address()).value_or(""); }

std::optional<std::string> EmscriptenBrowserBridge::local_storage_get(std::string_view key) const {
    return take(page_storage_get(std::string(key).c_str()));
}

void EmscriptenBrowserBridge::local_storage_set(std::string_view key, std::string_view value) {
    page_storage_set(std::string(key).c_str(), std::string(value).c_str());
}

void EmscriptenBrowserBridge::local_storage_remove(std::string_view key) {
    page_storage_remove(std::string(key).c_str());
}

void EmscriptenBrowserBridge::call(int id, const char* arguments_json) {
    auto it = _callbacks.find(id);
    if (it == _callbacks.end() || !arguments_json) return;
    auto arguments = parse_json(arguments_json);
    if (!arguments) return;
    // A copy: the callback may register or replace callbacks.
    Callback callback = it->second;
    callback(*arguments);
}

}  // namespace velmora::engine

extern "C" EMSCRIPTEN_KEEPALIVE void velmora_page_callback(int id, const char* arguments_json) {
    if (velmora::engine::g_bridge) velmora::engine::g_bridge->call(id, arguments_json);
}
#endif
