/*
 * Turns eight shapes into small PNG marks. Each shape is a function that says whether a point lies
 * inside it, in a square from -1 to 1 with y pointing down. write_all pairs those functions with a
 * file name and a colour, draw samples them for each pixel of a fresh canvas, and
 * write_packaged_png saves the result and adds its path to _written.
 */
#include "tools/artgen/marker_art_writer.hpp"

#include <cmath>
#include <functional>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

namespace {

using Shape = std::function<bool(double x, double y)>;  // x, y in -1..1, centre 0

// The shape grown by the rim in dark, then the shape itself in its colour.
PixelCanvas draw(const Shape& inside, const engine::Color& color) {
    const int n = MarkerArtWriter::SIZE;
    PixelCanvas canvas(n, n);
    // The rim is measured in shape units: 2.5 / 32 is about 0.078, and one pixel spans 2 / 32 =
    // 0.0625, so it is about 1.25 pixels thick.
    const double rim = 2.5 / n;
    const engine::Color dark(0.08, 0.06, 0.1, 1.0);
    // The dark pass has to come first: it covers the grown shape, inside included, and the second
    // pass then repaints the inside in colour.
    for (int pass = 0; pass < 2; ++pass)
        for (int py = 0; py < n; ++py)
            for (int px = 0; px < n; ++px) {
                // Samples the pixel's centre, so column 0 gives -0.969 and column 31 gives 0.969,
                // which keeps symmetric shapes symmetric.
                const double x = (px + 0.5) / n * 2.0 - 1.0;
                const double y = (py + 0.5) / n * 2.0 - 1.0;
                bool hit = inside(x, y);
                // A pixel outside the shape still belongs to the rim when one of eight points
                // around it, a rim's width away, is inside.
                if (pass == 0)
                    for (int k = 0; k < 8 && !hit; ++k)
                        hit = inside(x + rim * std::cos(k * M_PI / 4), y + rim * std::sin(k * M_PI / 4));
                if (!hit) continue;
                // A lighter top half gives the mark a little relief.
                const engine::Color fill =
                    y < -0.1 ? engine::Color(std::min(1.0, color.r + 0.15), std::min(1.0, color.g + 0.15),
                                             std::min(1.0, color.b + 0.15), 1.0)
                             : color;
                canvas.fill_rect(px, py, 1, 1, pass == 0 ? dark : fill);
            }
    return canvas;
}

// Even-odd test: counts the edges crossed to the right of the point, an odd count meaning inside.
// A horizontal edge fails the first condition, so the division by yj - yi never meets zero. An
// empty list gives false, as the loop doesn't run.
bool in_polygon(double x, double y, const std::vector<std::pair<double, double>>& points) {
    bool in = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Ten corners, 36 degrees apart, alternate between an outer and an inner radius. The first is the
// top tip at (0, -0.79): -0.85 plus the 0.06 that shifts the star down.
std::vector<std::pair<double, double>> star_points() {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 0.85 : 0.36;
        const double a = -M_PI / 2 + i * M_PI / 5;
        out.emplace_back(r * std::cos(a), r * std::sin(a) + 0.06);
    }
    return out;
}

}  // namespace

bool MarkerArtWriter::write_all() {
    const auto star = star_points();
    struct Mark {
        const char* id;
        Shape shape;
        engine::Color color;
    };
    // The star's function holds a reference to the local star, so these entries must not outlive
    // this call.
    const Mark marks[] = {
        {"etoile", [&](double x, double y) { return in_polygon(x, y, star); }, engine::Color(0.98, 0.82, 0.2)},
        {"cercle", [](double x, double y) { return x * x + y * y <= 0.62; }, engine::Color(0.95, 0.55, 0.15)},
        {"losange", [](double x, double y) { return std::abs(x) / 0.62 + std::abs(y) / 0.85 <= 1.0; },
         engine::Color(0.72, 0.35, 0.9)},
        {"triangle", [](double x, double y) { return y <= 0.7 && y >= -0.8 && std::abs(x) <= (y + 0.8) * 0.55; },
         engine::Color(0.35, 0.8, 0.3)},
        {"lune",
         [](double x, double y) {
             // A disc of radius 0.8 less a disc of radius about 0.63 set up and to the right,
             // which leaves the crescent on the left.
             return x * x + y * y <= 0.64 && (x - 0.32) * (x - 0.32) + (y + 0.12) * (y + 0.12) > 0.4;
         },
         engine::Color(0.75, 0.82, 0.95)},
        {"carre", [](double x, double y) { return std::abs(x) <= 0.66 && std::abs(y) <= 0.66; },
         engine::Color(0.25, 0.55, 0.98)},
        {"croix",
         [](double x, double y) {
             return (std::abs(x - y) <= 0.28 || std::abs(x + y) <= 0.28) && std::abs(x) <= 0.72 && std::abs(y) <= 0.72;
         },
         engine::Color(0.92, 0.18, 0.15)},
        {"crane",
         [](double x, double y) {
             const bool head = x * x / 0.56 + (y + 0.15) * (y + 0.15) / 0.5 <= 1.0;
             const bool jaw = std::abs(x) <= 0.4 && y >= 0.3 && y <= 0.78;
             const bool eye = (x + 0.3) * (x + 0.3) + (y + 0.05) * (y + 0.05) <= 0.04 ||
                              (x - 0.3) * (x - 0.3) + (y + 0.05) * (y + 0.05) <= 0.04;
             // Gaps 0.06 wide repeat every 0.26 along the lower jaw. At x = -0.09, 0.91 modulo
             // 0.26 is 0.13, the middle of a gap. Adding 1 keeps the argument of fmod positive
             // across the jaw.
             const bool teeth = y >= 0.55 && std::abs(std::fmod(x + 1.0, 0.26) - 0.13) < 0.03;
             return (head || jaw) && !eye && !teeth;
         },
         engine::Color(0.93, 0.92, 0.86)},
    };
    // A failed file clears ok but doesn't stop the loop, so the remaining marks are still written.
    bool ok = true;
    for (const Mark& mark : marks)
        ok &= write_packaged_png(_root, std::string(FOLDER) + "/" + mark.id + ".png", draw(mark.shape, mark.color),
                                 _written);
    return ok;
}

}  // namespace velmora::tools
