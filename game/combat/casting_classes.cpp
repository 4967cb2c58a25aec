/*
 * Makes two node classes known to a class registry by name, each with its base class name.
 * SpellEffect also gets four named fields with a getter and a setter each, through which its
 * public members are read and written.
 */
#include "game/combat/casting_classes.hpp"

#include <string>

#include "engine/scene/class_registry.hpp"
#include "game/combat/projectile.hpp"
#include "game/combat/spell_effect.hpp"

namespace velmora::game {

void CastingClasses::register_into(engine::ClassRegistry& registry) {
    registry.add_class<Projectile>("Projectile", "WorldNode");
    // The lambdas capture nothing, so they stay usable after this call returns.
    registry.add_class<SpellEffect>("SpellEffect", "AnimatedSpriteNode")
        .field(
            "animation_name", [](const SpellEffect& e) { return e.animation_name; },
            [](SpellEffect& e, std::string v) { e.animation_name = std::move(v); })
        .field(
            "reversed", [](const SpellEffect& e) { return e.reversed; }, [](SpellEffect& e, bool v) { e.reversed = v; })
        .field(
            "keep_upright", [](const SpellEffect& e) { return e.keep_upright; },
            [](SpellEffect& e, bool v) { e.keep_upright = v; })
        .field(
            "draw_under_units", [](const SpellEffect& e) { return e.draw_under_units; },
            [](SpellEffect& e, bool v) { e.draw_under_units = v; });
}

}  // namespace velmora::game
