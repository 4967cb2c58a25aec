#pragma once
// Activatable: what an avatar's walk-and-interact asks of a save point (group
// "save_points") or a totem (group "totems"): the point to walk up to and the activation on
// arrival. Those classes implement it beside their node class. Main thread, the avatar's
// controlling process.
#include "engine/math/vec2.hpp"

namespace velmora::game {

class PlayerCharacter;

class Activatable {
public:
    virtual ~Activatable() = default;
    virtual engine::Vec2 get_interact_point() const = 0;
    virtual void activate(PlayerCharacter& avatar) = 0;
};

}  // namespace velmora::game
