/*
 * Chooses which camera a view uses and computes the world rectangle that camera shows. Cameras
 * join a group while they are in the tree, and the lookup searches that group for the highest
 * activation stamp. Framing flows from position, offset, anchor and zoom through the limits into
 * one rectangle, from which the centre and both coordinate conversions derive, so drawing and
 * picking agree for the same view size.
 */
#include "engine/scene/view_camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/node_tree.hpp"

namespace velmora::engine {

namespace {

constexpr const char* CAMERA_GROUP = "_view_cameras";
// Shared by all cameras and only ever raised, so no two activations have the same stamp.
uint64_t g_current_stamp = 0;

}  // namespace

ViewCamera::ViewCamera(std::string name) : WorldNode(std::move(name)) {}

// Other cameras keep their own flag. If A gets stamp 1 and B stamp 2, B wins; switching B off
// hands the view back to A. is_current() therefore reports the flag, not the winner.
void ViewCamera::set_current(bool on) {
    _current = on;
    if (on) _current_stamp = ++g_current_stamp;
}

ViewCamera* ViewCamera::current_in(const Node* view_root) {
    if (!view_root || !view_root->tree()) return nullptr;
    ViewCamera* best = nullptr;
    for (Node* n : view_root->tree()->nodes_in_group(CAMERA_GROUP)) {
        auto* cam = dynamic_cast<ViewCamera*>(n);
        if (!cam || !cam->_current || cam->is_queued_for_deletion()) continue;
        if (cam != view_root && !view_root->is_ancestor_of(cam)) continue;
        if (!best || cam->_current_stamp > best->_current_stamp) best = cam;
    }
    return best;
}

void ViewCamera::set_zoom(Vec2 zoom) {
    // One NaN or infinite axis refuses the whole value. The clamp keeps both axes above zero,
    // which visible_rect relies on when it divides by them.
    if (!zoom.is_finite()) return;
    _zoom = {std::clamp(zoom.x, ZOOM_MIN, ZOOM_MAX), std::clamp(zoom.y, ZOOM_MIN, ZOOM_MAX)};
}

void ViewCamera::set_offset(Vec2 offset) {
    if (offset.is_finite()) _offset = offset;
}

void ViewCamera::set_limits(int left, int top, int right, int bottom) {
    _limit_left = left;
    _limit_top = top;
    _limit_right = right;
    _limit_bottom = bottom;
}

void ViewCamera::set_follow_target(WorldNode* target) {
    _follow = NodeRef<WorldNode>(target);
    set_update_enabled(target != nullptr);
}

// At zoom 2 an 800x600 view covers 400x300 world units. Centred on (100, 100) it starts at (-100,
// -50); with left and top limits of 0 it moves to (0, 0).
Rect ViewCamera::visible_rect(Vec2 view_size) const {
    const Vec2 size{view_size.x / _zoom.x, view_size.y / _zoom.y};
    Vec2 top_left = global_position() + _offset;
    if (_anchor == Anchor::Centre) top_left -= size * 0.5;
    auto fit = [](double start, double length, double lo, double hi) {
        // Must come before the clamp, whose bounds would be reversed here, which is undefined for
        // std::clamp. Limits 0 to 200 with a length of 400 give a start of -100.
        if (hi - lo < length) return (lo + hi) * 0.5 - length * 0.5;
        return std::clamp(start, lo, hi - length);
    };
    top_left.x = fit(top_left.x, size.x, _limit_left, _limit_right);
    top_left.y = fit(top_left.y, size.y, _limit_top, _limit_bottom);
    return {top_left, size};
}

Vec2 ViewCamera::view_centre(Vec2 view_size) const { return visible_rect(view_size).center(); }

Transform ViewCamera::view_transform(Vec2 view_size) const {
    const Rect r = visible_rect(view_size);
    // screen = (world - top_left) * zoom
    return Transform{{_zoom.x, 0}, {0, _zoom.y}, {-r.position.x * _zoom.x, -r.position.y * _zoom.y}};
}

void ViewCamera::on_enter_tree() { add_to_group(CAMERA_GROUP); }

void ViewCamera::on_exit_tree() { remove_from_group(CAMERA_GROUP); }

void ViewCamera::update(double) {
    if (!_follow.get()) {
        // A token without a live node means a target was set and has since gone, so following
        // stops.
        if (_follow.life_token()) {
            _follow.reset();
            set_update_enabled(false);
        }
        return;
    }
    set_global_position(_follow->global_position());
}

}  // namespace velmora::engine
