#pragma once
// One remote call as it travels: the target node's path below the tree root, the method
// name and the argument list. A frame of the compact forms also carries a route id: the one
// it defines for its path and method, or (path and method empty) the one it names instead
// of them. Built by FrameCodec on both ends.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::engine {

struct RemoteFrame {
    std::string path;
    std::string method;
    Variant args = Variant::array();
    std::optional<uint32_t> route;
};

}  // namespace velmora::engine
