#pragma once
// AndroidPacks: the always-present pack loader. On Android it mounts the extra art packs
// (`PACKS`, in order) over the packaged data as it is made, before any scene loads, logging
// each outcome and going on without a pack that cannot be mounted; as it enters the tree it
// adds the `AndroidBackButton` that gives the system's back button its meaning for the whole
// run. Anywhere else it stands in the tree and does nothing. Made by the game assembly in
// every role; main thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"

namespace velmora::engine {
class AndroidBridge;
class NodeTree;
class Platform;
}  // namespace velmora::engine

namespace velmora::game {

class AndroidPacks : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "AndroidPacks";
    static constexpr std::array<std::string_view, 1> PACKS = {"android_packs/art.cfb"};
    static constexpr std::string_view LOAD_FAILED = "AndroidPacks : impossible de charger ";

    // `on_android`: the build runs on Android; otherwise the host is never asked anything.
    AndroidPacks(engine::AndroidBridge& host, bool on_android);
    // The tree's loader, made over the platform's bridge when the tree has none yet.
    static AndroidPacks* install(engine::NodeTree& tree, engine::Platform& platform);

    bool is_active() const { return _active; }
    // The packs that could be mounted, in mounting order.
    const std::vector<std::string>& mounted() const { return _mounted; }

protected:
    void on_enter_tree() override;

private:
    bool _active;
    std::vector<std::string> _mounted;
};

}  // namespace velmora::game
