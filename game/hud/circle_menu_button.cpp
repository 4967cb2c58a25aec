/*
 * The hit test and the painting both derive their circle from the control's current size, so the
 * disc that reacts and the disc that shows stay the same.
 */
#include "game/hud/circle_menu_button.hpp"

#include <algorithm>
#include <numbers>

namespace velmora::game {

CircleMenuButton::CircleMenuButton(std::string name) : engine::UiControl(std::move(name)) {
    set_pointer_mode(PointerMode::Consume);
    set_cursor_shape(engine::PointerCursor::Shape::Hand);
}

// The radius is half the shorter side: a control of 60 by 40 reacts up to 20 from its centre (30,
// 20), and its corners are outside.
bool CircleMenuButton::contains_point(engine::Vec2 local) const {
    const engine::Vec2 area = size();
    const double radius = std::min(area.x, area.y) / 2.0;
    return local.distance_to(area / 2.0) <= radius;
}

bool CircleMenuButton::handle_input(const engine::PlayerInput& event) {
    if (!event.is_mouse_press(engine::MouseButton::Left)) return false;
    pressed.emit();
    return true;
}

void CircleMenuButton::draw_control(engine::Canvas& canvas) {
    const engine::Vec2 area = size();
    const engine::Vec2 centre = area / 2.0;
    const double radius = std::min(area.x, area.y) / 2.0;
    engine::Color disc = circle_color;
    // Lightened by a fifth toward white while hovered.
    if (_hovering) disc = disc.lerp(engine::Color(1, 1, 1, disc.a), 0.2);
    canvas.fill_circle(centre, radius, disc, 32);
    if (_icon) {
        const double inset = 0.22 * radius;
        canvas.draw_texture(_icon, engine::Rect(inset, inset, area.x - 2 * inset, area.y - 2 * inset));
    }
    // 1.25 is half of BORDER_WIDTH, which keeps a stroke centred on the arc inside the disc's
    // edge; change both together.
    canvas.draw_arc(centre, radius - 1.25, 0.0, 2.0 * std::numbers::pi, BORDER_WIDTH, BORDER_COLOR, 32);
}

}  // namespace velmora::game
