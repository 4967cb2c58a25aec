#pragma once
// The part of a node that something draws: the world nodes of this folder and the user
// interface controls both derive from it. It owns the drawing state only (visibility,
// colour modulation, z index, render layer bits, a redraw counter); the renderer walks the
// tree, reads this state and calls `draw` in draw order. Nothing here needs a window, so
// the dedicated server builds the same scenes and simply never draws them. Main thread,
// every peer.
//
// What is inherited down the tree, and where it stops:
// - visibility: a hidden node hides its whole subtree;
// - modulate: multiplied from ancestor to descendant; self_modulate colours only the node
//   itself, never its children;
// - z index: relative to the parent's effective z index unless `z_relative` is off;
// - render layers: a view whose mask leaves out every bit of a node skips that node and its
//   whole subtree.
// Plain nodes in between are transparent to all four; a DrawLayer starts afresh (its
// children are drawn in that layer's own space).
#include <cstdint>
#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/math/transform.hpp"

namespace velmora::engine {

// Drawing commands are defined by the renderer (engine/render); the scene only hands one
// to `draw`.
class Painter;
class DrawLayer;
class PictureMaterial;

class VisualNode : public Node {
public:
    static constexpr int Z_MIN = -4096;
    static constexpr int Z_MAX = 4096;

    explicit VisualNode(std::string name = "VisualNode");

    // --- visibility ----------------------------------------------------------------
    void set_visible(bool on);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // This node and every visual ancestor up to its draw layer (the layer included) are
    // visible.
    bool is_visible_in_tree() const;

    // --- colour --------------------------------------------------------------------
    void set_modulate(const Color& c);
    const Color& modulate() const { return _modulate; }
    void set_self_modulate(const Color& c);
    const Color& self_modulate() const { return _self_modulate; }
    // The product of `modulate` from the topmost visual ancestor (below the draw layer)
    // down to this node: what the node's children inherit.
    Color inherited_modulate() const;
    // inherited_modulate() * self_modulate(): the colour the node's own drawing uses.
    Color draw_modulate() const;

    // --- order ---------------------------------------------------------------------
    // Clamped to [Z_MIN, Z_MAX].
    void set_z_index(int z);
    int z_index() const { return _z_index; }
    void set_z_relative(bool relative);
    bool is_z_relative() const { return _z_relative; }
    // The z index the renderer sorts by: the parent's effective value plus ours when
    // relative, ours alone otherwise; clamped like z_index.
    int effective_z_index() const;

    // --- render layers -------------------------------------------------------------
    // Bit 1 (value 1) by default.
    void set_render_layers(uint32_t bits) { _render_layers = bits; }
    uint32_t render_layers() const { return _render_layers; }
    void set_render_layer_bit(int bit_index, bool on);  // bit_index 0..31
    bool render_layer_bit(int bit_index) const;
    // False when this node or a visual ancestor has no bit in common with `view_mask`.
    bool is_drawn_in_view(uint32_t view_mask) const;

    // --- picture effect ------------------------------------------------------------
    // What the renderer runs on the node's picture before drawing it (sprites); none by
    // default. Not inherited by children.
    void set_material(std::shared_ptr<PictureMaterial> material) {
        _material = std::move(material);
        queue_redraw();
    }
    const std::shared_ptr<PictureMaterial>& material() const { return _material; }

    // --- drawing hooks -------------------------------------------------------------
    // Where the node's own drawing sits, relative to its draw layer (or the world when it
    // has none). World nodes give their global transform; controls their own placement.
    virtual Transform draw_transform() const { return {}; }
    // Custom drawing, in the node's draw_transform space. The default draws nothing; the
    // renderer draws the node types of this folder itself and then calls this hook.
    virtual void draw(Painter& painter) { (void)painter; }
    // Asks for `draw` again: the renderer may cache what a node drew until the counter moves.
    void queue_redraw() { ++_redraw_serial; }
    uint64_t redraw_serial() const { return _redraw_serial; }

    // The nearest ancestor draw layer, or nullptr for the world layer.
    DrawLayer* draw_layer() const;
    // The nearest ancestor that is a visual node (plain nodes skipped), stopping at a draw
    // layer; nullptr when there is none.
    VisualNode* visual_parent() const;

    Signal<> visibility_changed;

private:
    std::shared_ptr<PictureMaterial> _material;
    Color _modulate;
    Color _self_modulate;
    uint64_t _redraw_serial = 0;
    uint32_t _render_layers = 1;
    int _z_index = 0;
    bool _z_relative = true;
    bool _visible = true;
};

}  // namespace velmora::engine
