/*
 * Sorts spell visuals by their caster's side and sets their alpha from one process-wide opacity
 * callback. Applying stores the side on the node and puts it in a group, so a later refresh needs
 * neither the caster nor its world. Only alpha is written; the rest of the modulate colour is
 * kept.
 */
#include "game/combat/effect_opacity.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/scene/visual_node.hpp"
#include "game/combat/cast_world.hpp"

namespace velmora::game {

namespace {

std::function<double(std::string_view)>& opacity_source() {
    static std::function<double(std::string_view)> source;
    return source;
}

void set_alpha(engine::VisualNode& visual, double alpha) {
    engine::Color c = visual.modulate();
    c.a = alpha;
    visual.set_modulate(c);
}

}  // namespace

void EffectOpacity::set_opacity_source(std::function<double(std::string_view side)> source) {
    opacity_source() = std::move(source);
}

double EffectOpacity::opacity_of(std::string_view side) {
    if (!opacity_source()) return 1.0;
    const double value = opacity_source()(side);
    // An infinite or NaN setting counts as 1.0, because clamping would let NaN through; finite
    // values are clamped, so 1.7 becomes 1.0.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
}

std::string EffectOpacity::side_of(const engine::Node* caster_unit) {
    if (!caster_unit || caster_unit->is_queued_for_deletion() || !caster_unit->is_inside_tree()) return "enemies";
    CastWorld* w = CastWorld::of(caster_unit);
    engine::Node* local = w ? w->local_player() : nullptr;
    if (local && caster_unit == local) return "self";
    if (local && caster_unit->is_in_group("allies")) {
        const engine::Variant peer = caster_unit->get_meta("summoner_peer");
        // A local player was found, so `w` is not null here. The metadata's type is tested before
        // it is read as a number.
        if (w->online() && peer.is_number_integer() && peer.get<int64_t>() == w->own_peer_id()) return "self";
    }
    return caster_unit->is_in_group("enemies") ? "enemies" : "allies";
}

void EffectOpacity::apply(engine::Node* visual, const engine::Node* caster_unit) {
    auto* drawn = dynamic_cast<engine::VisualNode*>(visual);
    CastWorld* w = CastWorld::of(visual);
    // Only a world that shows no effects stops the tagging; a visual without a world is still
    // tagged.
    if (!drawn || (w && !w->shows_effects())) return;
    const std::string side = side_of(caster_unit);
    visual->set_meta(SIDE_META, side);
    visual->add_to_group(GROUP);
    set_alpha(*drawn, opacity_of(side));
}

void EffectOpacity::refresh_all(engine::NodeTree& tree) {
    for (engine::Node* node : tree.nodes_in_group(GROUP)) {
        auto* drawn = dynamic_cast<engine::VisualNode*>(node);
        if (!drawn) continue;
        const engine::Variant side = node->get_meta(SIDE_META);
        // A tagged node without a readable side falls back to the side given to a missing caster.
        set_alpha(*drawn, opacity_of(side.is_string() ? side.get<std::string>() : "enemies"));
    }
}

}  // namespace velmora::game
