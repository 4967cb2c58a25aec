#pragma once
// Image sizes without decoding the images: read from the PNG header of the packaged file
// once per path and remembered. Sprites and frame sets ask it for their bounds on every
// peer, including the headless server, which never loads a texture. Main thread.
#include <string_view>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

class TextureInfo {
public:
    // Width and height in pixels of the PNG at the packaged path (".png" added when the path
    // has no extension); zero for a missing or unreadable file.
    static Vec2 size_of(std::string_view packaged_path);
    // Forgets the remembered sizes (tests, hot reload of art).
    static void clear();
};

}  // namespace velmora::engine
