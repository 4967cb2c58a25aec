/*
 * Computes three pictures pixel by pixel from closed formulas, with no random input, so a run
 * repeats the same images. write_all makes the depth, the palette and the grain in turn, and the
 * pictures do not depend on each other. A failed write turns the result false but does not stop
 * the later ones.
 */
#include "tools/artgen/coast_art_writer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

using engine::Color;

CoastArtWriter::CoastArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

bool CoastArtWriter::write_all() {
    const std::string base = std::string(FOLDER) + "littoral_" + TAG + "_";
    bool ok = true;

    // Depth: an island in the middle whose coast wanders, water deepening away from it.
    PixelCanvas depth(DEPTH_SIZE, DEPTH_SIZE);
    const double mid = DEPTH_SIZE / 2.0;
    for (int y = 0; y < DEPTH_SIZE; ++y)
        for (int x = 0; x < DEPTH_SIZE; ++x) {
            const double dx = x - mid, dy = y - mid;
            const double a = std::atan2(dy, dx);
            // The coast's distance from the centre varies with the angle, always between 48 and 92
            // pixels. Whole multiples of the angle make the outline close on itself.
            const double coast = 70.0 + 14.0 * std::sin(3.0 * a) + 8.0 * std::cos(5.0 * a + 1.0);
            // Land clamps to 0 and the water deepens over 60 pixels: at distance 100 with the
            // coast at 70, d is 0.5, stored as 128/255.
            const double d = std::clamp((std::hypot(dx, dy) - coast) / 60.0, 0.0, 1.0);
            const double v = std::round(d * 255.0) / 255.0;
            depth.fill_rect(x, y, 1, 1, Color{v, v, v, 1.0});
        }
    ok &= write_packaged_png(_root, base + "profondeur.png", depth, _written);

    // Palette: left (depth 0) to right (open water).
    PixelCanvas palette(PALETTE_WIDTH, 1);
    const Color stops[] = {{0.86, 0.78, 0.55, 1.0},
                           {0.95, 0.97, 0.95, 1.0},
                           {0.45, 0.8, 0.78, 1.0},
                           {0.2, 0.6, 0.72, 1.0},
                           {0.08, 0.25, 0.45, 1.0}};
    for (int x = 0; x < PALETTE_WIDTH; ++x) {
        const double t = x / double(PALETTE_WIDTH - 1) * 4.0;
        // The last pixel has t = 4, so the cap at 3 keeps i + 1 inside the stops; k is then 1 and
        // gives the final colour exactly.
        const int i = std::min(3, static_cast<int>(t));
        const double k = t - i;
        const Color& c0 = stops[i];
        const Color& c1 = stops[i + 1];
        palette.fill_rect(x, 0, 1, 1,
                          Color{c0.r + (c1.r - c0.r) * k, c0.g + (c1.g - c0.g) * k, c0.b + (c1.b - c0.b) * k, 1.0});
    }
    ok &= write_packaged_png(_root, base + "palette.png", palette, _written);

    // Grain: ripples that tile (whole periods across the picture).
    PixelCanvas grain(GRAIN_SIZE, GRAIN_SIZE);
    // One full period across the picture. Only whole multiples of it may be used below, or the
    // edges would no longer meet. The sum stays between 0.1 and 0.9.
    const double w = 2.0 * std::numbers::pi / GRAIN_SIZE;
    for (int y = 0; y < GRAIN_SIZE; ++y)
        for (int x = 0; x < GRAIN_SIZE; ++x) {
            const double v = 0.5 + 0.25 * std::sin(3 * w * x + 2 * std::sin(2 * w * y)) + 0.15 * std::cos(5 * w * y);
            const double q = std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0;
            grain.fill_rect(x, y, 1, 1, Color{q, q, q, 1.0});
        }
    ok &= write_packaged_png(_root, base + "grain.png", grain, _written);
    return ok;
}

}  // namespace velmora::tools
