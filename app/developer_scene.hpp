#pragma once
// DeveloperScene: a stand-alone developer scene started by `--scene=PATH` (the sandbox
// scenes of Scenes/test/): built from packaged data, added under the root of the offline
// tree, and handed the words after a lone "--" when it takes options. With a window, the
// scene's screenshots and clear colour go through the client's loop. Called once by main
// after the game assembly; main thread.
#include <string>
#include <vector>

#include "engine/core/node_tree.hpp"

namespace velmora::engine {
class ClientWindowLoop;
class MainLoop;
class RenderWindow;
}  // namespace velmora::engine

namespace velmora::app {

class DeveloperScene {
public:
    // False (logged) when the path leaves the data folder or names no scene.
    static bool start(engine::NodeTree& tree, const std::string& path, const std::vector<std::string>& words);
    // The window the scene draws into, for as long as `client` runs; detach before it goes.
    static void attach_window(engine::NodeTree& tree, engine::ClientWindowLoop& client, engine::RenderWindow& window);
    static void detach_window();
    // The loop that paces the scene (the scene may run its game clock faster).
    static void attach_loop(engine::MainLoop& loop);
};

}  // namespace velmora::app
