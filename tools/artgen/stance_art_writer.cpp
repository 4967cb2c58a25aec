/*
 * Paints one icon per hero stance and writes it under the output root. Each painter first lays
 * down a coloured disc, then draws its figure over it, and a table in write_all pairs the painters
 * with the stance names that become the file names.
 */
#include "tools/artgen/stance_art_writer.hpp"

#include <functional>
#include <utility>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

namespace {

using engine::Color;

constexpr Color LIGHT{1, 0.95, 0.82, 1};
constexpr Color DARK{0.1, 0.06, 0.02, 1};

void disc(PixelCanvas& c, const Color& colour) {
    c.fill_ellipse(16, 16, 15, 15, DARK);
    c.fill_ellipse(16, 16, 13, 13, colour);
}

void sword(PixelCanvas& c) {
    disc(c, Color(0.78, 0.25, 0.2, 1));
    c.stroke(9, 23, 23, 9, 3, LIGHT);
    c.stroke(8, 17, 15, 24, 2.5, LIGHT);
}

void bow(PixelCanvas& c) {
    disc(c, Color(0.3, 0.6, 0.3, 1));
    c.stroke_ring(13, 16, 9, 2.5, LIGHT);
    // Covers the left part of the ring in the disc's own green, leaving an open arc as the bow;
    // the two greens must stay equal.
    c.fill_rect(3, 5, 9, 22, Color(0.3, 0.6, 0.3, 1));
    c.stroke(13, 7, 13, 25, 1.5, LIGHT);
    c.stroke(11, 16, 26, 16, 2, LIGHT);
}

void cross(PixelCanvas& c) {
    disc(c, Color(0.25, 0.62, 0.55, 1));
    c.fill_rect(13, 7, 6, 18, LIGHT);
    c.fill_rect(7, 13, 18, 6, LIGHT);
}

void shield(PixelCanvas& c) {
    disc(c, Color(0.35, 0.42, 0.7, 1));
    c.fill_rect(9, 8, 14, 10, LIGHT);
    c.fill_ellipse(16, 18, 7, 7, LIGHT);
    c.fill_rect(15, 10, 2, 12, DARK);
}

void crescent(PixelCanvas& c) {
    const Color ground(0.55, 0.5, 0.6, 1);
    disc(c, ground);
    c.fill_ellipse(15, 16, 8, 8, LIGHT);
    // A second circle in the ground colour, shifted right and up, bites into the light one and
    // leaves the crescent.
    c.fill_ellipse(19, 13, 7, 7, ground);
}

}  // namespace

bool StanceArtWriter::write_all() {
    const std::vector<std::pair<const char*, std::function<void(PixelCanvas&)>>> stances = {
        {"melee", sword}, {"ranged", bow}, {"healer", cross}, {"tank", shield}, {"passive", crescent}};
    bool ok = true;
    for (const auto& [stance, paint] : stances) {
        PixelCanvas canvas(ICON_SIZE, ICON_SIZE);
        paint(canvas);
        // A failed write is remembered in ok, and the loop goes on to the next stance.
        ok &= write_packaged_png(_root, std::string("Art/heroes/stances/") + stance + ".png", canvas, _written);
    }
    return ok;
}

}  // namespace velmora::tools
