#pragma once
// Encodes and decodes remote-call frames: a MessagePack array of the target path, the
// method name and the argument array. Two compact forms spare a connection the same path
// and method on every call: [path, method, args, route id] also names the pair with a small
// id for that connection, and [route id, args] then stands for it. Decoding is the first line against hostile bytes:
// it stops at the first problem and says why (truncated data, nesting or element counts
// past the limits, a map key that is not text, invalid UTF-8 in any text, a non-finite
// number, or a frame of another shape) and never throws. Used by MultiplayerSession on
// every peer; stateless.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"
#include "engine/net/remote_frame.hpp"

namespace velmora::engine {

class FrameCodec {
public:
    // Arrays and maps nested deeper than this are refused (the reader recurses).
    static constexpr int MAX_DEPTH = 32;
    // Values in one frame, all levels together.
    static constexpr size_t MAX_VALUES = 262144;
    static constexpr size_t MAX_PATH_LENGTH = 1024;
    static constexpr size_t MAX_METHOD_LENGTH = 128;
    // Route ids are below this.
    static constexpr uint32_t MAX_ROUTES = 4096;

    // `args` must be an array.
    static std::string encode(std::string_view path, std::string_view method, const Variant& args);
    // The full frame that also names `route` for its path and method.
    static std::string encode_defining(std::string_view path, std::string_view method, const Variant& args,
                                       uint32_t route);
    // The frame of a route already named on the connection.
    static std::string encode_routed(uint32_t route, const Variant& args);
    // False with a French reason for anything but a well-formed frame.
    static bool decode(std::string_view bytes, RemoteFrame& out, std::string& why);
};

}  // namespace velmora::engine
