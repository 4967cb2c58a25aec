#pragma once
// What is held down right now: keys (logical and physical), mouse buttons, fingers, the
// mouse position, and the actions of an ActionMap, with the frame each action was pressed
// or released so that "just pressed" means "during this frame". The InputDispatcher feeds
// it every event before the passes (so a control that consumes a key press does not
// hide the key from is_key_pressed); the client loop calls begin_frame once per frame.
// On-screen controls press and release actions by name. Main thread, clients.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/input/action_map.hpp"
#include "engine/input/player_input.hpp"

namespace velmora::engine {

class InputState {
public:
    explicit InputState(const ActionMap& map) : _map(map) {}

    // Starts a new frame: presses of the previous frame are no longer "just" pressed.
    void begin_frame() { ++_frame; }
    uint64_t frame() const { return _frame; }

    void feed(const PlayerInput& event);
    // Everything released at once (the window lost the focus: no key stays stuck).
    void release_all();

    bool action_held(std::string_view action) const;
    bool action_pressed_now(std::string_view action) const;
    bool action_released_now(std::string_view action) const;
    // Presses and releases from code (touch buttons): counted like one more binding.
    void hold_action(std::string_view action);
    void let_go_action(std::string_view action);

    bool is_key_pressed(int32_t key_code) const { return _keys.contains(key_code); }
    bool is_scan_code_pressed(int32_t scancode) const { return _physical.contains(scancode); }
    bool is_mouse_button_pressed(MouseButton b) const { return (_buttons & mouse_button_bit(b)) != 0; }
    uint32_t mouse_button_mask() const { return _buttons; }
    bool is_finger_down(int finger) const { return _fingers.contains(finger); }
    Vec2 mouse_position() const { return _mouse; }

private:
    struct ActionState {
        std::set<std::string> sources;  // what holds it down: bindings and code
        uint64_t pressed_frame = 0;
        uint64_t released_frame = 0;
        bool held() const { return !sources.empty(); }
    };
    void hold(const std::string& action, const std::string& source);
    void let_go(const std::string& action, const std::string& source);
    static std::string source_of(const PlayerInput& event);

    const ActionMap& _map;
    std::map<std::string, ActionState, std::less<>> _actions;
    std::set<int32_t> _keys;
    std::set<int32_t> _physical;
    std::set<int> _fingers;
    uint32_t _buttons = 0;
    Vec2 _mouse;
    // Frame 0 is never current once begin_frame ran, so an action never pressed is never
    // "just pressed".
    uint64_t _frame = 1;
};

}  // namespace velmora::engine
