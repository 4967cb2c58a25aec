/*
 * Picks the tall sprites among its children once, then moves their opacity a little each frame
 * according to whether they cover the local avatar. The fade keeps no state of its own: each step
 * starts from the alpha the sprite currently has, so a change of direction midway continues
 * smoothly.
 */
#include "game/zone/decor_fondu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/platform/platform.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/net/peer_role.hpp"

namespace velmora::game {

using engine::SpriteNode;
using engine::Vec2;

DecorFondu::DecorFondu(std::string name) : WorldNode(std::move(name)) {}

void DecorFondu::on_enter_tree() {
    WorldNode::on_enter_tree();
    if (engine::Platform::shared().is_headless()) {
        set_update_enabled(false);
        return;
    }
    // Collected a single time: children added later, or a later change of hauteur_min, do not
    // alter the list, even if the node leaves the tree and enters again.
    if (!_collected) {
        _collected = true;
        for (int i = 0; i < child_count(); ++i) {
            auto* sprite = dynamic_cast<SpriteNode*>(child(i));
            if (!sprite || !sprite->has_texture()) continue;
            if (sprite->texture_size().y * std::fabs(sprite->scale().y) >= hauteur_min) _managed.emplace_back(sprite);
        }
    }
    set_update_enabled(!_managed.empty());
}

bool DecorFondu::avatar_feet(Vec2& feet) const {
    PeerRole* role = PeerRole::of(this);
    if (!role) return false;
    auto* avatar = dynamic_cast<engine::WorldNode*>(role->local_player.get());
    if (!avatar || !avatar->is_inside_tree()) return false;
    feet = avatar->global_position();
    return true;
}

void DecorFondu::update(double delta) {
    Vec2 feet;
    const bool counts = avatar_feet(feet);
    // Without an avatar this point means nothing; the test of counts below keeps it from being
    // used.
    const Vec2 head = feet - Vec2(0.0, hauteur_tete);
    const double step = FADE_SPEED * std::max(0.0, delta);
    for (const auto& ref : _managed) {
        SpriteNode* sprite = ref.get();
        // The list does not keep sprites alive, so one removed since the collection is passed
        // over.
        if (!sprite) continue;
        bool hides = false;
        if (counts && sprite->global_position().y > feet.y) {
            const engine::Rect rect = sprite->global_rect();
            hides = rect.has_point(head) || rect.has_point(feet);
        }
        const double target = hides ? opacite : 1.0;
        engine::Color colour = sprite->modulate();
        if (colour.a == target) continue;
        // At 60 frames per second the step is 0.05, so 1.0 reaches 0.35 in about 13 frames. The
        // min and max stop the last step from overshooting the target.
        colour.a = colour.a < target ? std::min(target, colour.a + step) : std::max(target, colour.a - step);
        sprite->set_modulate(colour);
    }
}

void DecorFondu::register_class(engine::ClassRegistry& registry) {
    registry.add_class<DecorFondu>("DecorFondu", "WorldNode")
        .field(
            "hauteur_min", [](const DecorFondu& d) { return d.hauteur_min; },
            [](DecorFondu& d, double v) { d.hauteur_min = v; })
        .field(
            "opacite", [](const DecorFondu& d) { return d.opacite; }, [](DecorFondu& d, double v) { d.opacite = v; })
        .field(
            "hauteur_tete", [](const DecorFondu& d) { return d.hauteur_tete; },
            [](DecorFondu& d, double v) { d.hauteur_tete = v; });
}

}  // namespace velmora::game
