/*
 * Computes new images pixel by pixel, reading from the source and writing to a separate output, so
 * no result feeds into a later pixel. Reads and writes go through Image's pixel and set_pixel,
 * which handle coordinates outside the image and clamp channels to bytes. The helpers at the top
 * split a colour into brightness and hue for recolor; the other operations are plain arithmetic.
 */
#include "engine/render/image_ops.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

namespace {
double value_of(const Color& c) { return std::max({c.r, c.g, c.b}); }

// The colour with its brightness taken out, so shades of one hue compare equal.
Color normalised(const Color& c) {
    // (0.8, 0.4, 0) and (0.4, 0.2, 0) both become (1, 0.5, 0). Near black there is no hue to keep,
    // and the early return avoids dividing by zero.
    double v = value_of(c);
    if (v <= 1e-6) return Color(0, 0, 0, 1);
    return Color(c.r / v, c.g / v, c.b / v, 1);
}

double distance(const Color& a, const Color& b) {
    double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}
}  // namespace

Image ImageOps::recolor(const Image& source, const RecolorParams& params) {
    Image out = source;
    struct Prepared {
        Color norm;
        double value;
        const RecolorSwap* swap;
    };
    std::vector<Prepared> refs;
    refs.reserve(params.swaps.size());
    // Each entry points into params.swaps, which must not change while refs is in use.
    for (const auto& s : params.swaps) refs.push_back({normalised(s.reference), value_of(s.reference), &s});
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            Color p = source.pixel(x, y);
            if (p.a <= 0.0) continue;
            double v = value_of(p);
            if (v <= 1e-6) continue;  // black outlines stay black
            Color n = normalised(p);
            const Prepared* best = nullptr;
            double best_d = params.match_tolerance;
            for (const auto& r : refs) {
                // With a centre of 0.8 and a tolerance of 0.1, a pixel of brightness 0.6 is not
                // considered for this swap.
                if (r.swap->value_center >= 0.0 && std::abs(v - r.swap->value_center) > params.value_tolerance)
                    continue;
                double d = distance(n, r.norm);
                // Starting from the tolerance makes it an inclusive limit; on equal distances the
                // later swap wins.
                if (d <= best_d) {
                    best_d = d;
                    best = &r;
                }
            }
            if (!best) continue;
            // A pixel at 0.4 against a reference at 0.8 has shade 0.5, so target (0.2, 0.6, 1) is
            // painted as (0.1, 0.3, 0.5). Pixels brighter than the reference go above 1 and are
            // clamped when stored.
            double shade = best->value > 1e-6 ? v / best->value : 1.0;
            const Color& t = best->swap->target;
            out.set_pixel(x, y, Color(t.r * shade, t.g * shade, t.b * shade, p.a));
        }
    }
    return out;
}

Image ImageOps::tint(const Image& source, const Color& mul, const Color& add) {
    Image out = source;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            Color p = source.pixel(x, y);
            // Transparent pixels are processed too, so a positive add.a makes them visible.
            out.set_pixel(x, y,
                          Color(p.r * mul.r + add.r, p.g * mul.g + add.g, p.b * mul.b + add.b, p.a * mul.a + add.a));
        }
    return out;
}

Image ImageOps::statue(const Image& source, const Color& stone) {
    Image out = source;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            Color p = source.pixel(x, y);
            double l = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            // The luminance weights add up to 1, so white becomes exactly the stone colour. Alpha
            // is scaled by stone.a and stays unchanged only when that is 1.
            out.set_pixel(x, y, Color(l * stone.r, l * stone.g, l * stone.b, p.a * stone.a));
        }
    return out;
}

Image ImageOps::metal_statue(const Image& source, const Color& light, const Color& dark, double shine) {
    // NaN would pass straight through clamp, so it is replaced first.
    if (!std::isfinite(shine)) shine = 0.0;
    shine = std::clamp(shine, 0.0, 1.0);
    Image out = source;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const Color p = source.pixel(x, y);
            if (p.a <= 0.0) continue;
            const double l = std::clamp(0.299 * p.r + 0.587 * p.g + 0.114 * p.b, 0.0, 1.0);
            // Smoothstep: flat art would otherwise read as one even plate of metal.
            const double k = l * l * (3.0 - 2.0 * l);
            // The gleam only catches the top quarter of the brightness range.
            const double gleam = shine * std::clamp((l - 0.75) / 0.25, 0.0, 1.0);
            // For l = 0.75, k is 0.84375 and the gleam 0, so dark 0.2 and light 0.8 give about
            // 0.71. At l = 1 the channel is light plus the full shine.
            auto channel = [&](double d, double li) { return std::clamp(d + (li - d) * k + gleam, 0.0, 1.0); };
            out.set_pixel(x, y,
                          Color(channel(dark.r, light.r), channel(dark.g, light.g), channel(dark.b, light.b), p.a));
        }
    return out;
}

Image ImageOps::outline(const Image& source, const Color& color, int width) {
    width = std::clamp(width, 0, 64);
    Image out(source.width() + 2 * width, source.height() + 2 * width);
    const int r2 = width * width;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Near the border these coordinates fall outside the source and read as transparent,
            // so the loops need no bounds checks.
            Color own = source.pixel(x - width, y - width);
            if (own.a > 0.0) {
                out.set_pixel(x, y, own);
                continue;
            }
            double best = 0.0;
            for (int dy = -width; dy <= width && best < 1.0; ++dy)
                for (int dx = -width; dx <= width; ++dx) {
                    // Keeps the reach circular: at width 2, offset (2, 0) counts but (2, 1) does
                    // not, since 5 > 4.
                    if (dx * dx + dy * dy > r2) continue;
                    double a = source.pixel(x - width + dx, y - width + dy).a;
                    if (a > best) best = a;
                }
            // The strongest alpha in reach scales the outline, so a neighbour at half opacity
            // gives a half-strength outline and soft edges stay soft.
            if (best > 0.0) out.set_pixel(x, y, color.with_alpha(color.a * best));
        }
    }
    return out;
}

}  // namespace velmora::engine
