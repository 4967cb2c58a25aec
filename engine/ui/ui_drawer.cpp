/*
 * Flattens a node tree into a sorted list of entries and paints controls from that list.
 * draw_order starts a recursive Walk, which hands layer, transform and clip down by value and
 * appends an entry for each visible control, then sorts the result. draw passes the entries to
 * draw_entry one by one and puts the canvas transform and modulation back afterwards. Entries hold
 * raw control pointers, so a list is usable only while those controls exist.
 */
#include "engine/ui/ui_drawer.hpp"

#include <algorithm>

#include "engine/core/node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/visual_node.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    double x0 = std::max(a.position.x, b.position.x), y0 = std::max(a.position.y, b.position.y);
    double x1 = std::min(a.end().x, b.end().x), y1 = std::min(a.end().y, b.end().y);
    return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

struct Walk {
    std::vector<UiDrawer::Entry>& out;
    int layers_seen = 0;
    int layer_sequence = -1;

    void visit(Node* node, int layer, Transform lt, bool clipped, Rect clip) {
        if (auto* dl = dynamic_cast<DrawLayer*>(node)) {
            // A hidden node returns before its children are visited, so its whole subtree gets no
            // entries.
            if (!dl->is_visible()) return;
            layer = dl->layer();
            layer_sequence = layers_seen++;
            lt = dl->layer_transform();
            // A layer has its own space, so a clip measured outside it cannot apply inside.
            clipped = false;
        } else if (auto* v = dynamic_cast<VisualNode*>(node); v && !v->is_visible()) {
            return;
        }
        if (auto* c = dynamic_cast<UiControl*>(node)) {
            if (c->is_floating()) clipped = false;
            UiDrawer::Entry e;
            e.control = c;
            e.layer = layer;
            e.layer_sequence = layer_sequence;
            e.z = c->effective_z_index();
            e.order = out.size();
            e.clipped = clipped;
            e.clip = clip;
            e.layer_transform = lt;
            out.push_back(e);
            // Done after the entry is stored: a control's own clip limits its descendants, not
            // itself.
            if (c->clips_children()) {
                Transform t = c->draw_transform();
                Rect own(t.origin, c->size());
                clip = clipped ? intersect(clip, own) : own;
                clipped = true;
            }
        }
        // A nested layer overwrites layer_sequence; restoring it after each child keeps the later
        // siblings in this node's layer.
        int saved_sequence = layer_sequence;
        for (int i = 0; i < node->child_count(); ++i) {
            visit(node->child(i), layer, lt, clipped, clip);
            layer_sequence = saved_sequence;
        }
    }
};

}  // namespace

std::vector<UiDrawer::Entry> UiDrawer::draw_order(Node* root) {
    std::vector<Entry> out;
    if (!root) return out;
    int layer = 0;
    Transform lt;
    if (auto* dl = dynamic_cast<DrawLayer*>(root)) {
        layer = dl->layer();
    } else if (auto* v = dynamic_cast<VisualNode*>(root)) {
        if (DrawLayer* above = v->draw_layer()) {
            layer = above->layer();
            lt = above->layer_transform();
        }
    }
    Walk{out}.visit(root, layer, lt, false, Rect());
    // Sequence comes before z, so layers sharing an index never interleave: z 5 in the first stays
    // below z 0 in the second. Full ties keep tree order because the sort is stable.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.layer_sequence != b.layer_sequence) return a.layer_sequence < b.layer_sequence;
        return a.z < b.z;
    });
    return out;
}

void UiDrawer::draw_entry(const Entry& e, Canvas& canvas) {
    UiControl* c = e.control;
    Transform t = c->draw_transform();
    canvas.set_transform(e.layer_transform * t);
    canvas.set_modulate(c->draw_modulate());
    if (e.clipped) {
        // The canvas now works in the control's space, so the layer-space clip is shifted by the
        // control's origin.
        Rect local(e.clip.position - t.origin, e.clip.size);
        canvas.push_clip(local);
        c->draw_control(canvas);
        canvas.pop_clip();
    } else {
        c->draw_control(canvas);
    }
}

void UiDrawer::draw(Node* root, Canvas& canvas) {
    Transform saved_t = canvas.transform();
    Color saved_m = canvas.modulate();
    for (const Entry& e : draw_order(root)) draw_entry(e, canvas);
    canvas.set_transform(saved_t);
    canvas.set_modulate(saved_m);
}

}  // namespace velmora::engine
