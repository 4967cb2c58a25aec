#pragma once
// What every solid or sensing thing in a physics space shares: its collision layer bits
// (what it is) and mask bits (what it looks for), its shapes, and its registration in the
// space of its zone. Shapes come from two places: shapes added in code (a merged wall
// body holds hundreds) and ShapeNode children (so a unit's body point is its shape
// child's position). The object finds its space through the tree's PhysicsWorld when it
// enters the tree, leaves it when it exits, and keeps its placed pieces and broad-phase
// boxes in step with its transform: at once when it moves itself, at the next physics
// step when an ancestor moves. StaticBody, CharacterBody and SensorArea derive from it;
// a game class that overrides on_enter_tree, on_exit_tree or on_placement_changed calls
// this class's version too. Main thread, every peer.
#include <cstdint>
#include <vector>

#include "engine/math/transform.hpp"
#include "engine/physics/convex_piece.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class PhysicsSpace;
class ShapeNode;

class CollisionObject : public WorldNode {
public:
    enum class Kind { Static, Character, Area };

    ~CollisionObject() override;

    Kind kind() const { return _kind; }
    bool is_area() const { return _kind == Kind::Area; }

    // --- layers and masks ------------------------------------------------------------
    // Bit 1 (value 1) for both by default. A body stops against what its mask shares a bit
    // with; an area senses what its mask shares a bit with.
    void set_collision_layer(uint32_t bits) { _layer = bits; }
    uint32_t collision_layer() const { return _layer; }
    void set_collision_mask(uint32_t bits) { _mask = bits; }
    uint32_t collision_mask() const { return _mask; }
    void set_collision_layer_bit(int bit_index, bool on);  // bit_index 0..31
    void set_collision_mask_bit(int bit_index, bool on);
    bool collision_layer_bit(int bit_index) const;
    bool collision_mask_bit(int bit_index) const;

    // --- shapes ----------------------------------------------------------------------
    // Shapes held by the object itself, placed by `local` (relative to the object).
    // Returns the shape's index; own shapes come first, ShapeNode children after them in
    // child order.
    int add_shape(PhysicsShape shape, const Transform& local = {});
    void clear_shapes();
    int own_shape_count() const { return static_cast<int>(_own_shapes.size()); }
    // The ShapeNode behind a shape index, nullptr for an own shape.
    ShapeNode* shape_node(int shape_index) const;

    // --- placement in the space ------------------------------------------------------
    PhysicsSpace* space() const { return _space; }
    // The placed pieces as of the last refresh, and which shape each came from.
    const std::vector<ConvexPiece>& world_pieces() const { return _pieces; }
    int piece_shape(size_t piece) const { return _piece_shape[piece]; }
    Rect world_bounds() const { return _bounds; }
    // Recomputes the placed pieces when the object, one of its ancestors or a shape moved
    // or changed; returns whether anything changed. The space calls it every step.
    bool refresh_placement();

protected:
    CollisionObject(Kind kind, std::string name);

    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_placement_changed() override;

private:
    friend class PhysicsSpace;
    friend class PhysicsWorld;
    friend class ShapeNode;

    struct OwnShape {
        PhysicsShape shape;
        Transform local;
    };

    void shapes_changed();
    void rebuild_pieces(const Transform& global);

    Kind _kind;
    uint32_t _layer = 1;
    uint32_t _mask = 1;
    std::vector<OwnShape> _own_shapes;
    std::vector<ConvexPiece> _pieces;
    std::vector<int> _piece_shape;
    Rect _bounds;
    Transform _placed_transform;
    bool _pieces_dirty = true;

    // Kept by the space.
    PhysicsSpace* _space = nullptr;
    struct Proxy {
        int grid_id;
        uint32_t ref;
    };
    std::vector<Proxy> _proxies;
    size_t _slot = 0;  // index in the space's object list
    bool _dirty_listed = false;
    uint64_t _serial = 0;  // unique per registration, orders area events
    uint32_t _query_stamp = 0;
};

}  // namespace velmora::engine
