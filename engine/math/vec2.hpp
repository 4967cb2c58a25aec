#pragma once
// A 2D vector in pixels (x to the right, y downwards, as on screen). Angles are radians,
// measured from +x towards +y, so a positive angle turns clockwise on screen.
#include <cmath>

namespace velmora::engine {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_value, double y_value) : x(x_value), y(y_value) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    // clang-format off
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
    // clang-format on
    constexpr bool operator==(const Vec2&) const = default;

    double length() const { return std::hypot(x, y); }
    constexpr double length_squared() const { return x * x + y * y; }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
    constexpr double distance_squared_to(Vec2 o) const { return (o - *this).length_squared(); }
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    // The zero vector stays zero rather than becoming NaN.
    Vec2 normalized() const {
        double l = length();
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    double angle() const { return std::atan2(y, x); }
    double angle_to_point(Vec2 to) const { return (to - *this).angle(); }
    Vec2 rotated(double radians) const {
        double c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    constexpr Vec2 lerp(Vec2 to, double t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
    // Steps toward `to` by at most `step` pixels without overshooting.
    Vec2 stepped_toward(Vec2 to, double step) const {
        Vec2 d = to - *this;
        double l = d.length();
        if (l <= step || l <= 1e-12) return to;
        return *this + d / l * step;
    }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
    bool is_near(Vec2 o, double eps = 1e-6) const { return std::abs(x - o.x) <= eps && std::abs(y - o.y) <= eps; }
    static Vec2 from_angle(double radians) { return {std::cos(radians), std::sin(radians)}; }
};

inline Vec2 operator*(double s, Vec2 v) { return v * s; }

}  // namespace velmora::engine
