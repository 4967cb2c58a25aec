#pragma once
// Encodes and decodes remote-call frames: a MessagePack array of the target path, the
// method name and the argument array. Decoding is the first line against hostile bytes:
// it stops at the first problem and says why (truncated data, nesting or element counts
// past the limits, a map key that is not text, invalid UTF-8 in any text, a non-finite
// number, or a frame of another shape) and never throws. Used by MultiplayerSession on
// every peer; stateless.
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

    // `args` must be an array.
    static std::string encode(std::string_view path, std::string_view method, const Variant& args);
    // False with a French reason for anything but a well-formed frame.
    static bool decode(std::string_view bytes, RemoteFrame& out, std::string& why);
};

}  // namespace velmora::engine
