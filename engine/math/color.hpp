#pragma once
// An RGBA colour with components 0..1 (not clamped, so modulation can brighten).
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {

struct Color {
    double r = 1.0;
    double g = 1.0;
    double b = 1.0;
    double a = 1.0;

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0) : r(red), g(green), b(blue), a(alpha) {}

    // "#rgb", "#rrggbb", "#rrggbbaa", with or without '#'. Nothing for anything else.
    static std::optional<Color> from_html(std::string_view text);
    static constexpr Color from_rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
    }
    std::string to_html(bool with_alpha = false) const;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color lerp(const Color& to, double t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    constexpr Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    bool is_near(const Color& o, double eps = 1e-6) const;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace velmora::engine
