#pragma once
// Eight-way facing used by animations: index 0 is east and indices turn clockwise on
// screen, so 2 is south, 4 west and 6 north.
#include <cmath>
#include <numbers>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

constexpr int DIRECTION_COUNT = 8;

// The direction index nearest to a vector; the zero vector gives `fallback`.
inline int direction_index(Vec2 v, int fallback = 2) {
    if (v.length_squared() <= 1e-12 || !v.is_finite()) return fallback;
    double sector = std::atan2(v.y, v.x) / (std::numbers::pi / 4.0);
    int i = static_cast<int>(std::lround(sector));
    return ((i % DIRECTION_COUNT) + DIRECTION_COUNT) % DIRECTION_COUNT;
}

inline Vec2 direction_vector(int index) {
    int i = ((index % DIRECTION_COUNT) + DIRECTION_COUNT) % DIRECTION_COUNT;
    return Vec2::from_angle(i * std::numbers::pi / 4.0);
}

}  // namespace velmora::engine
