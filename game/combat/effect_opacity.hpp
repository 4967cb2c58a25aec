#pragma once
// EffectOpacity: the side every spell visual (effect, projectile, trap, aura) belongs to,
// "self", "allies" or "enemies", kept as its node metadata "fx_side" in group "spell_fx",
// and the opacity the player chose for that side. Until the client settings store installs
// its `effect_opacity` (and calls `refresh_all` on its change signal), every side is drawn
// at 1.0. Static operations only; called by the casters for every visual they make, on
// clients and offline (nothing on a dedicated server). Main thread.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"

namespace velmora::game {

class EffectOpacity {
public:
    static constexpr const char* GROUP = "spell_fx";
    static constexpr const char* SIDE_META = "fx_side";

    // "self" for the local player's unit and its own summons, else "enemies" for the
    // monster side and "allies" for the rest; a missing unit is "enemies".
    static std::string side_of(const engine::Node* caster_unit);
    // Tags a new visual with its caster's side and sets its alpha.
    static void apply(engine::Node* visual, const engine::Node* caster_unit);
    // Every tagged visual takes the opacity of its side again.
    static void refresh_all(engine::NodeTree& tree);
    // The settings store's opacity of a side (0..1); empty: 1.0 for every side.
    static void set_opacity_source(std::function<double(std::string_view side)> source);
    static double opacity_of(std::string_view side);
};

}  // namespace velmora::game
