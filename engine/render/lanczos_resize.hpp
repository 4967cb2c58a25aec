#pragma once
// Resizes a picture with the Lanczos filter (a windowed sinc of `lobes` lobes, 3 by
// default): sharp where a box or bilinear filter blurs, without their stair steps when the
// picture shrinks a lot, as the minimap's zone picture does (1,400 px down to a few
// hundred). The work is separable, a horizontal pass then a vertical one, each output pixel
// a weighted sum of the source pixels under the filter, widened by the shrink factor when
// shrinking so that every source pixel counts. Colours are weighted by their opacity, so a
// transparent pixel's colour never bleeds into its opaque neighbours. Pure function, any
// thread.
#include "engine/render/image.hpp"

namespace velmora::engine {

class LanczosResize {
public:
    static constexpr int DEFAULT_LOBES = 3;
    // Largest side the result may have; a bigger request is refused (an empty image).
    static constexpr int MAX_SIDE = 16384;

    // The picture at `width` x `height`; an empty image for an empty source, a size below
    // 1 or above MAX_SIDE. The same size gives an exact copy.
    static Image resize(const Image& source, int width, int height, int lobes = DEFAULT_LOBES);

    // The filter's weight at distance x (in source pixels at scale 1): sinc(x) sinc(x / a)
    // inside the window |x| < a, zero outside.
    static double kernel(double x, int lobes = DEFAULT_LOBES);
};

}  // namespace velmora::engine
