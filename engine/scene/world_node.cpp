/*
 * Keeps a node's placement relative to its visual parent and announces changes to it. Local
 * setters store the value and go through placement_changed; the global ones first convert through
 * the inverse of the parent's draw transform, then reuse the local ones.
 */
#include "engine/scene/world_node.hpp"

#include <cmath>

namespace velmora::engine {

WorldNode::WorldNode(std::string name) : VisualNode(std::move(name)) {}

void WorldNode::placement_changed() {
    // The serial goes up before the hook runs, so an override of on_placement_changed already
    // reads the new number.
    ++_placement_serial;
    queue_redraw();
    on_placement_changed();
}

void WorldNode::set_position(Vec2 p) {
    if (!p.is_finite() || p == _position) return;
    _position = p;
    placement_changed();
}

void WorldNode::set_rotation(double radians) {
    if (!std::isfinite(radians) || radians == _rotation) return;
    _rotation = radians;
    placement_changed();
}

void WorldNode::set_scale(Vec2 s) {
    if (!s.is_finite() || s == _scale) return;
    _scale = s;
    placement_changed();
}

// Unlike the single setters, this one does not compare with the old values: setting the same
// finite transform again still raises the serial.
void WorldNode::set_local_transform(const Transform& t) {
    if (!t.x.is_finite() || !t.y.is_finite() || !t.origin.is_finite()) return;
    _position = t.origin;
    _rotation = t.rotation();
    _scale = t.scale();
    placement_changed();
}

Transform WorldNode::global_transform() const {
    const Transform local = local_transform();
    const VisualNode* parent = visual_parent();
    return parent ? parent->draw_transform() * local : local;
}

void WorldNode::set_global_position(Vec2 p) {
    if (!p.is_finite()) return;
    const VisualNode* parent = visual_parent();
    set_position(parent ? parent->draw_transform().inverse().apply(p) : p);
}

void WorldNode::set_global_transform(const Transform& t) {
    const VisualNode* parent = visual_parent();
    set_local_transform(parent ? parent->draw_transform().inverse() * t : t);
}

}  // namespace velmora::engine
