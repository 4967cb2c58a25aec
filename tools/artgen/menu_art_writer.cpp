#include "tools/artgen/menu_art_writer.hpp"

#include <cmath>
#include <cstdint>

namespace velmora::tools {

namespace {

using engine::Color;

Color mix(const Color& a, const Color& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A vertical gradient cut into `bands` flat steps.
void banded_sky(PixelCanvas& c, double top, double height, const Color& from, const Color& to, int bands) {
    const double band = height / bands;
    for (int i = 0; i < bands; ++i)
        c.fill_rect(0, top + i * band, c.width(), band + 1, mix(from, to, i / (bands - 1.0)));
}

// A ridge across the picture: each column filled from the crest down.
void ridge(PixelCanvas& c, double base, double amplitude, double phase, double waves, const Color& colour) {
    for (int x = 0; x < c.width(); ++x) {
        const double u = static_cast<double>(x) / c.width();
        const double crest = base - amplitude * (0.6 * std::sin(u * waves * 6.2832 + phase) +
                                                 0.3 * std::sin(u * waves * 15.7 + phase * 2.3) +
                                                 0.1 * std::sin(u * waves * 41.0 + phase * 0.7));
        c.fill_rect(x, crest, 1, c.height() - crest + 1, colour);
    }
}

// The same scattering on every build: a small integer hash, not a random generator.
uint32_t hashed(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    return n ^ (n >> 16);
}

void background(PixelCanvas& c) {
    const Color night{0.05, 0.06, 0.14, 1}, dusk{0.55, 0.3, 0.32, 1}, glow{0.95, 0.62, 0.38, 1};
    banded_sky(c, 0, 200, night, dusk, 14);
    banded_sky(c, 200, 60, dusk, glow, 5);
    // Faint stars, none behind the title and status lines of the upper left.
    for (uint32_t i = 0; i < 90; ++i) {
        const double x = hashed(i * 2 + 1) % c.width(), y = hashed(i * 2 + 2) % 150;
        if (x < 260 && y < 70) continue;
        const bool bright = hashed(i + 500) % 4 == 0;
        c.fill_ellipse(x, y, bright ? 1.4 : 0.8, bright ? 1.4 : 0.8,
                       bright ? Color{0.85, 0.86, 0.95, 1} : Color{0.55, 0.56, 0.7, 1});
    }
    // A crescent: the moon's disc less a disc beside it, so the sky shows through the rest.
    for (int y = 47; y <= 93; ++y)
        for (int x = 477; x <= 523; ++x) {
            const double mx = x + 0.5 - 500, my = y + 0.5 - 70, sx = x + 0.5 - 509, sy = y + 0.5 - 64;
            if (mx * mx + my * my <= 22 * 22 && sx * sx + sy * sy > 19 * 19)
                c.fill_rect(x, y, 1, 1, Color{0.98, 0.94, 0.8, 1});
        }

    ridge(c, 235, 38, 0.4, 1.6, Color{0.24, 0.18, 0.3, 1});
    ridge(c, 262, 30, 2.1, 2.3, Color{0.16, 0.13, 0.22, 1});

    // The keep on the near crest, with its lit windows.
    const Color stone{0.07, 0.06, 0.11, 1}, lamp{1.0, 0.78, 0.38, 1};
    c.fill_rect(130, 196, 60, 80, stone);
    c.fill_rect(118, 176, 20, 100, stone);
    c.fill_rect(184, 186, 18, 90, stone);
    for (int i = 0; i < 5; ++i) c.fill_rect(120 + i * 4.2, 170, 2.6, 7, stone);
    for (int i = 0; i < 4; ++i) c.fill_rect(185 + i * 4.6, 180, 2.6, 7, stone);
    c.stroke(128, 176, 128, 150, 1.5, stone);
    c.fill_rect(129, 150, 12, 7, Color{0.7, 0.2, 0.18, 1});  // the banner
    c.fill_rect(125, 190, 4, 7, lamp);
    c.fill_rect(150, 210, 5, 8, lamp);
    c.fill_rect(166, 222, 5, 8, lamp);
    c.fill_rect(190, 200, 4, 7, lamp);

    ridge(c, 300, 22, 4.0, 1.1, Color{0.09, 0.08, 0.14, 1});
    for (int i = 0; i < 3; ++i) c.fill_rect(0, 318 + i * 9, c.width(), 4, Color{0.32, 0.3, 0.4, 1});
    ridge(c, 344, 10, 1.3, 3.0, Color{0.04, 0.04, 0.08, 1});
}

void alcove(PixelCanvas& c) {
    const Color rim{0.55, 0.47, 0.3, 1}, deep{0.09, 0.09, 0.14, 1}, light{0.24, 0.22, 0.3, 1};
    const double w = c.width(), h = c.height();
    // An arch: a rounded top over straight sides, the rim first and the hollow inside it.
    c.fill_ellipse(w / 2, 58, w / 2 - 2, 56, rim);
    c.fill_rect(2, 58, w - 4, h - 60, rim);
    c.fill_ellipse(w / 2, 60, w / 2 - 7, 52, deep);
    c.fill_rect(7, 60, w - 14, h - 67, deep);
    // Light falls from the top of the arch onto the floor.
    for (int i = 0; i < 6; ++i) c.fill_ellipse(w / 2, 34 + i * 4, 30 - i * 4, 22 - i * 3, mix(deep, light, i / 5.0));
    c.fill_ellipse(w / 2, h - 18, w / 2 - 14, 11, Color{0.36, 0.31, 0.24, 1});
    c.fill_ellipse(w / 2, h - 20, w / 2 - 20, 8, Color{0.47, 0.41, 0.3, 1});
}

void emblem(PixelCanvas& c) {
    const Color steel{0.82, 0.84, 0.9, 1}, hilt{0.55, 0.38, 0.18, 1}, shield{0.6, 0.16, 0.14, 1},
        rim{0.95, 0.8, 0.4, 1};
    c.stroke(8, 8, 40, 40, 4, steel);
    c.stroke(40, 8, 8, 40, 4, steel);
    c.stroke(11, 33, 17, 39, 3, hilt);
    c.stroke(37, 33, 31, 39, 3, hilt);
    c.fill_ellipse(24, 26, 14, 15, rim);
    c.fill_ellipse(24, 26, 11, 12, shield);
    c.fill_rect(22, 17, 4, 18, rim);
}

}  // namespace

bool MenuArtWriter::write_all() {
    struct Picture {
        const char* path;
        int width, height;
        void (*paint)(PixelCanvas&);
    };
    const Picture pictures[] = {{BACKGROUND, BACKGROUND_WIDTH, BACKGROUND_HEIGHT, background},
                                {ALCOVE, ALCOVE_WIDTH, ALCOVE_HEIGHT, alcove},
                                {EMBLEM, EMBLEM_SIZE, EMBLEM_SIZE, emblem}};
    bool ok = true;
    for (const Picture& picture : pictures) {
        PixelCanvas canvas(picture.width, picture.height);
        picture.paint(canvas);
        ok &= write_packaged_png(_root, picture.path, canvas, _written);
    }
    return ok;
}

}  // namespace velmora::tools
