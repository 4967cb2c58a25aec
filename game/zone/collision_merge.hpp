#pragma once
// CollisionMerge: turns the painted walls of an isometric zone's "Collision" tile layer
// into a few large convex quadrilaterals on one static body ("CollisionFusionnee", a
// sibling of the layer), then empties and switches the layer off. Designers paint walls
// cell by cell with a tile set holding a single full diamond; a zone has thousands of
// such cells, and one shape per cell would flood the broad phase on the server, which
// hosts every zone at once.
//
// After a merge the layer keeps its painted cells as a bitmap in its metadata
// ("collision_rect" and "collision_bits"), so the blocked-cell tests below give the same
// answer before and after, which the zone navigation relies on. The bitmap covers the
// used rectangle only, and only while that rectangle is not far larger than the painted
// cells themselves: a sparse layer (two walls thousands of cells apart) keeps its tiles
// instead, switched off, and is asked through them. A zone author may also prepare the
// quadrilaterals ("collision_shapes", four points each, in the layer's coordinates).
//
// A class of static functions. Called by the zone limit's readiness hook at the end of
// the frame in which a zone scene entered the tree, on clients and on the server alike;
// the tests are used by navigation, monster spawners and the arena. Main thread.
#include <cstdint>
#include <vector>

#include "engine/math/vec2.hpp"
#include "engine/scene/cell_geometry.hpp"
#include "engine/scene/tile_layer.hpp"

namespace velmora::engine {
class Node;
class TileCatalog;
}  // namespace velmora::engine

namespace velmora::game {

class CollisionMerge {
public:
    static constexpr const char* BODY_NAME = "CollisionFusionnee";
    static constexpr const char* META_BITS = "collision_bits";
    static constexpr const char* META_RECT = "collision_rect";
    static constexpr const char* META_SHAPES = "collision_shapes";

    // A diamond corner of the tile's polygon may be this far off (pixels) and still count.
    static constexpr double CORNER_TOLERANCE = 0.6;
    // The bitmap is kept while it costs at most this many bytes per painted cell, or fits
    // in SMALL_BITMAP bytes whatever the layer; past that the layer keeps its tiles.
    static constexpr int64_t BITMAP_BYTES_PER_CELL = 16;
    static constexpr int64_t SMALL_BITMAP = 1 << 16;
    // A prepared quadrilateral enclosing less than this (square pixels) is degenerate: the
    // whole prepared list is then refused and the walls are computed from the tiles.
    static constexpr double MIN_SHAPE_AREA = 1.0;

    struct Result {
        // Four points per quadrilateral, in the layer's coordinates.
        std::vector<engine::Vec2> shapes;
        // The used rectangle of the layer, in cells.
        engine::TileLayer::CellRect rect;
        // One byte per cell of `rect`, row after row (1 = painted); empty when the layer is
        // too sparse for a bitmap (see above).
        std::vector<uint8_t> bits;
        bool empty() const { return shapes.empty(); }
        size_t quad_count() const { return shapes.size() / 4; }
    };

    // Merges the layer once (later calls on the same zone do nothing). A null node, a node
    // that is not a tile layer, a layer without a parent or whose tile set is not a single
    // full diamond is left as it is.
    static void merge(engine::Node* layer);
    // The quadrilaterals, rectangle and bitmap of the layer's painted cells; empty when
    // nothing is painted. Leaves the layer unchanged.
    static Result compute(const engine::TileLayer& layer);

    // Whether a cell is a wall: false without a layer; from the stored bitmap after a
    // computed merge (false outside its rectangle), else from the layer's tiles.
    static bool is_blocked(const engine::Node* layer, engine::Cell cell);
    // The same for the cell under a world point.
    static bool is_point_blocked(const engine::Node* layer, engine::Vec2 world_point);
    // The point or any of the four points `clearance` away along the axes is blocked.
    static bool is_area_blocked(const engine::Node* layer, engine::Vec2 world_point, double clearance);
    // True without a ground layer; otherwise whether the cell under the point is painted.
    static bool has_ground(const engine::Node* ground_layer, engine::Vec2 world_point);

    // The merge's eligibility test: an isometric catalog with one physics layer and one
    // atlas source of one tile, whose only polygon on physics layer 0 is the full diamond.
    static bool _is_full_diamond_tileset(const engine::TileCatalog* tile_set);
};

}  // namespace velmora::game
