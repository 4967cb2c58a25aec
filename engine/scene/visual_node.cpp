/*
 * Keeps a node's drawing state and works out what it inherits by walking up its parents at each
 * query. Nothing inherited is cached, so moving a node to another parent needs no refresh.
 * Modulation, z index and render layers climb through the nearest visual ancestor, a walk that
 * ends at a draw layer; visibility does its own walk because the layer's own flag counts there.
 */
#include "engine/scene/visual_node.hpp"

#include <algorithm>

#include "engine/scene/draw_layer.hpp"

namespace velmora::engine {

VisualNode::VisualNode(std::string name) : Node(std::move(name)) {}

void VisualNode::set_visible(bool on) {
    // Setting the same value again neither redraws nor emits. On a real change the flag is stored
    // first, so listeners read the new state.
    if (_visible == on) return;
    _visible = on;
    queue_redraw();
    visibility_changed.emit();
}

VisualNode* VisualNode::visual_parent() const {
    for (Node* p = get_parent(); p; p = p->get_parent()) {
        if (dynamic_cast<DrawLayer*>(p)) return nullptr;
        if (auto* v = dynamic_cast<VisualNode*>(p)) return v;
    }
    return nullptr;
}

DrawLayer* VisualNode::draw_layer() const {
    for (Node* p = get_parent(); p; p = p->get_parent())
        if (auto* layer = dynamic_cast<DrawLayer*>(p)) return layer;
    return nullptr;
}

bool VisualNode::is_visible_in_tree() const {
    for (const Node* p = this; p; p = p->get_parent()) {
        // The layer has the last word: nothing above it is consulted.
        if (auto* layer = dynamic_cast<const DrawLayer*>(p)) return layer->is_visible();
        if (auto* v = dynamic_cast<const VisualNode*>(p); v && !v->_visible) return false;
    }
    return true;
}

void VisualNode::set_modulate(const Color& c) {
    _modulate = c;
    queue_redraw();
}

void VisualNode::set_self_modulate(const Color& c) {
    _self_modulate = c;
    queue_redraw();
}

Color VisualNode::inherited_modulate() const {
    Color c = _modulate;
    // Self modulation is left out on purpose, since children must not inherit it; draw_modulate
    // adds it for this node alone.
    for (const VisualNode* p = visual_parent(); p; p = p->visual_parent()) c = p->_modulate * c;
    return c;
}

Color VisualNode::draw_modulate() const { return inherited_modulate() * _self_modulate; }

void VisualNode::set_z_index(int z) {
    _z_index = std::clamp(z, Z_MIN, Z_MAX);
    queue_redraw();
}

void VisualNode::set_z_relative(bool relative) {
    _z_relative = relative;
    queue_redraw();
}

int VisualNode::effective_z_index() const {
    long z = _z_index;
    if (_z_relative)
        for (const VisualNode* p = visual_parent(); p; p = p->visual_parent()) {
            z += p->_z_index;
            // An absolute ancestor still adds its own value before the sum stops. With 5 here, 10
            // on a relative parent and 100 on an absolute grandparent, the result is 115, and the
            // clamp applies once to that total.
            if (!p->_z_relative) break;
        }
    return static_cast<int>(std::clamp<long>(z, Z_MIN, Z_MAX));
}

void VisualNode::set_render_layer_bit(int bit_index, bool on) {
    // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined, so such
    // indexes are ignored. Index 0 is the bit of value 1.
    if (bit_index < 0 || bit_index > 31) return;
    const uint32_t bit = 1u << bit_index;
    _render_layers = on ? (_render_layers | bit) : (_render_layers & ~bit);
}

bool VisualNode::render_layer_bit(int bit_index) const {
    if (bit_index < 0 || bit_index > 31) return false;
    return (_render_layers >> bit_index) & 1u;
}

bool VisualNode::is_drawn_in_view(uint32_t view_mask) const {
    // Each node on the way up must share a bit with the mask, though not the same one: bits 1
    // under a parent with bits 2 pass for mask 3 and fail for mask 1. A zero mask draws nothing.
    for (const VisualNode* v = this; v; v = v->visual_parent())
        if ((v->_render_layers & view_mask) == 0) return false;
    return true;
}

}  // namespace velmora::engine
