#pragma once
// Interactable: what an avatar's walk-and-interact asks of a non-player character (group
// "npcs"): the point to walk up to and the talk on arrival. NPC classes implement it beside
// their node class; the avatar finds it with dynamic_cast. Main thread, the avatar's
// controlling process.
#include "engine/math/vec2.hpp"

namespace velmora::game {

class PlayerCharacter;

class Interactable {
public:
    virtual ~Interactable() = default;
    // World point a click must land near, and that the avatar walks to.
    virtual engine::Vec2 get_interact_point() const = 0;
    virtual void interact(PlayerCharacter& avatar) = 0;
};

}  // namespace velmora::game
