#pragma once
// UnitOverlays: what a client draws over its fighting units, put on as they appear.
// Installed once under the root of a client or offline process (the dedicated server has
// none, so it never builds a display node), it hears every node entering the tree and, the
// first time a unit's statistics enter, has the floating numbers follow them and gives the
// unit its overhead bars at the end of that frame. The statistics know nothing of it: the
// overlays only listen to their signals, each connection bound to the node it feeds. Units
// already in the tree when it is installed are left as they are. Main thread.
#include <string_view>

#include "engine/core/node.hpp"

namespace velmora::engine {
class NodeTree;
}

namespace velmora::game {

class CharacterStats;

class UnitOverlays : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "UnitOverlays";

    UnitOverlays();

    // The tree's overlays, made under its root on the first call.
    static UnitOverlays* install(engine::NodeTree& tree);
    // Floating numbers now, overhead bars at the end of the frame (the unit's other
    // children are still entering the tree when its statistics do).
    static void dress(CharacterStats& stats);
};

}  // namespace velmora::game
