/*
 * Answers containment and overlap questions about rectangles and builds new ones from them. The
 * corner opposite position is derived from size on demand, and the methods expect a size that is
 * not negative, as none of them normalises it.
 */
#pragma once
// An axis-aligned rectangle: position is the top-left corner, size grows right and down.
#include <algorithm>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

struct Rect {
    Vec2 position;
    Vec2 size;

    constexpr Rect() = default;
    constexpr Rect(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : position(x, y), size(w, h) {}

    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    constexpr double area() const { return size.x * size.y; }
    // Left and top edges are inside, right and bottom are not, so a point on the border of two
    // adjoining rectangles belongs to one. From x 0 with width 10, 0 is inside and 10 is not.
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    // Strict comparisons: rectangles that merely share an edge do not intersect.
    constexpr bool intersects(const Rect& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    // Shared edges are allowed, so a rectangle encloses itself.
    constexpr bool encloses(const Rect& o) const {
        return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x && o.end().y <= end().y;
    }
    // An empty rectangle still counts by its position: merging with a default Rect stretches the
    // result to the origin.
    Rect merged(const Rect& o) const {
        Vec2 a{std::min(position.x, o.position.x), std::min(position.y, o.position.y)};
        Vec2 b{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
        return {a, b - a};
    }
    Rect expanded_to(Vec2 p) const {
        Vec2 a{std::min(position.x, p.x), std::min(position.y, p.y)};
        Vec2 b{std::max(end().x, p.x), std::max(end().y, p.y)};
        return {a, b - a};
    }
    Rect grown(double by) const { return {position - Vec2{by, by}, size + Vec2{by * 2, by * 2}}; }
    // The result can lie on the right or bottom edge, which has_point excludes.
    Vec2 clamp_point(Vec2 p) const {
        return {std::clamp(p.x, position.x, end().x), std::clamp(p.y, position.y, end().y)};
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace velmora::engine
