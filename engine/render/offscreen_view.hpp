#pragma once
// A view of its own: the subtree under this node (or, when a shared root is set, the
// subtree of another node, as the minimap shows the zone's world) drawn into a texture of
// the view's size instead of the screen. Character previews hold their little figure
// under one; the minimap renders the zone once through one with a render mask that leaves
// the entities out. The view owns its size, background, mask and refresh mode and the
// render-target texture; the SceneDrawer paints it before the main view, with the camera
// that is current below this node (or none: view pixels are then the content's own
// coordinates). Controls show the picture by drawing `texture()`. Nothing below the node
// appears in the enclosing view. Main thread, clients (built anywhere, drawn only where a
// window exists).
#include <cstdint>
#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/render/texture.hpp"

namespace velmora::engine {

class OffscreenView : public Node {
public:
    // Always: every frame. Once: the next frame, then it stays as it is (Disabled). Disabled:
    // never, the picture keeps its last contents.
    enum class Refresh { Always, Once, Disabled };

    static constexpr int MAX_SIDE = 8192;

    explicit OffscreenView(std::string name = "OffscreenView");

    // Each side clamped to 1..MAX_SIDE; a new size makes a new texture (blank until drawn).
    void set_size(int width, int height);
    int width() const { return _width; }
    int height() const { return _height; }
    Vec2 size() const { return Vec2(_width, _height); }

    // The colour the texture is cleared to before each drawing; transparent by default.
    void set_clear_color(const Color& c) { _clear = c; }
    const Color& clear_color() const { return _clear; }
    void set_transparent_background(bool on) { _clear = on ? Color(0, 0, 0, 0) : _clear.with_alpha(1.0); }

    // Render layer bits drawn (every bit by default); a node with no bit in common is left
    // out with its subtree.
    void set_render_mask(uint32_t mask) { _mask = mask; }
    uint32_t render_mask() const { return _mask; }
    // Leaves out the draw layers that stay on the screen (interfaces, the loading screen):
    // a shared world is then pictured without the overlays drawn above it.
    void set_world_only(bool on) { _world_only = on; }
    bool world_only() const { return _world_only; }

    void set_refresh(Refresh r) { _refresh = r; }
    Refresh refresh() const { return _refresh; }
    // Asks for one more drawing at the next frame, whatever the refresh mode.
    void request_render() { _pending = true; }
    // Whether the drawer should paint it this frame.
    bool wants_render() const { return _pending || _refresh != Refresh::Disabled; }
    // Called by the drawer once painted: Once becomes Disabled, the request is consumed.
    void mark_rendered();
    uint64_t render_count() const { return _render_count; }

    // Shows another node's subtree instead of this node's children (nullptr: our own).
    void set_shared_root(Node* root) { _shared = NodeRef<Node>(root); }
    // The node whose subtree is drawn: the shared root while it lives, else this node.
    Node* content_root();

    // The render-target texture the drawing goes into (same object while the size stays).
    const std::shared_ptr<const Texture>& texture() const { return _texture; }

    // After each drawing into the texture.
    Signal<> rendered;

private:
    NodeRef<Node> _shared;
    std::shared_ptr<const Texture> _texture;
    Color _clear{0, 0, 0, 0};
    uint64_t _render_count = 0;
    uint32_t _mask = 0xFFFFFFFFu;
    int _width = 64;
    int _height = 64;
    Refresh _refresh = Refresh::Always;
    bool _pending = true;
    bool _world_only = false;
};

}  // namespace velmora::engine
