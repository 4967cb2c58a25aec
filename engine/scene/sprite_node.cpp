/*
 * Keeps the state of one picture and works out its bounds on demand. Setters store a value and
 * queue a redraw; frame_size picks the size, local_rect places it and global_rect carries it
 * through the node's transform. No bounds are stored, so no setter has to refresh them.
 */
#include "engine/scene/sprite_node.hpp"

#include <algorithm>

#include "engine/scene/texture_info.hpp"

namespace velmora::engine {

SpriteNode::SpriteNode(std::string name) : WorldNode(std::move(name)) {}

void SpriteNode::set_texture(std::string packaged_path) {
    if (packaged_path == _texture) return;
    _texture = std::move(packaged_path);
    queue_redraw();
}

Vec2 SpriteNode::texture_size() const { return TextureInfo::size_of(_texture); }

void SpriteNode::set_region(std::optional<Rect> region) {
    // A non-finite region is ignored and the old one kept; an unset one passes and clears the cut.
    if (region && (!region->position.is_finite() || !region->size.is_finite())) return;
    _region = region;
    queue_redraw();
}

void SpriteNode::set_offset(Vec2 offset) {
    if (!offset.is_finite()) return;
    _offset = offset;
    queue_redraw();
}

void SpriteNode::set_centred(bool on) {
    _centred = on;
    queue_redraw();
}

void SpriteNode::set_flip_h(bool on) {
    _flip_h = on;
    queue_redraw();
}

void SpriteNode::set_flip_v(bool on) {
    _flip_v = on;
    queue_redraw();
}

Vec2 SpriteNode::frame_size() const {
    if (_region) return _region->size;
    return has_texture() ? texture_size() : Vec2{};
}

Rect SpriteNode::local_rect() const {
    const Vec2 size = frame_size();
    Vec2 top_left = _offset;
    // A 32 x 48 picture with offset (0, -8) starts at (-16, -32).
    if (_centred) top_left -= size * 0.5;
    return {top_left, size};
}

Rect SpriteNode::global_rect() const {
    const Rect r = local_rect();
    const Transform t = global_transform();
    // Under rotation any corner can be the outermost, so all four are taken in.
    Rect box{t.apply(r.position), {}};
    box = box.expanded_to(t.apply(r.position + Vec2{r.size.x, 0}));
    box = box.expanded_to(t.apply(r.position + Vec2{0, r.size.y}));
    box = box.expanded_to(t.apply(r.end()));
    return box;
}

}  // namespace velmora::engine
