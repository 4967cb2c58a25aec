#include "game/combat/spell_effect.hpp"

#include "engine/core/node_tree.hpp"

namespace velmora::game {

SpellEffect::SpellEffect() : engine::AnimatedSpriteNode("SpellEffect") {}

void SpellEffect::on_enter_tree() {
    engine::AnimatedSpriteNode::on_enter_tree();
    if (keep_upright || draw_under_units) {
        // Once the caster has placed and turned the effect this frame.
        engine::NodeRef<SpellEffect> self(this);
        tree()->call_deferred([self] {
            if (SpellEffect* effect = self.get()) effect->settle();
        });
    }
    play(animation_name, reversed ? -1.0 : 1.0);
}

void SpellEffect::settle() {
    auto* root = dynamic_cast<engine::WorldNode*>(get_parent());
    if (keep_upright && root) {
        // Upright at the root's place plus its own offset, the offset not turned.
        const engine::Vec2 offset = position();
        set_global_transform(
            engine::Transform::from_parts(root->global_position() + offset, 0.0, global_transform().scale()));
    }
    if (draw_under_units && root && root->get_parent()) root->get_parent()->move_child(root, 0);
}

}  // namespace velmora::game
