#pragma once
// The one primitive the narrow phase knows: a convex core of one point (a disc once
// rounded), two points (a segment, or a capsule once rounded) or three and more points
// (a convex polygon, in either winding), in world coordinates, grown by `radius`. Every
// shape kind is broken into such pieces when a body is placed, so one set of tests serves
// circle against polygon as well as capsule against wall segment. Plain value; built and
// read on the main thread by the physics space, usable from any thread.
#include <optional>
#include <vector>

#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

class ConvexPiece {
public:
    // How two pieces stand: `distance` is the gap between them (negative when they
    // overlap, by that depth) and `normal` the unit direction that moves the first away
    // from the second.
    struct Separation {
        double distance = 0.0;
        Vec2 normal;
        Vec2 point;  // on b's surface nearest a (the deepest point of a when they overlap)
    };
    struct RayHit {
        double fraction = 0.0;  // along from -> to, 0..1
        Vec2 normal;            // facing the ray's start; zero when the ray starts inside
    };

    ConvexPiece() = default;
    // Non-finite points make an empty piece (no point), which nothing ever touches.
    ConvexPiece(std::vector<Vec2> points, double radius);

    const std::vector<Vec2>& points() const { return _points; }
    double radius() const { return _radius; }
    bool empty() const { return _points.empty(); }
    const Rect& bounds() const { return _bounds; }
    Vec2 centre() const;
    // Half the thickness of the thinnest part: how far the piece may move in one sample
    // of a swept motion without skipping over a thin wall.
    double inner_extent() const;

    bool contains_point(Vec2 p) const;
    // `a` shifted by `offset_a`, against `b`.
    static Separation separation(const ConvexPiece& a, Vec2 offset_a, const ConvexPiece& b);
    static Separation separation(const ConvexPiece& a, const ConvexPiece& b) { return separation(a, {}, b); }
    // The first point where the segment from -> to enters the piece.
    std::optional<RayHit> ray_cast(Vec2 from, Vec2 to) const;

private:
    std::vector<Vec2> _points;
    double _radius = 0.0;
    Rect _bounds;
};

}  // namespace velmora::engine
