/*
 * Paints the interface's stat icons, mouse pointers, badges and header icons, and writes them as
 * PNG files under the output root. The stat icons and pointers are driven by the game's own
 * tables, which supply the paths and hotspots, while the badge and header paths are spelled out
 * here. Shapes are layered from back to front: a dark shape first, then a smaller coloured one
 * that leaves the dark rim visible. Every picture goes through one write helper that also records
 * its path, and a failure does not stop the pictures after it.
 */
#include "tools/artgen/ui_art_writer.hpp"

#include <cmath>

#include "game/shell/cursor_manager.hpp"
#include "game/shell/stat_icons.hpp"

namespace velmora::tools {

using engine::Color;

namespace {

constexpr Color OUTLINE{0.1, 0.07, 0.04, 1};
constexpr Color LIGHT{1, 0.97, 0.88, 1};

// Converts hue (in turns), saturation and value to an opaque colour. Example: hsv(0.618034, 0.7,
// 0.8) scales the hue to 3.708, so i = 3 and f = 0.708; row 3 is {p, q, v}, about (0.24, 0.40,
// 0.80), a blue.
Color hsv(double h, double s, double v) {
    // Subtracting the floor wraps any hue, negative ones too, into one turn before it is split
    // into six sectors.
    h = (h - std::floor(h)) * 6;
    // The remainder matters when a tiny negative hue rounds up to a full turn: the scaled value is
    // then 6, which would index past the table's last row.
    int i = static_cast<int>(h) % 6;
    double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return {rgb[i][0], rgb[i][1], rgb[i][2], 1};
}

// One of eight glyphs, drawn light on the icon's coloured disc.
void glyph(PixelCanvas& c, int shape, const Color& ink) {
    switch (shape) {
        case 0:  // sword
            c.stroke(6, 14, 14, 6, 2, ink);
            c.stroke(5, 11, 9, 15, 1.5, ink);
            break;
        case 1:  // drop
            c.fill_ellipse(10, 12, 3.5, 3.5, ink);
            c.stroke(10, 5, 10, 10, 2.5, ink);
            break;
        case 2:  // shield
            c.fill_rect(6, 5, 8, 6, ink);
            c.fill_ellipse(10, 11, 4, 4, ink);
            break;
        case 3:  // plus
            c.fill_rect(9, 5, 2.5, 10, ink);
            c.fill_rect(5, 9, 10, 2.5, ink);
            break;
        case 4:  // arrow up
            c.stroke(10, 15, 10, 6, 2, ink);
            c.stroke(10, 5, 6, 9, 2, ink);
            c.stroke(10, 5, 14, 9, 2, ink);
            break;
        case 5:  // ring
            c.fill_ellipse(10, 10, 5, 5, ink);
            // The canvas does not blend, so a colour with alpha 0 replaces the ink and cuts a
            // transparent hole.
            c.fill_ellipse(10, 10, 2.5, 2.5, Color(0, 0, 0, 0));
            break;
        case 6:  // bars
            c.fill_rect(5, 11, 2.5, 4, ink);
            c.fill_rect(9, 8, 2.5, 7, ink);
            c.fill_rect(13, 5, 2.5, 10, ink);
            break;
        default:  // star
            c.stroke(10, 4, 10, 16, 1.5, ink);
            c.stroke(4, 10, 16, 10, 1.5, ink);
            c.stroke(6, 6, 14, 14, 1.5, ink);
            c.stroke(14, 6, 6, 14, 1.5, ink);
            break;
    }
}

// A pointer: a filled shape whose tip sits on the hotspot.
void pointer(PixelCanvas& c, int type, double hx, double hy) {
    // Spaces the fill hues an eighth of a turn apart by cursor type.
    const Color fill = hsv(type / 8.0, 0.55, 0.95);
    // Draws an arrowhead as a fan of strokes from the tip (x, y) to points along a base line. (dx,
    // dy) is the pointing-back direction, and (-dy, dx) is its perpendicular, along which k
    // spreads the ends 0.6 px per step (for a direction of length one).
    auto arrow = [&](double x, double y, double dx, double dy) {
        for (int k = 0; k < 14; ++k)
            c.stroke(x, y, x + dx * 16 - dy * (k - 7) * 0.6, y + dy * 16 + dx * (k - 7) * 0.6, 2, OUTLINE);
        // The coloured fan starts a step inside the tip and is shorter and narrower than the dark
        // one, so an outline remains around it.
        for (int k = 0; k < 10; ++k)
            c.stroke(x + dx, y + dy, x + dx * 14 - dy * (k - 5) * 0.6, y + dy * 14 + dx * (k - 5) * 0.6, 1.5, fill);
    };
    switch (type) {
        case game::CursorManager::MOVE: arrow(hx, hy, 0.55, 0.83); break;
        case game::CursorManager::ATTACK:  // a blade from the tip down to a hilt
            // Width 4 under width 2 leaves about 1 px of outline on either side of the blade.
            c.stroke(hx, hy, hx - 18, hy + 18, 4, OUTLINE);
            c.stroke(hx, hy, hx - 18, hy + 18, 2, fill);
            c.stroke(hx - 20, hy + 12, hx - 12, hy + 20, 3, OUTLINE);
            c.stroke(hx - 22, hy + 22, hx - 25, hy + 25, 3, OUTLINE);
            break;
        case game::CursorManager::INTERACT:  // a pointing finger over a hand
            c.fill_rect(hx - 2, hy, 5, 12, OUTLINE);
            c.fill_rect(hx - 1, hy + 1, 3, 11, fill);
            c.fill_ellipse(hx + 2, hy + 18, 8, 7, OUTLINE);
            c.fill_ellipse(hx + 2, hy + 18, 6.5, 5.5, fill);
            break;
        case game::CursorManager::HARVEST:  // a sickle's point
            c.fill_ellipse(hx - 10, hy + 8, 10, 8, OUTLINE);
            // Cuts the lower part out of the dark ellipse with transparent pixels and leaves a
            // curved blade. The handle and the tip come afterwards, because the cut would erase
            // the part of the handle that lies inside it.
            c.fill_ellipse(hx - 10, hy + 11, 9, 7, Color(0, 0, 0, 0));
            c.stroke(hx - 14, hy + 14, hx - 22, hy + 24, 3, OUTLINE);
            c.stroke(hx, hy, hx - 3, hy + 3, 2, fill);
            break;
        case game::CursorManager::TALK:  // a speech bubble, its tail on the hotspot
            c.stroke(hx, hy, hx + 6, hy + 8, 3, OUTLINE);
            c.fill_ellipse(hx + 14, hy + 14, 12, 9, OUTLINE);
            c.fill_ellipse(hx + 14, hy + 14, 10.5, 7.5, fill);
            break;
        // From here on the figures surround the hotspot instead of ending on it.
        case game::CursorManager::LOOT:  // a bag
            c.fill_ellipse(hx, hy + 3, 11, 10, OUTLINE);
            c.fill_ellipse(hx, hy + 3, 9.5, 8.5, fill);
            c.fill_rect(hx - 4, hy - 10, 8, 5, OUTLINE);
            break;
        case game::CursorManager::BLOCKED:  // a barred circle
            c.fill_ellipse(hx, hy, 13, 13, Color(0.75, 0.1, 0.08, 1));
            c.fill_ellipse(hx, hy, 10, 10, Color(0, 0, 0, 0));
            // The bar has to follow the transparent inner circle, which would otherwise wipe it
            // out.
            c.stroke(hx - 8, hy - 8, hx + 8, hy + 8, 3, Color(0.75, 0.1, 0.08, 1));
            break;
        default:  // a door
            c.fill_rect(hx - 9, hy - 13, 18, 27, OUTLINE);
            c.fill_rect(hx - 7, hy - 11, 14, 24, fill);
            c.fill_ellipse(hx + 4, hy + 2, 1.5, 1.5, OUTLINE);
            break;
    }
}

}  // namespace

// The list is built on the first call and shared by reference afterwards. Its order is a contract
// with write_badges, which picks the drawing by index: 0 to 3 powders, 4 to 8 gems, 9 teleport.
const std::vector<std::string>& UiArtWriter::header_icons() {
    static const std::vector<std::string> icons = {
        "Art/ui/header/poudre_mineure.png",    "Art/ui/header/poudre_majeure.png",
        "Art/ui/header/poudre_superieure.png", "Art/ui/header/poudre_supreme.png",
        "Art/ui/header/gemme_diamant_19.png",  "Art/ui/header/gemme_amethyste_19.png",
        "Art/ui/header/gemme_emeraude_19.png", "Art/ui/header/gemme_rubis_19.png",
        "Art/ui/header/gemme_topaze_19.png",   "Art/ui/header/teleport.png",
    };
    return icons;
}

bool UiArtWriter::write_png(const std::string& packaged, const PixelCanvas& canvas) {
    return write_packaged_png(_root, packaged, canvas, _written);
}

// Draws one icon per distinct path in the stat table. n counts the icons drawn, not the table
// entries, so skipped entries use up no hue or glyph.
bool UiArtWriter::write_stat_icons() {
    bool ok = true;
    std::vector<std::string> done;
    int n = 0;
    for (const auto& entry : game::StatIcons::STATS) {
        if (entry.icon.empty()) continue;
        std::string path = game::StatIcons::icon_path(entry.icon);
        bool seen = false;
        for (auto& d : done) seen |= d == path;
        if (seen) continue;  // flat and percent damage of buffs share one icon
        done.push_back(path);
        // Hue steps by the golden ratio and the glyph cycles: no two icons share both.
        PixelCanvas c(20, 20);
        c.fill_ellipse(10, 10, 9.5, 9.5, OUTLINE);
        // The disc darkens from 0.8 to 0.65 on every second run of eight glyphs. For n = 9 the
        // glyph is 1, the hue 5.562 wraps to 0.562 and the value is 0.65.
        c.fill_ellipse(10, 10, 8.5, 8.5, hsv(n * 0.618034, 0.7, 0.8 - 0.15 * ((n / 8) % 2)));
        glyph(c, n % 8, LIGHT);
        ok &= write_png(path, c);
        ++n;
    }
    return ok;
}

bool UiArtWriter::write_cursors() {
    bool ok = true;
    for (size_t i = 0; i < game::CursorManager::CURSOR_DATA.size(); ++i) {
        const auto& data = game::CursorManager::CURSOR_DATA[i];
        PixelCanvas c(32, 32);
        // The table index doubles as the cursor type, so the table's order must agree with the
        // CursorManager constants that pointer() switches on.
        pointer(c, static_cast<int>(i), data.hotspot.x, data.hotspot.y);
        std::string path(data.texture);
        ok &= write_png(path, c);
    }
    return ok;
}

bool UiArtWriter::write_badges() {
    bool ok = true;
    PixelCanvas coin(24, 24);
    coin.fill_ellipse(12, 12, 11, 11, OUTLINE);
    coin.fill_ellipse(12, 12, 9.5, 9.5, Color(0.96, 0.8, 0.38, 1));
    coin.fill_ellipse(12, 12, 6, 6, Color(0.85, 0.62, 0.2, 1));
    coin.stroke(9, 8, 15, 16, 2, LIGHT);
    ok &= write_png("Art/ui/sivres.png", coin);

    PixelCanvas mark(16, 16);
    mark.fill_ellipse(8, 8, 7.5, 7.5, Color(0.3, 0.12, 0.42, 1));
    mark.fill_ellipse(8, 8, 6, 6, Color(0.55, 0.25, 0.75, 1));
    mark.stroke(8, 3, 8, 13, 1.5, LIGHT);
    mark.stroke(3, 8, 13, 8, 1.5, LIGHT);
    ok &= write_png("Art/ui/mystique_marque.png", mark);

    // Both colour tables follow the order of header_icons(); reordering one without the other
    // gives an icon the wrong colour.
    const Color powder_colours[4] = {
        {0.8, 0.8, 0.85, 1}, {0.45, 0.7, 0.95, 1}, {0.7, 0.45, 0.95, 1}, {0.98, 0.75, 0.2, 1}};
    const Color gem_colours[5] = {
        {0.85, 0.95, 1, 1}, {0.6, 0.3, 0.8, 1}, {0.2, 0.75, 0.4, 1}, {0.85, 0.12, 0.2, 1}, {0.98, 0.8, 0.15, 1}};
    const auto& icons = header_icons();
    for (size_t i = 0; i < icons.size(); ++i) {
        PixelCanvas c(32, 32);
        if (i < 4) {  // a heap of powder
            c.fill_ellipse(16, 22, 13, 7, OUTLINE);
            // The heap's vertical radius grows with the index, from 5.5 for the first powder to
            // 8.5 for the fourth.
            c.fill_ellipse(16, 21, 11.5, 5.5 + i, powder_colours[i]);
        } else if (i < 9) {  // a cut stone
            // Indices 4 to 8 map to gem colours 0 to 4.
            const Color& g = gem_colours[i - 4];
            c.fill_ellipse(16, 16, 12, 12, OUTLINE);
            c.fill_ellipse(16, 16, 10.5, 10.5, g);
            c.fill_ellipse(12, 12, 3, 3, LIGHT);
        } else {  // a swirl of travel
            c.fill_ellipse(16, 16, 14, 14, OUTLINE);
            c.fill_ellipse(16, 16, 12.5, 12.5, Color(0.2, 0.55, 0.9, 1));
            c.fill_ellipse(16, 16, 7, 7, Color(0.65, 0.9, 1, 1));
            c.fill_ellipse(16, 16, 3, 3, LIGHT);
        }
        ok &= write_png(icons[i], c);
    }
    return ok;
}

bool UiArtWriter::write_all() {
    bool ok = write_stat_icons();
    ok &= write_cursors();
    ok &= write_badges();
    return ok;
}

}  // namespace velmora::tools
