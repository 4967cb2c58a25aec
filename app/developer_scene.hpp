#pragma once
// DeveloperScene: a stand-alone developer scene started by `--scene=PATH` (the monster
// spell arenas of Scenes/test/): built from packaged data, added under the root of the
// offline tree, and handed the words after a lone "--" when it takes options. Called once
// by main after the game assembly; main thread.
#include <string>
#include <vector>

#include "engine/core/node_tree.hpp"

namespace velmora::app {

class DeveloperScene {
public:
    // False (logged) when the path leaves the data folder or names no scene.
    static bool start(engine::NodeTree& tree, const std::string& path, const std::vector<std::string>& words);
};

}  // namespace velmora::app
