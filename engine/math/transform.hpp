#pragma once
// A 2D affine transform: columns x and y are the basis, origin the translation.
// Composition `a * b` applies b first, then a, as for matrices.
#include <cmath>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

struct Transform {
    Vec2 x{1, 0};
    Vec2 y{0, 1};
    Vec2 origin{0, 0};

    constexpr Transform() = default;
    constexpr Transform(Vec2 x_axis, Vec2 y_axis, Vec2 o) : x(x_axis), y(y_axis), origin(o) {}

    static Transform from_parts(Vec2 position, double rotation, Vec2 scale) {
        double c = std::cos(rotation), s = std::sin(rotation);
        return {Vec2{c, s} * scale.x, Vec2{-s, c} * scale.y, position};
    }
    constexpr Vec2 apply(Vec2 p) const { return x * p.x + y * p.y + origin; }
    constexpr Vec2 apply_basis(Vec2 v) const { return x * v.x + y * v.y; }
    constexpr Transform operator*(const Transform& o) const {
        return {apply_basis(o.x), apply_basis(o.y), apply(o.origin)};
    }
    Transform inverse() const {
        double det = x.x * y.y - y.x * x.y;
        if (std::abs(det) < 1e-300) return {};
        double inv = 1.0 / det;
        Vec2 ix{y.y * inv, -x.y * inv};
        Vec2 iy{-y.x * inv, x.x * inv};
        Transform t{ix, iy, {}};
        t.origin = -t.apply_basis(origin);
        return t;
    }
    double rotation() const { return std::atan2(x.y, x.x); }
    Vec2 scale() const {
        double det = x.x * y.y - y.x * x.y;
        return {x.length(), det < 0 ? -y.length() : y.length()};
    }
};

}  // namespace velmora::engine
