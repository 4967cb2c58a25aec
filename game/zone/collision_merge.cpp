/*
 * Replaces the collision of an isometric tile layer with one static body made of few large
 * quadrilaterals. merge accepts only tile sets whose single tile is a full diamond, then uses
 * shapes stored on the layer or lets compute cover the painted cells greedily. Where the area is
 * compact enough, the cells are cleared and a byte mask in the layer's metadata takes their place.
 * The query functions read that mask, or the cells when there is none, so they answer alike before
 * and after a merge.
 */
#include "game/zone/collision_merge.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/scene/field_codec.hpp"
#include "engine/scene/tile_catalog.hpp"

namespace velmora::game {

using engine::Cell;
using engine::Node;
using engine::TileCatalog;
using engine::TileLayer;
using engine::Variant;
using engine::Vec2;

namespace {

// The most bytes a dense grid of `cells` painted cells may take (see SMALL_BITMAP).
int64_t bitmap_budget(size_t cells) {
    // Both users spend one byte per position: the lattice grid below and the painted mask that
    // is_blocked reads.
    return std::max<int64_t>(CollisionMerge::SMALL_BITMAP,
                             CollisionMerge::BITMAP_BYTES_PER_CELL * static_cast<int64_t>(cells));
}

// Lattice points still waiting to be covered by a quadrilateral. Dense over the points'
// bounding box when that box is small next to the number of points, hashed otherwise, so
// two walls painted far apart never cost the rectangle between them.
class LatticeMarks {
public:
    LatticeMarks(const std::vector<std::pair<int64_t, int64_t>>& points) {
        // An empty list leaves the hashed form with nothing in it, so every point reads as
        // unmarked.
        if (points.empty()) return;
        int64_t min_u = points.front().first, max_u = min_u, min_v = points.front().second, max_v = min_v;
        for (const auto& [u, v] : points) {
            min_u = std::min(min_u, u);
            max_u = std::max(max_u, u);
            min_v = std::min(min_v, v);
            max_v = std::max(max_v, v);
        }
        // Both ends count, hence the + 1: u from -2 to 3 gives a width of 6.
        const int64_t width = max_u - min_u + 1, height = max_v - min_v + 1;
        // Both sides are below 2^26 (cells stay within CellGeometry::CELL_LIMIT), so the
        // product cannot overflow.
        if (width * height <= bitmap_budget(points.size())) {
            _dense = true;
            _min_u = min_u;
            _min_v = min_v;
            _width = width;
            _height = height;
            _grid.assign(static_cast<size_t>(width * height), 0);
        }
        for (const auto& [u, v] : points) set(u, v, true);
    }

    bool marked(int64_t u, int64_t v) const {
        if (_dense) {
            const int64_t x = u - _min_u, y = v - _min_v;
            // Points outside the box are simply unmarked. compute relies on this when it probes
            // one step past the last column or row.
            if (x < 0 || y < 0 || x >= _width || y >= _height) return false;
            return _grid[static_cast<size_t>(y * _width + x)] != 0;
        }
        return _hashed.count(key(u, v)) != 0;
    }
    void unmark(int64_t u, int64_t v) { set(u, v, false); }

private:
    static uint64_t key(int64_t u, int64_t v) {
        // u fills the high half and v the low half. Going through uint32_t keeps a negative v from
        // spreading its sign bits over u: (1, -1) becomes 0x00000001FFFFFFFF.
        return (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 32) | static_cast<uint32_t>(v);
    }
    void set(int64_t u, int64_t v, bool on) {
        if (_dense) {
            // Row by row, without a bounds test: only points of the constructor's list may be set
            // or cleared. compute respects this by clearing only points it found marked.
            _grid[static_cast<size_t>((v - _min_v) * _width + (u - _min_u))] = on ? 1 : 0;
        } else if (on) {
            _hashed.insert(key(u, v));
        } else {
            _hashed.erase(key(u, v));
        }
    }

    bool _dense = false;
    int64_t _min_u = 0, _min_v = 0, _width = 0, _height = 0;
    std::vector<uint8_t> _grid;
    std::unordered_set<uint64_t> _hashed;
};

const TileLayer* as_layer(const Node* node) { return dynamic_cast<const TileLayer*>(node); }

Variant rect_to_variant(const TileLayer::CellRect& r) {
    return Variant::array({r.position.x, r.position.y, r.size.x, r.size.y});
}

bool rect_from_variant(const Variant& v, TileLayer::CellRect& out) {
    // Exactly four integers in the order rect_to_variant writes them: x, y, width, height. A
    // negative size is refused, a zero size is not.
    if (!v.is_array() || v.size() != 4) return false;
    for (const Variant& n : v)
        if (!n.is_number_integer()) return false;
    out.position = Cell(v[0].get<int>(), v[1].get<int>());
    out.size = Cell(v[2].get<int>(), v[3].get<int>());
    return out.size.x >= 0 && out.size.y >= 0;
}

// Twice the signed area of a quadrilateral (shoelace).
double doubled_area(const Vec2* q) {
    // For (0,0), (2,0), (2,2), (0,2) the products are 0, 4, 4 and 0: the sum 8 is twice the area
    // of 4. The opposite winding gives -8, so callers that want only the size take the absolute
    // value.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += q[i].cross(q[(i + 1) % 4]);
    return sum;
}

// The authored quadrilaterals; nothing when the list is not a list of points, holds no
// complete quadrilateral, or one of them encloses no area (a slip of the author's tool).
// Taken as they stand, such lists would leave the zone without walls.
std::optional<std::vector<Vec2>> authored_shapes(const Variant& list) {
    if (!list.is_array() || list.size() < 4 || list.size() > engine::PhysicsShape::MAX_POINTS) return std::nullopt;
    std::vector<Vec2> points;
    points.reserve(list.size());
    for (const Variant& p : list) {
        Vec2 point;
        std::string error;
        // NaN or infinite coordinates are refused here because a NaN area would slip through the
        // comparison below.
        if (!engine::FieldCodec::read(p, point, error) || !std::isfinite(point.x) || !std::isfinite(point.y))
            return std::nullopt;
        points.push_back(point);
    }
    // Reads the points four by four and ignores an incomplete tail: 10 points give two
    // quadrilaterals and two unused points. The limit is doubled because doubled_area returns
    // twice the area.
    for (size_t i = 0; i + 4 <= points.size(); i += 4)
        if (std::abs(doubled_area(&points[i])) < CollisionMerge::MIN_SHAPE_AREA * 2.0) return std::nullopt;
    return points;
}

void add_body(TileLayer& layer, Node& parent, const std::vector<Vec2>& shapes) {
    auto body = std::make_unique<engine::StaticBody>(CollisionMerge::BODY_NAME);
    // Shape points are in the layer's local space. The body becomes a sibling of the layer, so it
    // needs the same local transform for the walls to fall on the tiles.
    body->set_local_transform(layer.local_transform());
    // An eligible tile set has exactly one physics layer.
    body->set_collision_layer(layer.catalog()->physics_layers().front().layer_bits);
    body->set_collision_mask(0);
    for (size_t i = 0; i + 4 <= shapes.size(); i += 4)
        body->add_shape(engine::PhysicsShape::convex_polygon({shapes[i], shapes[i + 1], shapes[i + 2], shapes[i + 3]}));
    parent.add_child(std::move(body));
}

}  // namespace

// The merge treats each painted cell as a completely solid diamond. A second tile, a second
// physics layer or a partial polygon would make the merged walls differ from the painted ones, so
// such sets are turned down.
bool CollisionMerge::is_full_diamond_tileset(const TileCatalog* set) {
    if (!set || set->shape() != engine::CellGeometry::Shape::Isometric) return false;
    if (set->physics_layers().size() != 1 || set->sources().size() != 1) return false;
    const TileCatalog::Source& source = set->sources().front();
    if (source.kind != TileCatalog::SourceKind::Atlas || source.tiles.size() != 1) return false;
    const TileCatalog::Tile& tile = source.tiles.front();
    if (tile.collision.empty() || tile.collision.front().size() != 1) return false;
    const engine::Polygon& polygon = tile.collision.front().front();
    if (polygon.size() != 4) return false;
    const Vec2 h = set->tile_size() * 0.5;
    // Each diamond corner needs a polygon point within the tolerance. The polygon may therefore
    // start at any corner and run in either direction.
    for (Vec2 corner : {Vec2(0, -h.y), Vec2(h.x, 0), Vec2(0, h.y), Vec2(-h.x, 0)}) {
        const bool near = std::any_of(polygon.begin(), polygon.end(),
                                      [&](Vec2 p) { return (p - corner).length() < CORNER_TOLERANCE; });
        if (!near) return false;
    }
    return true;
}

CollisionMerge::Result CollisionMerge::compute(const TileLayer& layer) {
    Result result;
    const std::vector<Cell> cells = layer.used_cells();
    if (cells.empty()) return result;

    const Vec2 h = layer.geometry().cell_size() * 0.5;
    // Steps from one diamond to its lower right (a) and lower left (b) neighbour. Each cell centre
    // is origin + u * a + v * b with whole u and v, which turns the diamonds into a plain square
    // grid.
    const Vec2 a(h.x, h.y), b(-h.x, h.y);
    const Vec2 origin = layer.cell_centre(cells.front());

    std::vector<std::pair<int64_t, int64_t>> lattice;  // (u, v)
    lattice.reserve(cells.size());
    for (Cell cell : cells) {
        const Vec2 d = layer.cell_centre(cell) - origin;
        // Solves that equation for u and v. With h = (32, 16), an offset of (0, 32) gives su = (0
        // + 2) / 2 = 1 and sv = 1, and a + b is indeed (0, 32). Rounding removes the
        // floating-point error.
        const double su = (d.x / h.x + d.y / h.y) / 2.0, sv = (d.y / h.y - d.x / h.x) / 2.0;
        lattice.emplace_back(std::llround(su), std::llround(sv));
    }
    LatticeMarks marks(lattice);
    // Row by row, then along u: the first point still marked is then the left end of its run, so
    // growing only towards larger u and v misses nothing behind it.
    std::sort(lattice.begin(), lattice.end(), [](const auto& l, const auto& r) {
        return l.second != r.second ? l.second < r.second : l.first < r.first;
    });

    auto corner = [&](int64_t x, int64_t y) {
        return origin + a * static_cast<double>(x) + b * static_cast<double>(y);
    };
    for (const auto& [u, v] : lattice) {
        // Already covered by an earlier quadrilateral.
        if (!marks.marked(u, v)) continue;
        int64_t ue = u;
        while (marks.marked(ue + 1, v)) ++ue;
        int64_t ve = v;
        // Adds a row only if it is marked over the full width u to ue. For (0,0), (1,0), (2,0),
        // (0,1) the first shape takes the three points of row 0 and stops, as (1,1) is missing;
        // (0,1) then becomes a shape of its own.
        for (;;) {
            bool full = true;
            for (int64_t x = u; x <= ue && full; ++x) full = marks.marked(x, ve + 1);
            if (!full) break;
            ++ve;
        }
        // Clearing the covered points keeps later shapes from overlapping this one and ensures
        // that each cell is covered once.
        for (int64_t y = v; y <= ve; ++y)
            for (int64_t x = u; x <= ue; ++x) marks.unmark(x, y);
        // The order is top, right, bottom, left, each half a diamond beyond the outermost centre.
        // A single cell at the origin with h = (32, 16) gives (0, -16), (32, 0), (0, 16) and (-32,
        // 0).
        result.shapes.push_back(corner(u, v) - (a + b) * 0.5);
        result.shapes.push_back(corner(ue, v) + (a - b) * 0.5);
        result.shapes.push_back(corner(ue, ve) + (a + b) * 0.5);
        result.shapes.push_back(corner(u, ve) + (b - a) * 0.5);
    }

    result.rect = layer.used_rect();
    // Widened to 64 bits before multiplying, since two large sides could overflow an int. Above
    // the budget the mask stays empty, and merge then keeps the cells.
    const int64_t area = static_cast<int64_t>(result.rect.size.x) * result.rect.size.y;
    if (area <= bitmap_budget(cells.size())) result.bits = layer.painted_mask(result.rect);
    return result;
}

void CollisionMerge::merge(Node* node) {
    auto* layer = dynamic_cast<TileLayer*>(node);
    if (!layer) return;
    Node* parent = layer->get_parent();
    // An existing body of that name means the parent has been handled, so a repeated call adds no
    // second set of walls.
    if (!parent || parent->find_child(BODY_NAME)) return;
    if (!is_full_diamond_tileset(layer->catalog().get())) return;

    if (layer->has_meta(META_SHAPES)) {
        // An unusable list does not end the merge: after the log line the shapes are computed from
        // the cells instead. With a usable list the cells stay and no mask is written.
        if (auto shapes = authored_shapes(layer->get_meta(META_SHAPES))) {
            add_body(*layer, *parent, *shapes);
            layer->set_enabled(false);
            return;
        }
        engine::log_error(
            engine::format_text("Collision préparée illisible sur %s : fusion recalculée", layer->path().c_str()));
    }

    Result result = compute(*layer);
    // With nothing painted there is no body to add, and the layer is left as it was.
    if (result.empty()) return;
    add_body(*layer, *parent, result.shapes);
    layer->set_meta(META_RECT, rect_to_variant(result.rect));
    // The cells may go only when the mask holds the same information. Clearing them without it
    // would make is_blocked report every cell as free.
    if (!result.bits.empty()) {
        layer->set_meta(META_BITS, Variant::binary(std::move(result.bits)));
        layer->clear_cells();
    }
    layer->set_enabled(false);
}

bool CollisionMerge::is_blocked(const Node* node, Cell cell) {
    const TileLayer* layer = as_layer(node);
    if (!layer) return false;
    // No mask means that the cells were not cleared by a merge, so the layer can answer itself.
    if (!layer->has_meta(META_BITS)) return layer->has_tile(cell);
    const Variant bits = layer->get_meta(META_BITS);
    TileLayer::CellRect rect;
    if (!bits.is_binary() || !rect_from_variant(layer->get_meta(META_RECT), rect)) return layer->has_tile(cell);
    const auto& bytes = bits.get_binary();
    // A mask whose length does not match its rectangle cannot be indexed reliably; the cells are
    // asked instead.
    if (static_cast<int64_t>(bytes.size()) != static_cast<int64_t>(rect.size.x) * rect.size.y)
        return layer->has_tile(cell);
    // Subtracting in 64 bits avoids overflow for cells far from the rectangle. Anything outside it
    // was not painted and is free.
    const int64_t x = static_cast<int64_t>(cell.x) - rect.position.x;
    const int64_t y = static_cast<int64_t>(cell.y) - rect.position.y;
    if (x < 0 || y < 0 || x >= rect.size.x || y >= rect.size.y) return false;
    // For a rectangle at (10, 5) of size 4 x 3, cell (12, 6) has x = 2 and y = 1, so its byte is 1
    // * 4 + 2 = 6.
    return bytes[static_cast<size_t>(y * rect.size.x + x)] != 0;
}

bool CollisionMerge::is_point_blocked(const Node* node, Vec2 world_point) {
    const TileLayer* layer = as_layer(node);
    if (!layer) return false;
    return is_blocked(layer, layer->cell_at_global(world_point));
}

bool CollisionMerge::is_area_blocked(const Node* node, Vec2 world_point, double clearance) {
    const TileLayer* layer = as_layer(node);
    if (!layer) return false;
    // Samples the centre and four points at the clearance distance along the world axes, and stops
    // at the first blocked one.
    for (Vec2 offset : {Vec2(0, 0), Vec2(clearance, 0), Vec2(-clearance, 0), Vec2(0, clearance), Vec2(0, -clearance)})
        if (is_point_blocked(layer, world_point + offset)) return true;
    return false;
}

bool CollisionMerge::has_ground(const Node* node, Vec2 world_point) {
    const TileLayer* ground = as_layer(node);
    // Without a ground layer every point counts as ground. The blocking queries answer false for a
    // missing layer, so in both cases its absence restricts no movement.
    if (!ground) return true;
    return ground->has_tile(ground->cell_at_global(world_point));
}

}  // namespace velmora::game
