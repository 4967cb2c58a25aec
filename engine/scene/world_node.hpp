#pragma once
// A visual node placed in the 2D world: position, rotation (radians, clockwise on screen
// since y grows downward) and scale, relative to its nearest visual ancestor. Everything
// that stands in a zone derives from it: sprites, tile layers, cameras, physics bodies,
// areas, and the game's avatars and monsters. The global transform is composed on demand
// from the ancestors, so moving a parent moves its subtree with no bookkeeping. Main
// thread, every peer; the dedicated server uses the same transforms for its physics.
#include "engine/math/transform.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/visual_node.hpp"

namespace velmora::engine {

class WorldNode : public VisualNode {
public:
    explicit WorldNode(std::string name = "WorldNode");

    // --- local placement -----------------------------------------------------------
    // Non-finite values are refused (the call is ignored) so that a bad packet or file
    // cannot poison every transform below.
    void set_position(Vec2 p);
    Vec2 position() const { return _position; }
    void translate(Vec2 by) { set_position(_position + by); }
    void set_rotation(double radians);
    double rotation() const { return _rotation; }
    void set_scale(Vec2 s);
    Vec2 scale() const { return _scale; }
    Transform local_transform() const { return Transform::from_parts(_position, _rotation, _scale); }
    void set_local_transform(const Transform& t);

    // --- global placement ----------------------------------------------------------
    // The parent visual node's draw_transform composed with ours (draw layers start from
    // the identity).
    Transform global_transform() const;
    Vec2 global_position() const { return global_transform().origin; }
    double global_rotation() const { return global_transform().rotation(); }
    // Keeps the node where it is in the world under its current parent.
    void set_global_position(Vec2 p);
    void set_global_transform(const Transform& t);

    // Local <-> global points.
    Vec2 to_global(Vec2 local) const { return global_transform().apply(local); }
    Vec2 to_local(Vec2 global) const { return global_transform().inverse().apply(global); }

    Transform draw_transform() const override { return global_transform(); }

    // Incremented at every change of this node's own placement (not its ancestors').
    uint64_t placement_serial() const { return _placement_serial; }

protected:
    // Hook for subclasses that must react to a move (bodies resync their broad phase).
    virtual void on_placement_changed() {}

private:
    void placement_changed();

    Vec2 _position;
    double _rotation = 0.0;
    Vec2 _scale{1.0, 1.0};
    uint64_t _placement_serial = 0;
};

}  // namespace velmora::engine
