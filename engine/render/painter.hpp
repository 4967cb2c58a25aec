#pragma once
// The canvas a node's `draw` hook receives (VisualNode::draw(Painter&)): every drawing
// primitive of Canvas, plus the two calls the scene drawer needs to paint an off-screen
// view into its texture. The SDL painter of a window and the RecordingCanvas of tests are
// both painters, so a node draws the same way on screen and in a headless test. Made by
// the window (or the test), lent to the SceneDrawer for one frame. Main thread, clients.
#include <memory>

#include "engine/math/color.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace velmora::engine {

class Painter : public Canvas {
public:
    // Sends further drawing into `target` (a render-target texture), cleared to `clear`,
    // until the matching end_offscreen. Targets nest. False (drawing then goes nowhere
    // until end_offscreen) when the painter cannot draw into textures.
    virtual bool begin_offscreen(const std::shared_ptr<const Texture>& target, const Color& clear) {
        (void)target;
        (void)clear;
        ++_offscreen_depth;
        return false;
    }
    virtual void end_offscreen() {
        if (_offscreen_depth > 0) --_offscreen_depth;
    }
    int offscreen_depth() const { return _offscreen_depth; }

protected:
    int _offscreen_depth = 0;
};

}  // namespace velmora::engine
