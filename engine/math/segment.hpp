#pragma once
// Distance from a point to the nearest point of the segment [a, b] (to `a` when the segment
// is a single point). Charges and flying spells test the units they sweep past with it.
#include <algorithm>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

inline double distance_to_segment(Vec2 point, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double length2 = ab.length_squared();
    const double t = length2 > 0.0 ? std::clamp((point - a).dot(ab) / length2, 0.0, 1.0) : 0.0;
    return point.distance_to(a + ab * t);
}

}  // namespace velmora::engine
