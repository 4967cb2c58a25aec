/*
 * Starts each event from a default PlayerInput and sets just the fields its kind uses, so whatever
 * a builder leaves alone keeps the header's default. Details such as double_click, from_touch,
 * wheel_amount or cancelled have no parameter here and are set on the returned value.
 */
#include "engine/input/player_input.hpp"

#include <utility>

namespace velmora::engine {

PlayerInput PlayerInput::key(int32_t key_code, bool pressed, int32_t scan_code, KeyModifiers mods, bool repeat) {
    PlayerInput e;
    e.kind = InputKind::Key;
    e.key_code = key_code;
    e.scan_code = scan_code;
    e.pressed = pressed;
    e.modifiers = mods;
    e.repeat = repeat;
    return e;
}

PlayerInput PlayerInput::mouse_button(MouseButton button, bool pressed, Vec2 position, uint32_t mask) {
    PlayerInput e;
    e.kind = InputKind::MouseButton;
    e.button = button;
    e.pressed = pressed;
    e.position = position;
    e.held_buttons = mask;
    return e;
}

PlayerInput PlayerInput::mouse_motion(Vec2 position, Vec2 motion, uint32_t mask) {
    PlayerInput e;
    e.kind = InputKind::MouseMotion;
    e.position = position;
    e.motion = motion;
    e.held_buttons = mask;
    return e;
}

PlayerInput PlayerInput::touch(int finger, bool pressed, Vec2 position) {
    PlayerInput e;
    e.kind = InputKind::Touch;
    e.finger = finger;
    e.pressed = pressed;
    e.position = position;
    return e;
}

PlayerInput PlayerInput::touch_drag(int finger, Vec2 position, Vec2 motion) {
    PlayerInput e;
    e.kind = InputKind::TouchDrag;
    e.finger = finger;
    e.position = position;
    e.motion = motion;
    return e;
}

PlayerInput PlayerInput::typed(std::string text) {
    PlayerInput e;
    e.kind = InputKind::Text;
    // The by-value parameter is already our own string, so moving it avoids a second copy.
    e.text = std::move(text);
    return e;
}

PlayerInput PlayerInput::moved_by(Vec2 offset) const {
    PlayerInput e = *this;
    // Key and text events have no point and come back unchanged. Position (50, 40) with offset
    // (-10, -30) becomes (40, 10); motion is a difference and needs no shift.
    if (has_position()) e.position = position + offset;
    return e;
}

}  // namespace velmora::engine
