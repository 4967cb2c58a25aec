#pragma once
// One picture in the world: a texture named by its packaged path, optionally cut to a
// region of it, drawn centred on the node or with its top-left corner at the node (plus an
// offset), mirrored on either axis. It keeps state only: the renderer loads and draws the
// texture, and the picture's size comes from the image file's header (texture_size), so
// bounds and picking work on the headless server too. Main thread, every peer.
#include <optional>
#include <string>

#include "engine/math/rect.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class SpriteNode : public WorldNode {
public:
    explicit SpriteNode(std::string name = "SpriteNode");

    // Packaged path of the image ("Art/Decor/arbre_01" or with its ".png"); empty = none.
    void set_texture(std::string packaged_path);
    const std::string& texture() const { return _texture; }
    bool has_texture() const { return !_texture.empty(); }
    // Pixel size of the whole image; zero when there is none or it cannot be read.
    Vec2 texture_size() const;

    // A sub-rectangle of the image, in image pixels; none = the whole image.
    void set_region(std::optional<Rect> region);
    const std::optional<Rect>& region() const { return _region; }

    void set_offset(Vec2 offset);
    Vec2 offset() const { return _offset; }
    void set_centred(bool on);
    bool is_centred() const { return _centred; }
    void set_flip_h(bool on);
    bool flip_h() const { return _flip_h; }
    void set_flip_v(bool on);
    bool flip_v() const { return _flip_v; }

    // The size drawn: the region's, else the image's.
    Vec2 frame_size() const;
    // The drawn rectangle in local coordinates (offset and centring applied, before the
    // node's transform): what picking and covering tests use.
    Rect local_rect() const;
    // The axis-aligned box of local_rect under the global transform.
    Rect global_rect() const;

private:
    std::string _texture;
    std::optional<Rect> _region;
    Vec2 _offset;
    bool _centred = true;
    bool _flip_h = false;
    bool _flip_v = false;
};

}  // namespace velmora::engine
