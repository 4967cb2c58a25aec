/*
 * Compares an input event with one binding, the kind deciding which field of the event counts.
 * Whether the event is a press or a release is not looked at, so the same binding serves both to
 * hold an action and to let it go.
 */
#include "engine/input/action_binding.hpp"

#include "engine/input/key_names.hpp"

namespace velmora::engine {

bool ActionBinding::matches(const PlayerInput& event) const {
    switch (kind) {
        // Code 0 stands for no key, so an empty binding does not match an event that carries no
        // key code.
        case Kind::Key: return event.kind == InputKind::Key && code != 0 && event.key_code == code;
        case Kind::ScanCodeKey: return event.kind == InputKind::Key && code != 0 && event.scan_code == code;
        case Kind::Mouse:
            // Touches already arrive as touches: the mouse copy the platform makes of them
            // would fire the action twice.
            return event.kind == InputKind::MouseButton && !event.from_touch &&
                   static_cast<int32_t>(event.button) == code;
        case Kind::Touch: return event.kind == InputKind::Touch && (code < 0 || event.finger == code);
    }
    return false;
}

std::string ActionBinding::display_name() const {
    switch (kind) {
        case Kind::Key: return KeyNames::key_display_name(code);
        case Kind::ScanCodeKey: return KeyNames::scan_code_display_name(code);
        case Kind::Mouse: return KeyNames::mouse_button_display_name(static_cast<MouseButton>(code));
        case Kind::Touch: return "Toucher";
    }
    return "?";
}

}  // namespace velmora::engine
