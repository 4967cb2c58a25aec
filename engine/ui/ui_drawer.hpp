#pragma once
// Walks a node tree and finds its visible interface controls in drawing order: by draw
// layer index, then z index, then tree order (parents before children), each with the
// clip rectangle its clipping ancestors impose. It draws them to any canvas (the recording
// canvas in headless tests, a window or off-screen canvas otherwise), and the event router
// reads the same order backwards to find what the pointer is over, so what is seen on top
// is what gets the click. Static helpers, main thread, clients.
#include <vector>

#include "engine/math/transform.hpp"
#include "engine/render/canvas.hpp"

namespace velmora::engine {

class Node;
class UiControl;

class UiDrawer {
public:
    struct Entry {
        UiControl* control = nullptr;
        int layer = 0;
        int layer_sequence = -1;  // which draw layer of that index (-1: the world)
        int z = 0;
        size_t order = 0;
        bool clipped = false;
        Rect clip;                  // in the layer's space, when clipped
        Transform layer_transform;  // layer space -> view pixels
    };

    UiDrawer() = delete;

    static std::vector<Entry> draw_order(Node* root);
    // Draws every visible control under `root` (root included).
    static void draw(Node* root, Canvas& canvas);
    // Draws one entry: transform, modulation and clip set, then the control's drawing.
    static void draw_entry(const Entry& entry, Canvas& canvas);
};

}  // namespace velmora::engine
