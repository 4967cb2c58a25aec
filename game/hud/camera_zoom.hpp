#pragma once
// CameraZoom: the mouse wheel zooms the game camera between ZOOM_MIN and ZOOM_MAX, one
// ZOOM_STEP per notch, and the camera eases toward the chosen level. It owns nothing but
// the camera last acted on; the chosen level is kept as a whole number of notches above
// ZOOM_MIN, shared by every instance for the whole run (so ten notches land on 2.0 exactly
// and a new zone's camera starts at the level chosen before). The HUD adds it as its child
// "CameraZoom" on clients and offline, never on the dedicated server. It hears the wheel
// only when no interface control took it, and leaves it to visible controls that take the
// mouse (lists scroll). Its easing runs before any other frame update, so the avatar's
// pointer picking in that frame sees the zoom the frame will draw. Main thread, clients.
#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class ViewCamera;
}

namespace velmora::game {

class CameraZoom : public engine::Node, public engine::InputListener {
public:
    static constexpr const char* NODE_NAME = "CameraZoom";
    static constexpr double ZOOM_MIN = 1.0;
    static constexpr double ZOOM_MAX = 2.0;
    static constexpr double ZOOM_STEP = 0.1;
    static constexpr int MAX_NOTCHES = 10;  // (ZOOM_MAX - ZOOM_MIN) / ZOOM_STEP
    static constexpr double SMOOTHING = 14.0;
    static constexpr double SNAP_DISTANCE = 0.002;
    // Ahead of every other frame update.
    static constexpr int UPDATE_PRIORITY = -1000;

    CameraZoom();

    // The wanted level: ZOOM_MIN + ZOOM_STEP x notches.
    static double target();
    static int notches();
    // Clamped to 0..MAX_NOTCHES.
    static void set_notches(int n);

    // The next zoom from `current` toward `target` after `delta` seconds of easing.
    static double eased(double current, double target_zoom, double delta);

    // Whether a visible control that takes the mouse lies under a point (view pixels).
    bool over_interface(engine::Vec2 point) const;

    bool on_input_after_ui(const engine::PlayerInput& event) override;

protected:
    void update(double delta) override;

private:
    engine::NodeRef<engine::ViewCamera> _camera;
};

}  // namespace velmora::game
