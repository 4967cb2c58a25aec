#pragma once
// The geometry of one object that a zone designer drew on an object layer of a map: its
// kind, its size and, for rectangles, polygons and polylines, its points relative to the
// object's position (in world pixels, before the object's rotation, which the node
// carries). Nodes that want their outline (zone limits, areas) receive it through
// MapShapeReceiver when the map builds them. Plain value, any thread.
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

struct MapShape {
    // GCC's -Wshadow reports this scoped enumerator against the namespace's `Polygon`
    // (tile_catalog.hpp) although `Kind::Polygon` can never hide it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Kind { Point, Rectangle, Ellipse, Polygon, Polyline, Tile };
#pragma GCC diagnostic pop
    Kind kind = Kind::Point;
    Vec2 size;                 // width and height as drawn (rectangles, ellipses, tiles)
    std::vector<Vec2> points;  // corners of a rectangle, points of a polygon or polyline
    bool operator==(const MapShape&) const = default;
};

}  // namespace velmora::engine
