#pragma once
// What a browser build asks of the page that hosts it: evaluate a piece of script, let the
// page call back into the game, read the page address, and keep small values in the page's
// local storage. The web shell implements it; desktop and Android builds get
// InertBrowserBridge. Reached through Platform::browser_bridge(), on clients only, main thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"

namespace velmora::engine {

class BrowserBridge {
public:
    using Callback = std::function<void(const Variant& arguments)>;

    virtual ~BrowserBridge() = default;

    // False on builds without a page: every other call then does nothing.
    virtual bool is_available() const = 0;
    // The value the script evaluates to, or nothing (no page, script error, or a value that
    // is not plain data).
    virtual std::optional<Variant> evaluate(std::string_view script) = 0;
    // Makes `name` a global function of the page that calls `callback` with its arguments.
    virtual void register_callback(const std::string& name, Callback callback) = 0;
    // The page address ("https://host/path?query"), or empty text without a page.
    virtual std::string page_url() const = 0;
    virtual std::optional<std::string> local_storage_get(std::string_view key) const = 0;
    virtual void local_storage_set(std::string_view key, std::string_view value) = 0;
    virtual void local_storage_remove(std::string_view key) = 0;
};

}  // namespace velmora::engine
