#pragma once
// SlotCaster: what a unit's brain (a monster's or summon's AI) asks of the spell caster
// beside it: the time a slot still cools down and a cast of a slot at a point. The spell
// caster implements it; the AI finds it on the body's child "SpellCaster". A body without
// a caster casts nothing. Main thread, authority side.
#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class SlotCaster {
public:
    static constexpr const char* NODE_NAME = "SpellCaster";

    virtual ~SlotCaster() = default;
    // Seconds before the slot may be cast again (0 when ready).
    virtual double slot_cooldown_left(int slot) const = 0;
    // Starts the cast of a slot at a point; false when the caster refused it.
    virtual bool try_cast(int slot, engine::Vec2 point) = 0;

    // The caster child of a body, or null.
    static SlotCaster* of(const engine::Node* body) {
        return body ? dynamic_cast<SlotCaster*>(body->find_child(NODE_NAME)) : nullptr;
    }
};

}  // namespace velmora::game
