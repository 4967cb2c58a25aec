#pragma once
// One still picture of a rectangle of the shared world, taken off screen: the snapshot
// puts an off-screen view under itself that shows the world root through a camera of its
// own (at the rectangle's centre, with the zoom that fits the rectangle into the picture),
// lets the window draw it once, waits SETTLE_FRAMES finished frames, reads the pixels back
// through the installed reader and frees the view again. The world's screen layers
// (interfaces) are left out, and so is every node whose render layers miss the mask. A
// process that never draws the view (no window) or cannot read it back ends with an empty
// picture. `finished` is always emitted from a frame, never inside `take`, so a waiting
// task can start its wait after asking. Made by whoever needs a picture of the world (the
// minimap), as its child; main thread, clients.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/rect.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"

namespace velmora::engine {

class OffscreenView;

class WorldSnapshot : public Node {
public:
    // Frames that must end after the view was drawn before its pixels are read.
    static constexpr int SETTLE_FRAMES = 2;
    // A view still undrawn after this many frames never will be: the picture is empty.
    static constexpr int GIVE_UP_FRAMES = 120;

    // What reads a drawn texture back into memory: the window's renderer, installed by the
    // client's start-up for as long as the window lives.
    using Reader = std::function<std::optional<Image>(const std::shared_ptr<const Texture>& texture)>;
    static void set_reader(Reader reader);
    static bool has_reader();

    explicit WorldSnapshot(std::string name = "WorldSnapshot");

    // The picture's size for a world rectangle at a zoom: each side rounded up (a side that
    // is a whole number but for rounding noise stays that number), at least 1.
    static int picture_side(double world_side, double zoom);

    // Starts the picture of `area` (world pixels) of the subtree of `world` at `zoom`
    // picture pixels per world pixel. Nothing happens outside the tree, for an empty area
    // or a zoom that is not finite and positive: the snapshot then finishes empty at the
    // next frame. A second call while one runs is ignored.
    void take(Node* world, Rect area, double zoom, uint32_t render_mask);

    bool is_done() const { return _done; }
    // The picture read back; empty until done, and when nothing could be read.
    const Image& picture() const { return _picture; }
    Signal<> finished;

protected:
    void update(double delta) override;

private:
    void finish(std::optional<Image> picture);

    NodeRef<OffscreenView> _view;
    Image _picture;
    int _frames = 0;
    int _frames_since_drawn = -1;  // -1 until the view was drawn
    bool _started = false;
    bool _done = false;
};

}  // namespace velmora::engine
