/*
 * Filters changes to the layer: a non-finite offset or scale leaves the old value, and
 * visibility_changed fires only on a real change.
 */
#include "engine/scene/draw_layer.hpp"

namespace velmora::engine {

DrawLayer::DrawLayer(std::string name) : Node(std::move(name)) {}

void DrawLayer::set_offset(Vec2 offset) {
    if (offset.is_finite()) _offset = offset;
}

void DrawLayer::set_scale(Vec2 scale) {
    if (scale.is_finite()) _scale = scale;
}

void DrawLayer::set_visible(bool on) {
    if (_visible == on) return;
    _visible = on;
    visibility_changed.emit();
}

}  // namespace velmora::engine
