#pragma once
// Collectable: what an avatar's click and walk ask of a ground item (group "ground_items"):
// whether a world point lies on its drawing, and the pick-up on arrival. The ground item
// implements it (the world folder stands above this one). Main thread, the avatar's
// controlling process.
#include "engine/math/vec2.hpp"

namespace velmora::game {

class PlayerCharacter;

class Collectable {
public:
    virtual ~Collectable() = default;
    virtual bool contains_click_point(engine::Vec2 world_point) const = 0;
    virtual void collect(PlayerCharacter& avatar) = 0;
};

}  // namespace velmora::game
