#pragma once
// The outline of something solid, in the local coordinates of whatever carries it: a
// circle, a rectangle (centred), a capsule (upright, `height` from end to end), a convex
// polygon, a polygon of any form (cut into convex parts when it is concave) or a chain of
// loose wall segments (concave outlines with no inside, as designers draw zone walls).
// Shapes are plain values: bodies and shape nodes hold copies, queries take one. When a
// body is placed, `pieces` turns the shape into the convex pieces the narrow phase tests.
// Any thread.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/transform.hpp"
#include "engine/physics/convex_piece.hpp"

namespace velmora::engine {

class PhysicsShape {
public:
    // GCC's -Wshadow reports this scoped enumerator against the namespace's `Polygon`
    // (tile_catalog.hpp) although `Kind::Polygon` can never hide it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Kind { None, Circle, Rectangle, Capsule, ConvexPolygon, Polygon, Segments };
#pragma GCC diagnostic pop

    // Designer data is untrusted: past this many points a polygon or chain is refused.
    static constexpr size_t MAX_POINTS = 65536;

    PhysicsShape() = default;
    static PhysicsShape circle(double radius);
    static PhysicsShape rectangle(Vec2 size);
    static PhysicsShape capsule(double radius, double height);
    // Points in order (either winding). A set that is not convex becomes its convex hull.
    static PhysicsShape convex_polygon(std::vector<Vec2> points);
    // A closed outline of any simple form; concave ones are split into triangles.
    static PhysicsShape polygon(std::vector<Vec2> points);
    // Loose segments: points taken two by two (a, b, c, d -> a-b and c-d).
    static PhysicsShape segments(std::vector<Vec2> points);
    // A chain through the points; `closed` joins the last one back to the first.
    static PhysicsShape polyline(const std::vector<Vec2>& points, bool closed);

    // The shape as scene files write it: {"kind": "circle", "radius": 8},
    // {"kind": "rectangle", "size": [w, h]}, {"kind": "capsule", "radius": r, "height": h},
    // {"kind": "convex_polygon" | "polygon" | "segments", "points": [[x, y], ...]};
    // null for no shape.
    Variant to_record() const;
    // Nothing, with a French reason, for a record that is not one of those (unknown kind,
    // missing or non-finite numbers, too many points).
    static std::optional<PhysicsShape> from_record(const Variant& record, std::string& error);

    Kind kind() const { return _kind; }
    bool is_empty() const { return _kind == Kind::None; }
    double radius() const { return _radius; }
    double height() const { return _height; }
    Vec2 size() const { return _size; }
    // The points as given (polygon kinds and segments).
    const std::vector<Vec2>& points() const { return _points; }

    // The convex pieces of the shape placed by `to_world`. Radii follow the largest
    // scale axis; anything not finite gives no piece.
    std::vector<ConvexPiece> pieces(const Transform& to_world) const;
    // Axis-aligned box of the placed shape.
    Rect bounds(const Transform& to_world) const;

private:
    Kind _kind = Kind::None;
    double _radius = 0.0;
    double _height = 0.0;
    Vec2 _size;
    std::vector<Vec2> _points;
    // Convex parts in local coordinates (polygon kinds), computed once.
    std::vector<std::vector<Vec2>> _parts;
};

}  // namespace velmora::engine
