#pragma once
// The browser bridge of the browser build, over the page's own script engine: evaluation
// whose value comes back as JSON, page globals that call back into the game, the page
// address and the page's localStorage. Platform installs it at start in that build (the
// header declares nothing elsewhere); main thread of the page.
#if defined(__EMSCRIPTEN__)
#include <map>

#include "engine/platform/browser_bridge.hpp"

namespace velmora::engine {

class EmscriptenBrowserBridge final : public BrowserBridge {
public:
    EmscriptenBrowserBridge();
    ~EmscriptenBrowserBridge() override;

    bool is_available() const override { return true; }
    std::optional<Variant> evaluate(std::string_view script) override;
    void register_callback(const std::string& name, Callback callback) override;
    std::string page_url() const override;
    std::optional<std::string> local_storage_get(std::string_view key) const override;
    void local_storage_set(std::string_view key, std::string_view value) override;
    void local_storage_remove(std::string_view key) override;

    // Called by the page's globals with the JSON of their arguments.
    void call(int id, const char* arguments_json);

private:
    std::map<int, Callback> _callbacks;
    int _next_id = 1;
};

}  // namespace velmora::engine
#endif
