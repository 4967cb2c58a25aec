#pragma once
// MapLimit: the zone limit, one node in every zone scene (the "Map_Limit" layer of a zone
// map), member of the group "map_limit". Its child outline (a ZoneOutline, or any shape
// node holding a polygon) draws the walkable outline of the zone; everything that moves or
// places a unit asks the static functions below whether a point is inside its zone and
// where the nearest allowed point is. On a client the one zone scene in the tree owns the
// one limit; the dedicated server hosts every zone at once in overlapping coordinates, so
// there a limit is always looked up by zone path, and an empty path finds none.
//
// Entering the tree is also the zone's readiness hook: at the end of that frame, once the
// whole scene is in, the zone's "Collision" layer is merged (CollisionMerge) and its
// textures are watched (ZoneTextureGuard, which does nothing on the server).
// Main thread, every peer.
#include <limits>
#include <string>
#include <vector>

#include "engine/math/transform.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class NodeTree;
class ShapeNode;
}  // namespace velmora::engine

namespace velmora::game {

class MapLimit : public engine::WorldNode {
public:
    static constexpr const char* GROUP = "map_limit";
    // The zone root's child that holds the painted walls.
    static constexpr const char* COLLISION_LAYER = "Collision";

    explicit MapLimit(std::string name = "MapLimit");

    // The outline in world coordinates, in drawing order (edge i joins point i to i + 1,
    // the last one closes it). Computed again only when the outline node moved or its
    // points changed.
    const std::vector<engine::Vec2>& get_world_polygon() const;
    // The child that carries the outline, or null.
    engine::ShapeNode* outline_node() const;

    // --- lookups by zone path (an empty path: the zone of this process) -----------------
    // On the dedicated server: the limit below the hosted root of the path's base zone;
    // nothing for an empty path or a zone that is not hosted. Elsewhere: the first limit
    // of the tree, whatever the path.
    static MapLimit* resolve_limit(engine::NodeTree* tree, const std::string& zone_path);
    // The resolved limit's world outline; empty without a limit.
    static std::vector<engine::Vec2> get_polygon(engine::NodeTree* tree, const std::string& zone_path = {});
    // True without a limit or with an outline of fewer than three points.
    static bool is_within_bounds(engine::NodeTree* tree, engine::Vec2 point, const std::string& zone_path = {});
    // The point when it is inside (or there is nothing to test against); else the closest
    // point of the outline, which itself passes the inside test.
    static engine::Vec2 clamp_position(engine::NodeTree* tree, engine::Vec2 point, const std::string& zone_path = {});

    // --- outline geometry --------------------------------------------------------------
    // Even-odd rule; a point on the outline (within a small tolerance) is inside.
    static bool is_inside(const std::vector<engine::Vec2>& outline, engine::Vec2 point);
    // The smallest distance from the point to an edge; infinity for an empty outline.
    static double edge_distance(const std::vector<engine::Vec2>& outline, engine::Vec2 point);
    // The closest point over all edges, the earlier edge winning a tie.
    static engine::Vec2 closest_point_on_polygon(engine::Vec2 point, const std::vector<engine::Vec2>& outline);

protected:
    void on_enter_tree() override;

private:
    mutable bool _cached = false;
    mutable engine::Transform _cached_transform;
    mutable std::vector<engine::Vec2> _cached_source;
    mutable std::vector<engine::Vec2> _cached_world;
};

}  // namespace velmora::game
