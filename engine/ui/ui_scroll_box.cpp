/*
 * Shows a window onto larger children by placing them at a negative offset and clipping them.
 * arrange_children works out the view size, the content size and the room for the bars; scrolling,
 * input and drawing all work from those results. An offset given to set_scroll is clamped and
 * announced, but the children move only in the layout it queues.
 */
#include "engine/ui/ui_scroll_box.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

UiScrollBox::UiScrollBox(std::string name) : UiContainer(std::move(name)) { set_clips_children(true); }

void UiScrollBox::set_scroll_enabled(bool horizontal, bool vertical) {
    _h_enabled = horizontal;
    _v_enabled = vertical;
    queue_layout();
}

Vec2 UiScrollBox::max_scroll() const {
    ensure_layout();
    return Vec2(std::max(0.0, _content.x - _view.x), std::max(0.0, _content.y - _view.y));
}

Vec2 UiScrollBox::scroll() const {
    ensure_layout();
    return _scroll;
}

// Reads the sizes without ensure_layout, because arrange_children calls it in the middle of a
// layout.
void UiScrollBox::clamp_scroll() {
    Vec2 m(std::max(0.0, _content.x - _view.x), std::max(0.0, _content.y - _view.y));
    _scroll = Vec2(std::clamp(_scroll.x, 0.0, m.x), std::clamp(_scroll.y, 0.0, m.y));
}

void UiScrollBox::set_scroll(Vec2 offset) {
    // Clamping would not get rid of a NaN, so such offsets stop here.
    if (!offset.is_finite()) return;
    ensure_layout();
    Vec2 before = _scroll;
    _scroll = offset;
    clamp_scroll();
    // Compared after the clamp, so a push against either end neither queues a layout nor emits the
    // signal.
    if (_scroll.is_near(before)) return;
    queue_layout();
    scrolled.emit(_scroll);
}

// The huge offset relies on set_scroll to clamp it to the real end once the layout is current.
void UiScrollBox::scroll_to_end() { set_scroll(Vec2(_scroll.x, 1e12)); }

void UiScrollBox::ensure_visible(const UiControl* control) {
    if (!control || !is_ancestor_of(control)) return;
    Rect r = control->global_rect();
    Vec2 g = global_position();
    Vec2 top = r.position - g;  // in the box's space, scroll already applied
    // On both axes the smaller shift wins, so the start edge stays in view when the control is
    // larger than the view: top 30, size 150 and view 100 move by 30, not 80.
    Vec2 s = _scroll;
    // clang-format off
    if (top.y < 0) s.y += top.y;
    else if (top.y + r.size.y > _view.y) s.y += std::min(top.y, top.y + r.size.y - _view.y);
    if (top.x < 0) s.x += top.x;
    else if (top.x + r.size.x > _view.x) s.x += std::min(top.x, top.x + r.size.x - _view.x);
    // clang-format on
    set_scroll(s);
}

// A scrolling axis asks for no room; a fixed one asks for the children's minimum plus the other
// axis's bar.
Vec2 UiScrollBox::content_minimum_size() const {
    Vec2 m = largest_child_minimum();
    double bar = std::max(0, theme_constant("bar_width"));
    return Vec2(_h_enabled ? 0 : m.x + (_v_enabled ? bar : 0), _v_enabled ? 0 : m.y + (_h_enabled ? bar : 0));
}

void UiScrollBox::arrange_children() {
    Vec2 own = rect().size;
    Vec2 m = largest_child_minimum();
    double bar = std::max(0, theme_constant("bar_width"));
    // Must be worked out before _view and _content are overwritten, since it asks whether the old
    // layout stood at its end.
    bool was_at_end = _scroll.y >= std::max(0.0, _content.y - _view.y) - 0.5;
    _view = own;
    if (_v_enabled && m.y > own.y) _view.x = std::max(0.0, own.x - bar);
    if (_h_enabled && m.x > _view.x) _view.y = std::max(0.0, own.y - bar);
    _content = Vec2(_h_enabled ? std::max(m.x, _view.x) : _view.x, _v_enabled ? std::max(m.y, _view.y) : _view.y);
    // Overshoots on purpose; clamp_scroll brings it back to content minus view.
    if (_follow_end && was_at_end) _scroll.y = _content.y;
    clamp_scroll();
    for (UiControl* c : child_controls()) place_child(c, Rect(-_scroll, _content));
}

bool UiScrollBox::handle_input(const PlayerInput& e) {
    Vec2 m = max_scroll();
    if (e.kind == InputKind::MouseButton && e.pressed && is_wheel(e.button)) {
        Vec2 d;
        double step = SCROLL_STEP * (e.wheel_amount > 0 ? e.wheel_amount : 1);
        switch (e.button) {
            case MouseButton::WheelUp: d.y = -step; break;
            case MouseButton::WheelDown: d.y = step; break;
            case MouseButton::WheelLeft: d.x = -step; break;
            case MouseButton::WheelRight: d.x = step; break;
            default: break;
        }
        // Nothing to scroll that way: let the wheel reach whatever is behind.
        bool vertical = d.y != 0;
        if ((vertical && (!_v_enabled || m.y <= 0)) || (!vertical && (!_h_enabled || m.x <= 0))) return false;
        set_scroll(_scroll + d);
        return true;
    }
    if (e.kind == InputKind::Touch) {
        _dragging = e.pressed && (m.x > 0 || m.y > 0);
        return _dragging || !e.pressed;
    }
    if (e.kind == InputKind::TouchDrag && _dragging) {
        set_scroll(_scroll - Vec2(_h_enabled ? e.motion.x : 0, _v_enabled ? e.motion.y : 0));
        return true;
    }
    return false;
}

void UiScrollBox::draw_control(Canvas& canvas) {
    Vec2 own = size();
    Color c = theme_color("bar_color");
    double bar = std::max(0, theme_constant("bar_width"));
    if (bar <= 0) return;
    if (_v_enabled && _content.y > _view.y && _content.y > 0) {
        // The bar's length is the visible share of the view: view 200 over content 800 gives 50,
        // and scroll 300 of 600 puts it at 75 of its 150 pixels of travel.
        double h = std::max(12.0, _view.y * _view.y / _content.y);
        double y = (_view.y - h) * (_scroll.y / std::max(1.0, _content.y - _view.y));
        canvas.fill_rect(Rect(own.x - bar, y, bar, h), c);
    }
    if (_h_enabled && _content.x > _view.x && _content.x > 0) {
        double w = std::max(12.0, _view.x * _view.x / _content.x);
        double x = (_view.x - w) * (_scroll.x / std::max(1.0, _content.x - _view.x));
        canvas.fill_rect(Rect(x, own.y - bar, w, bar), c);
    }
}

}  // namespace velmora::engine
