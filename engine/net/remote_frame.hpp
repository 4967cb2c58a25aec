#pragma once
// One remote call as it travels: the target node's path below the tree root, the method
// name and the argument list. Built by FrameCodec on both ends.
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::engine {

struct RemoteFrame {
    std::string path;
    std::string method;
    Variant args = Variant::array();
};

}  // namespace velmora::engine
