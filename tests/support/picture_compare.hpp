#pragma once
// Comparisons of screenshots for the tests that draw in a real window: how much of a picture
// differs from another, and how much of it is close to one colour.
#include <cmath>

#include "engine/render/image.hpp"

namespace velmora::test {

// Share of the pixels of `a` that differ from `b` by more than a small tolerance.
inline double share_differing(const engine::Image& a, const engine::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 1.0;
    long differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const engine::Color p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.06) ++differ;
        }
    return static_cast<double>(differ) / (static_cast<double>(a.width()) * a.height());
}

// Share of the pixels close to `c`.
inline double share_near(const engine::Image& image, engine::Color c) {
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const engine::Color p = image.pixel(x, y);
            if (std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 0.06) ++n;
        }
    return static_cast<double>(n) / (static_cast<double>(image.width()) * image.height());
}

}  // namespace velmora::test
