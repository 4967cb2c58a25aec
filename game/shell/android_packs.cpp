/*
 * Mounts packs while the node is being constructed and adds the back button only once it enters
 * the tree. install is the way in: it reuses a loader found under the root, else builds one from
 * the platform's bridge and its Android feature flag.
 */
#include "game/shell/android_packs.hpp"

#include <memory>

#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/android_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "game/shell/android_back_button.hpp"

namespace velmora::game {

AndroidPacks::AndroidPacks(engine::AndroidBridge& host, bool on_android)
    : Node(std::string(NODE_NAME)), _active(on_android) {
    if (!_active) return;
    for (std::string_view pack : PACKS) {
        engine::LapTimer timer;
        const bool loaded = host.load_pack(pack);
        engine::log_info(engine::format_text("[AndroidPacks] %.*s -> %s (%d ms)", static_cast<int>(pack.size()),
                                             pack.data(), loaded ? "true" : "false", timer.lap_ms()));
        // Only successes are recorded, so mounted() can be shorter than PACKS.
        if (loaded)
            _mounted.emplace_back(pack);
        else
            engine::log_error(std::string(LOAD_FAILED) + std::string(pack));
    }
}

AndroidPacks* AndroidPacks::install(engine::NodeTree& tree, engine::Platform& platform) {
    if (auto* existing = dynamic_cast<AndroidPacks*>(tree.root()->find_child(NODE_NAME))) return existing;
    return tree.root()->add_child(
        std::make_unique<AndroidPacks>(platform.android_bridge(), platform.has_feature(engine::FEATURE_ANDROID)));
}

void AndroidPacks::on_enter_tree() {
    // The lookup by name keeps a second entry into the tree from adding a second button.
    if (_active && !find_child(AndroidBackButton::NODE_NAME)) add_child(std::make_unique<AndroidBackButton>());
}

}  // namespace velmora::game
