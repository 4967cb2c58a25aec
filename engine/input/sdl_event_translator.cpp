/*
 * Turns one SDL event at a time into zero or more PlayerInput values, appended in the order they
 * are to be handled. State kept between calls supplies what a single SDL event lacks: the last
 * mouse position and held buttons for wheel steps and motions, and the finger table for touches.
 * Events must therefore be fed in the order they arrived, and the view size must be current before
 * touches are scaled by it.
 */
#include "engine/input/sdl_event_translator.hpp"

#include <SDL.h>

#include <cmath>
#include <set>

namespace velmora::engine {

namespace {

KeyModifiers modifiers_of(uint16_t mod) {
    KeyModifiers m;
    // Each of these KMOD masks covers both the left and the right key, so either one sets the
    // flag.
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    m.meta = (mod & KMOD_GUI) != 0;
    return m;
}

MouseButton button_of(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        default: return MouseButton::None;
    }
}

}  // namespace

// Returns the number already given to this finger. An unknown one gets the lowest free number if
// allocate is set, else -1: with 0 and 2 in use, a new finger becomes 1.
int SdlEventTranslator::finger_index(int64_t finger_id, bool allocate) {
    auto it = _fingers.find(finger_id);
    if (it != _fingers.end()) return it->second;
    if (!allocate) return -1;
    std::set<int> used;
    for (auto& [id, index] : _fingers) used.insert(index);
    int index = 0;
    while (used.contains(index)) ++index;
    _fingers[finger_id] = index;
    return index;
}

// The releases carry position (0, 0), since no lift point is known. Clearing the table makes a
// later motion or lift of these fingers look unknown, so it is dropped instead of releasing them
// twice.
void SdlEventTranslator::cancel_fingers(std::vector<PlayerInput>& out) {
    for (auto& [id, index] : _fingers) {
        PlayerInput lost = PlayerInput::touch(index, false, Vec2());
        lost.cancelled = true;
        out.push_back(lost);
    }
    _fingers.clear();
}

std::vector<PlayerInput> SdlEventTranslator::translate(const SDL_Event& ev) {
    std::vector<PlayerInput> out;
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& k = ev.key.keysym;
            out.push_back(
                PlayerInput::key(k.sym, ev.type == SDL_KEYDOWN, k.scancode, modifiers_of(k.mod), ev.key.repeat != 0));
            break;
        }
        case SDL_TEXTINPUT: out.push_back(PlayerInput::typed(ev.text.text)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b = button_of(ev.button.button);
            if (b == MouseButton::None) break;
            bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            _mouse = Vec2(ev.button.x, ev.button.y);
            // The mask changes before the event is built, so a press includes its own button and a
            // release does not. With left held (1), pressing right (4) reports 5; releasing left
            // then reports 4.
            if (down)
                _buttons |= mouse_button_bit(b);
            else
                _buttons &= ~mouse_button_bit(b);
            PlayerInput e = PlayerInput::mouse_button(b, down, _mouse, _buttons);
            e.double_click = down && ev.button.clicks >= 2;
            // A shift-click is a click with the keyboard's modifiers held.
            e.modifiers = modifiers_of(static_cast<uint16_t>(SDL_GetModState()));
            e.from_touch = ev.button.which == SDL_TOUCH_MOUSEID;
            out.push_back(e);
            break;
        }
        case SDL_MOUSEMOTION: {
            _mouse = Vec2(ev.motion.x, ev.motion.y);
            PlayerInput e = PlayerInput::mouse_motion(_mouse, Vec2(ev.motion.xrel, ev.motion.yrel), _buttons);
            e.from_touch = ev.motion.which == SDL_TOUCH_MOUSEID;
            out.push_back(e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            double dy = ev.wheel.preciseY, dx = ev.wheel.preciseX;
            // SDL reverses the signs for a flipped wheel, so negating them restores the usual
            // meaning of up and right.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dy = -dy;
                dx = -dx;
            }
            // The wheel's bit goes into the press event but never into _buttons, or later motions
            // would show the wheel as held. The amount is passed as a positive size: a precise dy
            // of -2.5 gives one WheelDown press and release with wheel_amount 2.5.
            auto step = [&](MouseButton b, double amount) {
                PlayerInput press = PlayerInput::mouse_button(b, true, _mouse, _buttons | mouse_button_bit(b));
                press.wheel_amount = amount;
                PlayerInput release = PlayerInput::mouse_button(b, false, _mouse, _buttons);
                release.wheel_amount = amount;
                out.push_back(press);
                out.push_back(release);
            };
            if (dy > 0) step(MouseButton::WheelUp, dy);
            if (dy < 0) step(MouseButton::WheelDown, -dy);
            if (dx > 0) step(MouseButton::WheelRight, dx);
            if (dx < 0) step(MouseButton::WheelLeft, -dx);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            bool down = ev.type == SDL_FINGERDOWN;
            // Only a finger going down may take a new number.
            int index = finger_index(ev.tfinger.fingerId, down);
            if (index < 0) break;  // a release of a finger we never saw go down
            Vec2 p(ev.tfinger.x * _view.x, ev.tfinger.y * _view.y);
            out.push_back(PlayerInput::touch(index, down, p));
            // The number is freed once the release has been built with it, and the next new finger
            // may take it.
            if (!down) _fingers.erase(ev.tfinger.fingerId);
            break;
        }
        case SDL_FINGERMOTION: {
            int index = finger_index(ev.tfinger.fingerId, false);
            if (index < 0) break;
            Vec2 p(ev.tfinger.x * _view.x, ev.tfinger.y * _view.y);
            out.push_back(PlayerInput::touch_drag(index, p, Vec2(ev.tfinger.dx * _view.x, ev.tfinger.dy * _view.y)));
            break;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancel_fingers(out);
            break;
        case SDL_APP_WILLENTERBACKGROUND: cancel_fingers(out); break;
        default: break;
    }
    return out;
}

}  // namespace velmora::engine
