#pragma once
// The browser bridge of builds that run outside a page: nothing is available, evaluation
// gives nothing and storage stays empty. Platform installs it by default on desktop and
// Android.
#include "engine/platform/browser_bridge.hpp"

namespace velmora::engine {

class InertBrowserBridge final : public BrowserBridge {
public:
    bool is_available() const override { return false; }
    std::optional<Variant> evaluate(std::string_view) override { return std::nullopt; }
    void register_callback(const std::string&, Callback) override {}
    std::string page_url() const override { return {}; }
    std::optional<std::string> local_storage_get(std::string_view) const override { return std::nullopt; }
    void local_storage_set(std::string_view, std::string_view) override {}
    void local_storage_remove(std::string_view) override {}
};

}  // namespace velmora::engine
