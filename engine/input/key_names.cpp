/*
 * Asks SDL for key names and turns every missing, empty or unknown one into "?", so callers always
 * get something to show. Physical keys are first translated to a logical key when the video
 * subsystem is running, then named the same way.
 */
#include "engine/input/key_names.hpp"

#include <SDL.h>

namespace velmora::engine {

std::string KeyNames::key_display_name(int32_t key_code) {
    if (key_code == 0) return "?";
    const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(key_code));
    if (!name || !*name) return "?";
    return name;
}

std::string KeyNames::scan_code_display_name(int32_t scancode) {
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return "?";
    // With a keyboard known to SDL the key shows as what it types under the player's layout
    // (the key that types A on QWERTY shows "Q" on AZERTY); otherwise by its US name.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Keycode k = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        if (k != SDLK_UNKNOWN) return key_display_name(k);
    }
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    // SDL answers an empty string rather than null for a key it has no name for.
    if (!name || !*name) return "?";
    return name;
}

std::string KeyNames::mouse_button_display_name(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return "Clic gauche";
        case MouseButton::Middle: return "Clic milieu";
        case MouseButton::Right: return "Clic droit";
        case MouseButton::WheelUp: return "Molette haut";
        case MouseButton::WheelDown: return "Molette bas";
        case MouseButton::WheelLeft: return "Molette gauche";
        case MouseButton::WheelRight: return "Molette droite";
        case MouseButton::Back: return "Bouton précédent";
        case MouseButton::Forward: return "Bouton suivant";
        case MouseButton::None: break;
    }
    return "?";
}

int32_t KeyNames::key_code_from_name(const std::string& name) {
    if (name.empty()) return 0;
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    return k == SDLK_UNKNOWN ? 0 : static_cast<int32_t>(k);
}

bool KeyNames::is_valid_key_code(int64_t key_code) {
    // Character keys use their Unicode code point, and 0x10FFFF is the last one.
    if (key_code > 0 && key_code <= 0x10FFFF) return true;
    // Keys without a character carry their scan code plus the mask: F1 is scan code 58, so its key
    // code is 0x4000003A. The 64-bit parameter lets an oversized number be rejected before anyone
    // narrows it.
    return key_code >= SDLK_SCANCODE_MASK && key_code < int64_t{SDLK_SCANCODE_MASK} + SDL_NUM_SCANCODES;
}

}  // namespace velmora::engine
