#pragma once
// One thing the player did: a key, a mouse button or wheel step, a mouse move, a finger on
// a touch screen, or typed text. A plain value, built by the SdlEventTranslator from the
// window's events (or by tests and on-screen controls), then handed through the input
// passes by the InputDispatcher. Keys carry both their logical code (what the key is
// labelled under the current layout, SDL key codes) and their physical code (where it sits,
// SDL scan codes), so a binding can follow either and AZERTY and QWERTY players both get
// sensible defaults. Positions are in view pixels. Main thread, clients.
#include <cstdint>
#include <string>

#include "engine/math/vec2.hpp"

namespace velmora::engine {

enum class InputKind { Key, MouseButton, MouseMotion, Touch, TouchDrag, Text };

// The wheel counts as buttons (one press and release per step), as players expect of a
// "click anywhere" backdrop.
enum class MouseButton : int {
    None = 0,
    Left = 1,
    Middle = 2,
    Right = 3,
    WheelUp = 4,
    WheelDown = 5,
    WheelLeft = 6,
    WheelRight = 7,
    Back = 8,
    Forward = 9,
};

// Bits of PlayerInput::held_buttons: 1 << (button - 1).
constexpr uint32_t mouse_button_bit(MouseButton b) {
    return b == MouseButton::None ? 0u : (1u << (static_cast<int>(b) - 1));
}
constexpr bool is_wheel(MouseButton b) {
    return b == MouseButton::WheelUp || b == MouseButton::WheelDown || b == MouseButton::WheelLeft ||
           b == MouseButton::WheelRight;
}

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool any() const { return shift || ctrl || alt || meta; }
};

class PlayerInput {
public:
    InputKind kind = InputKind::Key;
    bool pressed = false;   // keys, buttons, touches
    bool repeat = false;    // a key held down repeating
    int32_t key_code = 0;   // logical key (SDL key code), 0 when unknown
    int32_t scan_code = 0;  // physical key (SDL scan code), 0 when unknown
    KeyModifiers modifiers;
    MouseButton button = MouseButton::None;
    uint32_t held_buttons = 0;  // buttons held during the event
    Vec2 position;              // mouse or finger, view pixels
    Vec2 motion;                // motions and drags: the move since the last one
    double wheel_amount = 1.0;  // wheel steps (precise wheels give fractions)
    bool double_click = false;
    bool from_touch = false;  // a mouse event the platform made up from a touch
    int finger = 0;           // touch index, smallest free number first
    bool cancelled = false;   // a touch release without the finger lifting (focus or app lost)
    std::string text;         // typed text (UTF-8)

    static PlayerInput key(int32_t key_code, bool pressed, int32_t scan_code = 0, KeyModifiers mods = {},
                           bool repeat = false);
    static PlayerInput mouse_button(MouseButton button, bool pressed, Vec2 position, uint32_t mask = 0);
    static PlayerInput mouse_motion(Vec2 position, Vec2 motion, uint32_t mask = 0);
    static PlayerInput touch(int finger, bool pressed, Vec2 position);
    static PlayerInput touch_drag(int finger, Vec2 position, Vec2 motion);
    static PlayerInput typed(std::string text);

    bool is_key() const { return kind == InputKind::Key; }
    bool is_key_press(int32_t code) const { return kind == InputKind::Key && pressed && key_code == code; }
    bool is_mouse_button() const { return kind == InputKind::MouseButton; }
    bool is_mouse_press(MouseButton b) const { return kind == InputKind::MouseButton && pressed && button == b; }
    // Mouse buttons, motions and touches: events that happen at a point.
    bool has_position() const { return kind != InputKind::Key && kind != InputKind::Text; }
    // The same event with its position shifted by `offset` (into a control's own space).
    PlayerInput moved_by(Vec2 offset) const;
};

}  // namespace velmora::engine
