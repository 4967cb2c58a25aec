#pragma once
// A shape placed as a child of a collision object: its position, rotation and scale place
// the shape within the object, so the global position of a unit's shape child is where
// paths and line-of-walk tests start from. Switching it off takes the shape out of the
// space without removing the node. Outside a collision object it holds its shape as data
// only (a zone outline reads its points). Main thread, every peer.
#include "engine/physics/physics_shape.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class CollisionObject;

class ShapeNode : public WorldNode {
public:
    explicit ShapeNode(std::string name = "ShapeNode");
    ShapeNode(std::string name, PhysicsShape shape);

    void set_shape(PhysicsShape shape);
    const PhysicsShape& shape() const { return _shape; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }

    // The collision object this node shapes (its parent), or nullptr.
    CollisionObject* owner_object() const;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_placement_changed() override;

private:
    void notify_owner();

    PhysicsShape _shape;
    bool _disabled = false;
};

}  // namespace velmora::engine
