/*
 * Answers whether a point lies within a zone's outline and pulls outside points back onto it. Each
 * static query first resolves a limit node, then reads its outline in world coordinates from a
 * cache, then runs plain geometry on it. A missing limit, or an outline of fewer than three
 * points, means no restriction. Entering the tree also schedules the zone's collision merge and
 * texture watch.
 */
#include "game/zone/map_limit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/physics/shape_node.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/zone_texture_guard.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// Points this close to the outline count as on it: a clamped point must pass the inside
// test, and the world outline sits at coordinates of tens of thousands of pixels.
constexpr double ON_OUTLINE_TOLERANCE = 1e-6;

// Projects p on the segment and clamps to its ends. From (0,0) to (10,0), the point (3,4) gives t
// = 0.3 and (3,0); (15,4) gives 1.5, clamped to 1, hence (10,0). A segment of zero length returns
// its start, which avoids dividing by zero.
Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.length_squared();
    if (len2 <= 0.0) return a;
    const double t = std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
    return a + ab * t;
}

}  // namespace

MapLimit::MapLimit(std::string name) : engine::WorldNode(std::move(name)) {}

engine::ShapeNode* MapLimit::outline_node() const {
    for (int i = 0; i < child_count(); ++i)
        if (auto* shape = dynamic_cast<engine::ShapeNode*>(child(i))) return shape;
    return nullptr;
}

// Returns a reference to the cache, which a later call may rewrite: copy it to keep it, as
// get_polygon does.
const std::vector<Vec2>& MapLimit::get_world_polygon() const {
    const engine::ShapeNode* outline = outline_node();
    if (!outline) {
        _cached = false;
        _cached_source.clear();
        _cached_world.clear();
        return _cached_world;
    }
    const engine::PhysicsShape& shape = outline->shape();
    const bool polygon = shape.kind() == engine::PhysicsShape::Kind::Polygon ||
                         shape.kind() == engine::PhysicsShape::Kind::ConvexPolygon;
    // An empty list to refer to when the shape is not a polygon; such a shape yields an empty
    // outline.
    static const std::vector<Vec2> none;
    const std::vector<Vec2>& source = polygon ? shape.points() : none;
    const engine::Transform transform = outline->global_transform();
    const bool same_transform = _cached_transform.x == transform.x && _cached_transform.y == transform.y &&
                                _cached_transform.origin == transform.origin;
    // Both inputs are compared by value, so moving the node or editing its points is noticed at
    // the next call without any notification.
    if (_cached && same_transform && _cached_source == source) return _cached_world;
    _cached = true;
    _cached_transform = transform;
    _cached_source = source;
    _cached_world.clear();
    _cached_world.reserve(source.size());
    for (Vec2 p : source) _cached_world.push_back(transform.apply(p));
    return _cached_world;
}

// The zone path matters on a dedicated server only; elsewhere the first live limit of the group is
// used whatever the path. On the server an empty path finds no limit, so the queries treat the
// point as unrestricted.
MapLimit* MapLimit::_resolve_limit(engine::NodeTree* tree, const std::string& zone_path) {
    if (!tree) return nullptr;
    const NetworkManager* manager = NetworkManager::of(tree->root());
    if (manager && manager->is_dedicated_server) {
        // Every zone is hosted at once there: the first limit found would be any zone's.
        if (zone_path.empty()) return nullptr;
        return dynamic_cast<MapLimit*>(manager->zones().zone_map_limit(zone_path));
    }
    for (engine::Node* node : tree->nodes_in_group(GROUP))
        if (!node->is_queued_for_deletion())
            if (auto* limit = dynamic_cast<MapLimit*>(node)) return limit;
    return nullptr;
}

std::vector<Vec2> MapLimit::get_polygon(engine::NodeTree* tree, const std::string& zone_path) {
    const MapLimit* limit = _resolve_limit(tree, zone_path);
    return limit ? limit->get_world_polygon() : std::vector<Vec2>{};
}

bool MapLimit::is_within_bounds(engine::NodeTree* tree, Vec2 point, const std::string& zone_path) {
    const MapLimit* limit = _resolve_limit(tree, zone_path);
    if (!limit) return true;
    const std::vector<Vec2>& outline = limit->get_world_polygon();
    return outline.size() < 3 || _is_inside(outline, point);
}

Vec2 MapLimit::clamp_position(engine::NodeTree* tree, Vec2 point, const std::string& zone_path) {
    const MapLimit* limit = _resolve_limit(tree, zone_path);
    if (!limit) return point;
    const std::vector<Vec2>& outline = limit->get_world_polygon();
    if (outline.size() < 3 || _is_inside(outline, point)) return point;
    return _closest_point_on_polygon(point, outline);
}

// Even-odd test: a ray towards +x toggles the result at each edge it crosses. In the square from
// (0,0) to (10,10), the point (4,5) crosses only the side x = 10, so it is inside.
bool MapLimit::_is_inside(const std::vector<Vec2>& outline, Vec2 p) {
    const size_t n = outline.size();
    if (n == 0 || !p.is_finite()) return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = outline[i], b = outline[j];
        if (closest_on_segment(p, a, b).distance_squared_to(p) <= ON_OUTLINE_TOLERANCE * ON_OUTLINE_TOLERANCE)
            return true;
        // The first comparison counts a vertex at the ray's height for one side only, and rules
        // out horizontal edges, so the division never meets b.y equal to a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Unsigned: the same distance for a point inside or outside. An empty outline gives infinity.
double MapLimit::edge_distance(const std::vector<Vec2>& outline, Vec2 point) {
    double best = std::numeric_limits<double>::infinity();
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % n];
        best = std::min(best, closest_on_segment(point, a, b).distance_to(point));
    }
    return best;
}

Vec2 MapLimit::_closest_point_on_polygon(Vec2 point, const std::vector<Vec2>& outline) {
    if (outline.empty()) return point;
    // Starting from the first vertex gives a finite answer for a point that is not finite: its
    // distances never compare below infinity, so this value is returned.
    Vec2 best = outline.front();
    double best_d2 = std::numeric_limits<double>::infinity();
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 candidate = closest_on_segment(point, outline[i], outline[(i + 1) % n]);
        const double d2 = candidate.distance_squared_to(point);
        if (d2 < best_d2) {
            best_d2 = d2;
            best = candidate;
        }
    }
    return best;
}

void MapLimit::on_enter_tree() {
    add_to_group(GROUP);
    engine::Node* parent = get_parent();
    if (!parent || !tree()) return;
    // Deferred: the rest of the zone scene (its "Collision" layer among it) enters after us.
    tree()->call_deferred([root = engine::NodeRef<engine::Node>(parent)] {
        // The parent may be gone by the time the deferred call runs, hence the reference rather
        // than a raw pointer.
        engine::Node* zone = root.get();
        if (!zone) return;
        // A zone without such a layer is fine: merge ignores a null node.
        CollisionMerge::merge(zone->find_child(COLLISION_LAYER));
        ZoneTextureGuard::watch(zone);
    });
}

}  // namespace velmora::game
