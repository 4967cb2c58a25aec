/*
 * Converts colours to and from hexadecimal text at 8 bits per component, and compares them within
 * a tolerance.
 */
#include "engine/math/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/math/hex_digit.hpp"

namespace velmora::engine {

std::optional<Color> Color::from_html(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    int d[8];
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so a ninth character is refused before d is written out of
        // bounds.
        if (i >= 8 || (d[i] = hex_digit(text[i])) < 0) return std::nullopt;
    }
    switch (text.size()) {
        // Multiplying by 17 doubles the digit: 8 becomes 136, which is hex 88, and f becomes 255.
        case 3: return Color::from_rgba8(d[0] * 17, d[1] * 17, d[2] * 17);
        case 6: return Color::from_rgba8(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
        case 8: return Color::from_rgba8(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], d[6] * 16 + d[7]);
        default: return std::nullopt;
    }
}

std::string Color::to_html(bool with_alpha) const {
    // Components may lie outside 0..1, so they are clamped to fit two digits: 1.5 gives ff, and
    // 0.5 rounds to 128, hex 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    char buf[16];
    if (with_alpha)
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    else
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(r), byte(g), byte(b));
    return buf;
}

bool Color::is_near(const Color& o, double eps) const {
    return std::abs(r - o.r) <= eps && std::abs(g - o.g) <= eps && std::abs(b - o.b) <= eps && std::abs(a - o.a) <= eps;
}

}  // namespace velmora::engine
