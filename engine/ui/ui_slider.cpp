/*
 * Turns pointer positions into values and draws the track, the filled part and the grip from the
 * current ratio. A left press sets the value at once and starts a drag, which later motion
 * continues until the button is up.
 */
#include "engine/ui/ui_slider.hpp"

#include <algorithm>

namespace velmora::engine {

UiSlider::UiSlider(std::string name) : UiValueRange(std::move(name)) {
    set_pointer_mode(PointerMode::Consume);
    set_focus_mode(FocusMode::Never);
}

double UiSlider::value_at(Vec2 local) const {
    const double usable = size().x - GRIP_RADIUS * 2;
    if (usable <= 0) return minimum();
    // The grip's centre stays one radius inside both ends, as in draw_control. At width 218 the
    // usable length is 200, so x = 59 gives a quarter of the range.
    const double t = std::clamp((local.x - GRIP_RADIUS) / usable, 0.0, 1.0);
    return minimum() + t * (maximum() - minimum());
}

bool UiSlider::handle_input(const PlayerInput& event) {
    if (event.kind == InputKind::MouseButton && event.button == MouseButton::Left) {
        _dragging = event.pressed;
        if (event.pressed) set_value(value_at(event.position));
        return true;
    }
    if (event.kind == InputKind::MouseMotion && _dragging) {
        // Motion without the left button held means the release never arrived here, so the drag
        // ends instead of following a free pointer.
        if (!(event.held_buttons & mouse_button_bit(MouseButton::Left))) {
            _dragging = false;
            return false;
        }
        set_value(value_at(event.position));
        return true;
    }
    return false;
}

void UiSlider::draw_control(Canvas& canvas) {
    const Vec2 s = size();
    const double mid = s.y / 2;
    const double left = GRIP_RADIUS;
    const double width = std::max(0.0, s.x - GRIP_RADIUS * 2);
    const double x = left + width * ratio();
    const Corners round{TRACK_HEIGHT / 2, TRACK_HEIGHT / 2, TRACK_HEIGHT / 2, TRACK_HEIGHT / 2};
    canvas.fill_rounded_rect(Rect(left, mid - TRACK_HEIGHT / 2, width, TRACK_HEIGHT), round, track_color);
    if (x > left)
        canvas.fill_rounded_rect(Rect(left, mid - TRACK_HEIGHT / 2, x - left, TRACK_HEIGHT), round, filled_color);
    canvas.fill_circle(Vec2(x, mid), GRIP_RADIUS, grip_color);
    canvas.draw_ring(Vec2(x, mid), GRIP_RADIUS, 2, track_color);
}

}  // namespace velmora::engine
