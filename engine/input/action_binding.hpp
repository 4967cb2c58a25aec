#pragma once
// One way to trigger a named action: a logical key (follows the keyboard layout), a
// physical key (follows the key's place), a mouse button or wheel direction, or a finger
// on the screen. A binding matches events without looking at modifier keys, so holding
// Shift never stops a spell key. Value type held by the ActionMap. Main thread, clients.
#include <cstdint>
#include <string>

#include "engine/input/player_input.hpp"

namespace velmora::engine {

struct ActionBinding {
    enum class Kind { Key, ScanCodeKey, Mouse, Touch };

    Kind kind = Kind::Key;
    int32_t code = 0;  // key code, scan code, MouseButton value, or finger (-1: any finger)

    static ActionBinding key(int32_t key_code) { return {Kind::Key, key_code}; }
    static ActionBinding scan_code_key(int32_t scancode) { return {Kind::ScanCodeKey, scancode}; }
    static ActionBinding mouse(MouseButton b) { return {Kind::Mouse, static_cast<int32_t>(b)}; }
    static ActionBinding touch(int finger = -1) { return {Kind::Touch, finger}; }

    // True when `event` presses or releases what this binding names.
    bool matches(const PlayerInput& event) const;
    // What a player reads for it: "F1", "A", "Clic gauche", "Molette haut", "Toucher".
    std::string display_name() const;

    bool operator==(const ActionBinding&) const = default;
};

}  // namespace velmora::engine
