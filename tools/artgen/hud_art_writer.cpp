/*
 * Draws each menu icon with its own small painter function and saves it under the path at the same
 * position in menu_icons(). Painters layer flat shapes, a light one first and a slightly smaller
 * one on top, which leaves the rim showing.
 */
#include "tools/artgen/hud_art_writer.hpp"

namespace velmora::tools {

namespace {

using engine::Color;

constexpr Color INK{0.24, 0.16, 0.08, 1};
constexpr Color RIM{1, 0.95, 0.82, 1};
constexpr Color ACCENT{0.75, 0.2, 0.15, 1};

// A head over rounded shoulders, centred at x.
void bust(PixelCanvas& c, double x, double scale, const Color& colour) {
    // The head stays at y 17 whatever the scale, while the shoulders sink as they grow.
    c.fill_ellipse(x, 30 + 4 * scale, 12 * scale, 9 * scale, colour);
    c.fill_ellipse(x, 17, 7 * scale, 7 * scale, colour);
}

void character(PixelCanvas& c) {
    // The head radius is 8.05 in the light copy and 7 in the dark one, so about one pixel of rim
    // remains.
    bust(c, 24, 1.15, RIM);
    bust(c, 24, 1.0, INK);
}

void book(PixelCanvas& c) {
    c.fill_rect(10, 8, 28, 32, RIM);
    c.fill_rect(12, 10, 24, 28, INK);
    c.fill_rect(14, 10, 3, 28, ACCENT);
    c.fill_ellipse(27, 24, 5, 5, RIM);
    c.fill_ellipse(27, 24, 3, 3, ACCENT);
}

void satchel(PixelCanvas& c) {
    c.stroke(16, 16, 24, 7, 3, RIM);
    c.stroke(24, 7, 32, 16, 3, RIM);
    c.fill_rect(9, 15, 30, 25, RIM);
    c.fill_rect(11, 17, 26, 21, INK);
    c.fill_rect(11, 17, 26, 7, ACCENT);
    c.fill_rect(21, 22, 6, 5, RIM);
}

void social(PixelCanvas& c) {
    bust(c, 17, 0.85, RIM);
    bust(c, 17, 0.72, INK);
    // Drawn second, this bust overlaps the first.
    bust(c, 31, 0.95, RIM);
    bust(c, 31, 0.82, ACCENT);
}

}  // namespace

const std::vector<std::string>& HudArtWriter::menu_icons() {
    static const std::vector<std::string> paths = {"Art/menu icons/personnage.png", "Art/menu icons/grimoire.png",
                                                   "Art/menu icons/inventaire.png", "Art/menu icons/social.png"};
    return paths;
}

bool HudArtWriter::write_all() {
    // The order must match menu_icons(). The loop counts paths, not painters, so a new path needs
    // its painter here too.
    void (*const painters[])(PixelCanvas&) = {character, book, satchel, social};
    bool ok = true;
    for (size_t i = 0; i < menu_icons().size(); ++i) {
        PixelCanvas canvas(ICON_SIZE, ICON_SIZE);
        painters[i](canvas);
        ok &= write_packaged_png(_root, menu_icons()[i], canvas, _written);
    }
    return ok;
}

}  // namespace velmora::tools
