#pragma once
// A separate drawing layer: its visual descendants are drawn in the layer's own space (by
// default the screen: no camera), after every layer of a lower index and before every layer
// of a higher one. The world itself is layer 0; HUDs and menus sit in layers above it and
// the loading screen at 100. It owns only its index, offset, scale and visibility; the
// renderer sorts layers by index, then tree order. Main thread, clients (built on the
// server with the scenes that contain it, never drawn there).
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/transform.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

class DrawLayer : public Node {
public:
    explicit DrawLayer(std::string name = "DrawLayer");

    void set_layer(int layer) { _layer = layer; }
    int layer() const { return _layer; }
    // Where the layer's origin sits in view pixels; non-finite values are refused.
    void set_offset(Vec2 offset);
    Vec2 offset() const { return _offset; }
    void set_scale(Vec2 scale);
    Vec2 scale() const { return _scale; }
    // When on, the layer's contents move with the current camera (as the world does),
    // keeping its own index in the draw order; off by default (screen space).
    void set_follows_camera(bool on) { _follows_camera = on; }
    bool follows_camera() const { return _follows_camera; }

    void set_visible(bool on);
    bool is_visible() const { return _visible; }

    // The layer space -> view pixels transform (offset and scale; the camera is applied on
    // top by the renderer when follows_camera is on).
    Transform layer_transform() const { return Transform::from_parts(_offset, 0.0, _scale); }

    Signal<> visibility_changed;

private:
    Vec2 _offset;
    Vec2 _scale{1.0, 1.0};
    int _layer = 1;
    bool _follows_camera = false;
    bool _visible = true;
};

}  // namespace velmora::engine
