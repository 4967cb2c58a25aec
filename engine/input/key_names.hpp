#pragma once
// The names players read for keys and buttons: the platform's own key names ("F1", "A",
// "Space") for keys, French words for mouse buttons, and "?" for no key at all (code 0),
// which is how an action without a binding shows. Static helpers, used by ActionBinding and
// by whoever labels a key (action bar slots, settings). Work without a window: the name of
// a physical key follows the current layout only once the keyboard is known. Main thread.
#include <cstdint>
#include <string>

#include "engine/input/player_input.hpp"

namespace velmora::engine {

class KeyNames {
public:
    KeyNames() = delete;

    static std::string key_display_name(int32_t key_code);
    static std::string scan_code_display_name(int32_t scancode);
    static std::string mouse_button_display_name(MouseButton button);
    // The key code for a name such as "F1" or "A" (as written in key tables); 0 when unknown.
    static int32_t key_code_from_name(const std::string& name);
    // True for a code a key can send (a character, or a key without one); false for 0,
    // negatives and codes past the platform's key table.
    static bool is_valid_key_code(int64_t key_code);
};

}  // namespace velmora::engine
