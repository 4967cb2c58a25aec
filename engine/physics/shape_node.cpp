/*
 * Reports every change of shape, switch or placement to the parent collision object through the
 * same shapes_changed() call, and does nothing when the parent is not one.
 */
#include "engine/physics/shape_node.hpp"

#include "engine/physics/collision_object.hpp"

namespace velmora::engine {

ShapeNode::ShapeNode(std::string name) : WorldNode(std::move(name)) {}
ShapeNode::ShapeNode(std::string name, PhysicsShape shape) : WorldNode(std::move(name)), _shape(std::move(shape)) {}

// Only the direct parent counts: a shape below a plain node inside a body has no owner.
CollisionObject* ShapeNode::owner_object() const { return dynamic_cast<CollisionObject*>(get_parent()); }

void ShapeNode::notify_owner() {
    if (CollisionObject* o = owner_object()) o->shapes_changed();
}

void ShapeNode::set_shape(PhysicsShape shape) {
    _shape = std::move(shape);
    notify_owner();
}

void ShapeNode::set_disabled(bool disabled) {
    // Setting the same value again does not disturb the owner.
    if (_disabled == disabled) return;
    _disabled = disabled;
    notify_owner();
}

void ShapeNode::on_enter_tree() { notify_owner(); }
void ShapeNode::on_exit_tree() { notify_owner(); }
void ShapeNode::on_placement_changed() { notify_owner(); }

}  // namespace velmora::engine
