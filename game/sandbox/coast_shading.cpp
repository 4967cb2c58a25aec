/*
 * Colours each pixel of the depth image from the palette, modulates it with the grain and derives
 * its opacity from the depth, in one pass with no state kept between calls.
 */
#include "game/sandbox/coast_shading.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::game {

std::optional<engine::Image> CoastShading::shade(const engine::Image& depth, const engine::Image& palette,
                                                 const engine::Image& grain) {
    if (depth.width() <= 0 || depth.height() <= 0 || palette.width() <= 0 || palette.height() <= 0 ||
        grain.width() <= 0 || grain.height() <= 0)
        return std::nullopt;
    engine::Image out(depth.width(), depth.height());
    const int row = palette.height() / 2;
    for (int y = 0; y < depth.height(); ++y)
        for (int x = 0; x < depth.width(); ++x) {
            const double d = std::clamp(depth.pixel(x, y).r, 0.0, 1.0);
            if (d < LAND) continue;
            // Rounds to the nearest column: depth 0.5 on a 256-wide palette gives 127.5, hence
            // column 128.
            const int px = std::clamp(static_cast<int>(std::lround(d * (palette.width() - 1))), 0, palette.width() - 1);
            engine::Color c = palette.pixel(px, row);
            const double g = grain.pixel(x % grain.width(), y % grain.height()).r;
            // Grain 0.5 leaves the colour unchanged; 0 multiplies it by 0.75 and 1 by 1.25.
            const double k = 1.0 + (g - 0.5) * 2.0 * GRAIN_STRENGTH;
            c.r = std::clamp(c.r * k, 0.0, 1.0);
            c.g = std::clamp(c.g * k, 0.0, 1.0);
            c.b = std::clamp(c.b * k, 0.0, 1.0);
            // Replaces the palette's own alpha: depth 0.07 gives about 0.5, and 0.12 or more is
            // opaque.
            c.a = std::clamp((d - LAND) / FADE, 0.0, 1.0);
            out.set_pixel(x, y, c);
        }
    return out;
}

}  // namespace velmora::game
