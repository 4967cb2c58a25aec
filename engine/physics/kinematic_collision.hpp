#pragma once
// One contact met by a character body while it moved: what it ran into, where, the wall's
// normal (pointing back at the body), how far the body got and what was left of the
// motion. Character bodies keep those of their last move; game code reads them in the
// same physics step (the collider reference stays safe to test afterwards). Main thread.
#include <cstdint>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

class CollisionObject;

struct KinematicCollision {
    NodeRef<CollisionObject> collider;
    int collider_shape = -1;  // index of the collider's shape that was hit
    Vec2 position;            // contact point on the collider
    Vec2 normal;              // unit, from the collider towards the body
    Vec2 travel;              // the part of the motion done before the contact
    Vec2 remainder;           // the part left when the body stopped
};

}  // namespace velmora::engine
