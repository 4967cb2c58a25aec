#pragma once
// The pixel operations that stand in for shaders: recolour by reference colours, tint
// (multiply then add), grey statue and outline. Each takes an image and returns a new one;
// TextureEffects runs them once per texture and caches the result. Pure functions, any thread.
#include <vector>

#include "engine/math/color.hpp"
#include "engine/render/image.hpp"

namespace velmora::engine {

// One colour of the art and what to paint over it. A pixel is recognised as the
// reference when its hue and saturation match (its brightness may differ: shading), and,
// when `value_center` is 0 or more, its brightness lies within the recolour's
// `value_tolerance` of that centre. The pixel keeps its shading: the target is scaled by
// the pixel's brightness relative to the reference's.
struct RecolorSwap {
    Color reference;
    Color target;
    double value_center = -1.0;
};

struct RecolorParams {
    std::vector<RecolorSwap> swaps;
    double value_tolerance = 1.0;
    // How far (0..1, in normalised colour) a pixel's hue may stray from a reference.
    double match_tolerance = 0.12;
};

class ImageOps {
public:
    static Image recolor(const Image& source, const RecolorParams& params);
    // Every pixel becomes pixel x mul + add, per channel, alpha included, clamped.
    static Image tint(const Image& source, const Color& mul, const Color& add);
    // Greyscale by luminance, multiplied by `stone` (a light grey by default), alpha kept.
    static Image statue(const Image& source, const Color& stone = Color(0.82, 0.82, 0.85, 1.0));
    // A cast-metal statue: luminance mapped from `dark` (shadows) to `light` (highlights),
    // with contrast raised so the folds read, plus a white `shine` (0..1) on the brightest
    // parts. Alpha kept; colour channels clamped.
    static Image metal_statue(const Image& source, const Color& light, const Color& dark, double shine);
    // The image grown by `width` pixels on each side, with `color` painted on every
    // transparent pixel within `width` of an opaque one. Draw it offset by -width.
    static Image outline(const Image& source, const Color& color, int width);
};

}  // namespace velmora::engine
