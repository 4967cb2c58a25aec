#pragma once
// CoastShading: the shoreline colour of a zone, made on the processor from three plain
// images: a depth image (its red channel, 0 on land to 1 in open water), a palette strip
// read from left (shallow) to right (deep) along its middle row, and a grain image tiled
// over the result that darkens or lightens it by up to a quarter. Land stays transparent;
// water fades in over the first tenth of depth. A pure function; any thread.
#include <optional>

#include "engine/render/image.hpp"

namespace velmora::game {

class CoastShading {
public:
    static constexpr double LAND = 0.02;
    static constexpr double FADE = 0.1;
    static constexpr double GRAIN_STRENGTH = 0.25;

    // Nothing when an image is empty.
    static std::optional<engine::Image> shade(const engine::Image& depth, const engine::Image& palette,
                                              const engine::Image& grain);
};

}  // namespace velmora::game
