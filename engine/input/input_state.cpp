/*
 * Turns events into sets of held keys, buttons and fingers, and into held actions through the
 * ActionMap. Each action keeps the set of sources holding it: the first one in stamps the pressed
 * frame, the last one out stamps the released frame. The "now" queries compare those stamps with
 * the current frame, so they depend on begin_frame being called between frames.
 */
#include "engine/input/input_state.hpp"

#include <vector>

namespace velmora::engine {

// A press and its release must give the same text, or the action would stay held. Key code 97 with
// scan code 4 gives "k97/4"; the prefix keeps button 1 ("m1") apart from finger 1 ("t1").
std::string InputState::source_of(const PlayerInput& e) {
    switch (e.kind) {
        case InputKind::Key: return "k" + std::to_string(e.key_code) + "/" + std::to_string(e.scan_code);
        case InputKind::MouseButton: return "m" + std::to_string(static_cast<int>(e.button));
        case InputKind::Touch: return "t" + std::to_string(e.finger);
        default: return {};
    }
}

void InputState::hold(const std::string& action, const std::string& source) {
    ActionState& s = _actions[action];
    bool was = s.held();
    s.sources.insert(source);
    // A second key for an action already held does not count as a new press.
    if (!was) s.pressed_frame = _frame;
}

void InputState::let_go(const std::string& action, const std::string& source) {
    auto it = _actions.find(action);
    if (it == _actions.end()) return;
    ActionState& s = it->second;
    // A release whose source was not holding the action leaves the released frame alone, as when a
    // key comes up after release_all.
    if (!s.sources.erase(source)) return;
    if (!s.held()) s.released_frame = _frame;
}

void InputState::feed(const PlayerInput& e) {
    switch (e.kind) {
        case InputKind::Key:
            if (e.pressed) {
                if (e.key_code) _keys.insert(e.key_code);
                if (e.scan_code) _physical.insert(e.scan_code);
            } else {
                _keys.erase(e.key_code);
                _physical.erase(e.scan_code);
            }
            break;
        case InputKind::MouseButton:
            // clang-format off
            _mouse = e.position;
            if (!e.from_touch) {
                // A wheel step never sets its bit, so it cannot remain marked as held.
                if (e.pressed && !is_wheel(e.button)) _buttons |= mouse_button_bit(e.button);
                else _buttons &= ~mouse_button_bit(e.button);
            }
            break;
        case InputKind::MouseMotion:
            _mouse = e.position;
            // clang-format on
            break;
        case InputKind::Touch:
            if (e.pressed)
                _fingers.insert(e.finger);
            else
                _fingers.erase(e.finger);
            break;
        default: return;
    }
    // Key repeats would otherwise press an action again after release_all had let it go.
    if (e.repeat || e.kind == InputKind::MouseMotion) return;
    // Wheel steps have no release of their own to wait for: a press and its release make
    // one step, and the press alone must still show as "just pressed" this frame.
    std::string source = source_of(e);
    for (const auto& action : _map.actions_for(e)) {
        if (e.pressed)
            hold(action, source);
        else
            let_go(action, source);
    }
}

void InputState::release_all() {
    for (auto& [name, s] : _actions)
        if (s.held()) {
            s.sources.clear();
            s.released_frame = _frame;
        }
    _keys.clear();
    _physical.clear();
    _fingers.clear();
    _buttons = 0;
}

bool InputState::action_held(std::string_view action) const {
    auto it = _actions.find(action);
    return it != _actions.end() && it->second.held();
}

bool InputState::action_pressed_now(std::string_view action) const {
    auto it = _actions.find(action);
    // Held is not checked, so a press and release within one frame still shows as pressed.
    return it != _actions.end() && it->second.pressed_frame == _frame;
}

bool InputState::action_released_now(std::string_view action) const {
    auto it = _actions.find(action);
    // An action released and pressed again in the same frame is held, so it does not count as
    // released.
    return it != _actions.end() && it->second.released_frame == _frame && !it->second.held();
}

// All callers share one source: two holds need only one let-go, while a key bound to the action
// keeps it held independently.
void InputState::hold_action(std::string_view action) { hold(std::string(action), "code"); }
void InputState::let_go_action(std::string_view action) { let_go(std::string(action), "code"); }

}  // namespace velmora::engine
