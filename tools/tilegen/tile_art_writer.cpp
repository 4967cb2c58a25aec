#include "tools/tilegen/tile_art_writer.hpp"

#include <cmath>
#include <cstdio>

namespace velmora::tools {

namespace {

using engine::Color;

constexpr int DIAMOND_W = 64, DIAMOND_H = 32;
constexpr int SQUARE_SIDE = 32;

// A cell-shaped patch with its top-left corner at (x, y): a diamond drawn row by row, or a
// plain square. `inset` shrinks it evenly so an outline can show around it.
void fill_cell(PixelCanvas& c, bool diamond, int x, int y, int w, int h, double inset, const Color& colour) {
    if (!diamond) {
        c.fill_rect(x + inset, y + inset, w - 2 * inset, h - 2 * inset, colour);
        return;
    }
    const double half_h = h / 2.0 - inset;
    for (int row = 0; row < h; ++row) {
        const double dy = std::abs(row + 0.5 - h / 2.0);
        if (dy > half_h) continue;
        const double half_w = (half_h - dy) * (w / static_cast<double>(h));
        c.fill_rect(x + w / 2.0 - half_w, y + row, 2 * half_w, 1, colour);
    }
}

// A few darker specks, placed the same way every run, so a floor does not look flat.
void speckle(PixelCanvas& c, bool diamond, int x, int y, int w, int h, const Color& colour, int count, unsigned seed) {
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double fx = ((seed >> 8) % 1000) / 1000.0, fy = ((seed >> 18) % 1000) / 1000.0;
        double px = x + 4 + fx * (w - 8), py = y + 3 + fy * (h - 6);
        if (diamond) {
            // Keep the speck inside the diamond.
            const double dx = std::abs(px - (x + w / 2.0)) / (w / 2.0), dy = std::abs(py - (y + h / 2.0)) / (h / 2.0);
            if (dx + dy > 0.8) continue;
        }
        c.fill_rect(px, py, 2, 1, colour);
    }
}

}  // namespace

TileArtWriter::TileArtWriter(std::filesystem::path generated_root)
    : _folder(std::move(generated_root) / "Art" / "Tiles") {}

bool TileArtWriter::write_all() {
    std::error_code ec;
    std::filesystem::create_directories(_folder, ec);
    if (ec) {
        std::fprintf(stderr, "tilegen : dossier %s impossible (%s)\n", _folder.string().c_str(), ec.message().c_str());
        return false;
    }
    bool ok = write_set(true);
    ok &= write_set(false);
    return ok;
}

bool TileArtWriter::write_set(bool diamond) {
    const int w = diamond ? DIAMOND_W : SQUARE_SIDE, h = diamond ? DIAMOND_H : SQUARE_SIDE;
    const std::string suffix = diamond ? "iso" : "carre";

    // Floors, in the tile sets' order: grass, earth, flagstones, sand, water.
    const Color floors[] = {
        {0.36, 0.62, 0.28}, {0.58, 0.44, 0.28}, {0.56, 0.56, 0.58}, {0.86, 0.78, 0.52}, {0.20, 0.42, 0.74}};
    const Color edges[] = {
        {0.30, 0.54, 0.24}, {0.50, 0.38, 0.24}, {0.44, 0.44, 0.47}, {0.78, 0.70, 0.45}, {0.16, 0.36, 0.66}};
    PixelCanvas ground(w * 5, h);
    for (int i = 0; i < 5; ++i) {
        fill_cell(ground, diamond, i * w, 0, w, h, 0, edges[i]);
        fill_cell(ground, diamond, i * w, 0, w, h, 1.5, floors[i]);
        speckle(ground, diamond, i * w, 0, w, h, edges[i], 10, 17u + static_cast<unsigned>(i));
    }
    // Flagstone joints.
    if (diamond) {
        ground.stroke(2 * w + w / 4.0, h / 4.0, 2 * w + 3 * w / 4.0, 3 * h / 4.0, 1, edges[2]);
        ground.stroke(2 * w + 3 * w / 4.0, h / 4.0, 2 * w + w / 4.0, 3 * h / 4.0, 1, edges[2]);
    } else {
        ground.fill_rect(2 * w, h / 2.0, w, 1, edges[2]);
        ground.fill_rect(2 * w + w / 2.0, 0, 1, h, edges[2]);
    }

    // The wall tile: a dark, half-transparent cell, so painted walls stay readable.
    PixelCanvas wall(w, h);
    fill_cell(wall, diamond, 0, 0, w, h, 0, {0.12, 0.10, 0.14, 0.85});
    fill_cell(wall, diamond, 0, 0, w, h, 3, {0.26, 0.22, 0.28, 0.85});

    // Tall decor, standing on the bottom of its picture: tree, rock, house, crystal.
    const int dw = w, dh = diamond ? 96 : 64;
    PixelCanvas decor(dw * 4, dh);
    const double foot = dh - h / 2.0;  // where the cell's centre falls in the picture
    // Tree.
    decor.fill_rect(dw * 0.5 - 3, foot - dh * 0.40, 6, dh * 0.40, {0.40, 0.26, 0.14});
    decor.fill_ellipse(dw * 0.5, foot - dh * 0.55, dw * 0.38, dh * 0.28, {0.16, 0.40, 0.18});
    decor.fill_ellipse(dw * 0.5 - 4, foot - dh * 0.62, dw * 0.22, dh * 0.16, {0.22, 0.52, 0.24});
    // Rock.
    decor.fill_ellipse(dw * 1.5, foot - dh * 0.12, dw * 0.40, dh * 0.16, {0.42, 0.42, 0.44});
    decor.fill_ellipse(dw * 1.5 - 5, foot - dh * 0.17, dw * 0.22, dh * 0.08, {0.55, 0.55, 0.57});
    // House: a wall block with a roof.
    decor.fill_rect(dw * 2 + dw * 0.12, foot - dh * 0.42, dw * 0.76, dh * 0.42, {0.78, 0.70, 0.58});
    decor.fill_rect(dw * 2 + dw * 0.42, foot - dh * 0.22, dw * 0.16, dh * 0.22, {0.40, 0.28, 0.18});
    for (int row = 0; row < static_cast<int>(dh * 0.24); ++row) {
        const double half = (row + 1) * (dw * 0.46) / (dh * 0.24);
        decor.fill_rect(dw * 2.5 - half, foot - dh * 0.66 + row, 2 * half, 1, {0.62, 0.22, 0.18});
    }
    // Crystal.
    decor.stroke(dw * 3.5, foot - dh * 0.70, dw * 3.5, foot - 2, dw * 0.18, {0.56, 0.36, 0.82});
    decor.stroke(dw * 3.5 - dw * 0.16, foot - dh * 0.40, dw * 3.5 - dw * 0.16, foot - 2, dw * 0.10, {0.68, 0.52, 0.90});
    decor.stroke(dw * 3.5 + dw * 0.16, foot - dh * 0.34, dw * 3.5 + dw * 0.16, foot - 2, dw * 0.10, {0.68, 0.52, 0.90});

    // Tall decor, taller than a walker's head, that fades while the avatar stands behind
    // it: a tall tree and a stone pillar, standing like the decor above.
    const int tw = diamond ? 96 : 48, th = diamond ? 192 : 160;
    PixelCanvas tall(tw * 2, th);
    const double tall_foot = th - h / 2.0;
    tall.fill_rect(tw * 0.5 - 5, tall_foot - th * 0.55, 10, th * 0.55, {0.38, 0.24, 0.12});
    tall.fill_ellipse(tw * 0.5, tall_foot - th * 0.62, tw * 0.42, th * 0.22, {0.12, 0.34, 0.16});
    tall.fill_ellipse(tw * 0.5 - 6, tall_foot - th * 0.72, tw * 0.26, th * 0.12, {0.20, 0.48, 0.22});
    tall.fill_ellipse(tw * 0.5, tall_foot - 2, tw * 0.22, h * 0.18, {0.30, 0.20, 0.10});
    tall.fill_rect(tw * 1.5 - tw * 0.22, tall_foot - th * 0.86, tw * 0.44, th * 0.86, {0.52, 0.50, 0.54});
    tall.fill_rect(tw * 1.5 - tw * 0.30, tall_foot - th * 0.90, tw * 0.60, th * 0.06, {0.62, 0.60, 0.64});
    tall.fill_rect(tw * 1.5 - tw * 0.30, tall_foot - th * 0.05, tw * 0.60, th * 0.05, {0.42, 0.40, 0.44});
    tall.fill_rect(tw * 1.5 - tw * 0.10, tall_foot - th * 0.80, tw * 0.06, th * 0.70, {0.62, 0.60, 0.64});

    // Small props that decor batches scatter at the feet of tall decor: a bush, pebbles.
    const int bush_w = w / 2, bush_h = h / 2;
    PixelCanvas bush(bush_w, bush_h);
    bush.fill_ellipse(bush_w * 0.5, bush_h * 0.6, bush_w * 0.48, bush_h * 0.38, {0.18, 0.44, 0.20});
    bush.fill_ellipse(bush_w * 0.4, bush_h * 0.45, bush_w * 0.26, bush_h * 0.24, {0.26, 0.56, 0.26});
    const int pebble_w = w / 3, pebble_h = h / 4;
    PixelCanvas pebbles(pebble_w, pebble_h);
    pebbles.fill_ellipse(pebble_w * 0.3, pebble_h * 0.6, pebble_w * 0.24, pebble_h * 0.36, {0.46, 0.46, 0.48});
    pebbles.fill_ellipse(pebble_w * 0.72, pebble_h * 0.5, pebble_w * 0.2, pebble_h * 0.3, {0.58, 0.58, 0.60});

    bool ok = save(ground, "sol_" + suffix + ".png");
    ok &= save(wall, "collision_" + suffix + ".png");
    ok &= save(decor, "decor_" + suffix + ".png");
    ok &= save(tall, "decor_haut_" + suffix + ".png");
    ok &= save(bush, "touffe_" + suffix + ".png");
    ok &= save(pebbles, "cailloux_" + suffix + ".png");
    return ok;
}

bool TileArtWriter::save(const PixelCanvas& canvas, const std::string& file) {
    const std::filesystem::path path = _folder / file;
    if (!canvas.save_png(path)) return false;
    _written.push_back(path);
    return true;
}

}  // namespace velmora::tools
