#pragma once
// What the unit statistics ask of the body they sit on (an avatar, a hero, a monster), for
// the bodies that can answer: leaving the out-of-combat state when hit, and moving the
// body through its own forced-position path (avatars and heroes, which also tell their
// owner's client). A body without this role is moved by setting its position. The body
// classes implement it; CharacterStats reaches it with dynamic_cast on its parent, on the
// authority only.
#include "engine/math/vec2.hpp"

namespace velmora::game {

class CombatBody {
public:
    virtual ~CombatBody() = default;
    // The body just took a hit.
    virtual void mark_in_combat() {}
    // Moves the body to `position` the authoritative way; false when it has no such path
    // (the caller then sets the position itself).
    virtual bool server_force_position(engine::Vec2 position) {
        (void)position;
        return false;
    }
};

}  // namespace velmora::game
