#include "game/hud/camera_zoom.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"

namespace velmora::game {

namespace {
// A count of notches, not a sum of 0.1 steps: ten notches are exactly 2.0, and no drift
// builds up over a long session of wheel turns.
int g_notches = 0;

// The camera the main view draws with. The cameras' group answers at once; only while the
// newest current camera belongs to an off-screen picture (the minimap's, for a few frames)
// does the drawer's own walk of the tree decide.
engine::ViewCamera* main_camera(engine::NodeTree& tree) {
    engine::ViewCamera* newest = engine::ViewCamera::current_in(tree.root());
    if (!newest) return nullptr;
    for (engine::Node* p = newest->get_parent(); p; p = p->get_parent())
        if (dynamic_cast<engine::OffscreenView*>(p)) return engine::SceneDrawer::find_camera(tree.root());
    return newest;
}
}  // namespace

CameraZoom::CameraZoom() : engine::Node(NODE_NAME) {
    set_update_priority(UPDATE_PRIORITY);
    set_update_enabled(true);
}

double CameraZoom::target() { return ZOOM_MIN + ZOOM_STEP * g_notches; }
int CameraZoom::notches() { return g_notches; }
void CameraZoom::set_notches(int n) { g_notches = std::clamp(n, 0, MAX_NOTCHES); }

double CameraZoom::eased(double current, double target_zoom, double delta) {
    if (!std::isfinite(current)) return target_zoom;
    const double step = std::min(1.0, SMOOTHING * std::max(0.0, delta));
    const double next = current + (target_zoom - current) * step;
    return std::abs(next - target_zoom) < SNAP_DISTANCE ? target_zoom : next;
}

bool CameraZoom::over_interface(engine::Vec2 point) const {
    auto* router =
        tree() ? dynamic_cast<engine::UiEventRouter*>(tree()->first_in_group(engine::UiEventRouter::GROUP)) : nullptr;
    if (!router) return false;
    // A full-screen holder that lets the mouse through is not "over a control": only a
    // shown control that stops the mouse, or one inside such a control, keeps the wheel.
    for (engine::UiControl* c = router->control_at(point); c; c = c->parent_control())
        if (c->is_visible_in_tree() && c->pointer_mode() == engine::UiControl::PointerMode::Consume) return true;
    return false;
}

bool CameraZoom::on_input_after_ui(const engine::PlayerInput& event) {
    if (!event.is_mouse_button() || !event.pressed) return false;
    const bool up = event.button == engine::MouseButton::WheelUp;
    if (!up && event.button != engine::MouseButton::WheelDown) return false;
    if (over_interface(event.position)) return false;
    const int before = g_notches;
    set_notches(g_notches + (up ? 1 : -1));
    // The level chosen, for the client's journal (and the scripted checks); a notch past
    // either end changes nothing and says nothing.
    if (g_notches != before) engine::log_info(engine::format_text("[HUD] zoom %.1f", target()));
    return true;
}

void CameraZoom::update(double delta) {
    engine::ViewCamera* camera = tree() ? main_camera(*tree()) : nullptr;
    if (!camera) return;
    const double wanted = target();
    if (camera != _camera.get()) {
        // A new zone or a new avatar: its camera starts at the chosen level, not at 1.0.
        _camera = engine::NodeRef<engine::ViewCamera>(camera);
        camera->set_zoom(engine::Vec2(wanted, wanted));
        return;
    }
    const double z = camera->zoom().x;
    if (std::abs(z - wanted) <= 1e-9) return;
    const double next = eased(z, wanted, delta);
    camera->set_zoom(engine::Vec2(next, next));
}

}  // namespace velmora::game
