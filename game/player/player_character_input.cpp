// PlayerCharacter: the walk and the input, and what they read of the avatar.
#include "game/player/player_character.hpp"

#include "engine/net/multiplayer_session.hpp"
#include "engine/physics/character_body.hpp"
#include "engine/physics/shape_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_record.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/avatar_walker.hpp"

namespace velmora::game {

using engine::Vec2;

void PlayerCharacter::add_walk_and_input() {
    _walker = add_child(std::make_unique<AvatarWalker>());
    _avatar_input = add_child(std::make_unique<AvatarInput>(*this));
}

PlayerCharacter::InputHooks& PlayerCharacter::input_hooks() {
    // One set of hooks for the whole process, made at the first call and shared by all avatars.
    static InputHooks hooks;
    return hooks;
}

SpellRef PlayerCharacter::spell_in_slot(int slot) const {
    // Any number outside the slots, negative ones included, gives null just as an empty slot does.
    if (slot < 0 || slot >= static_cast<int>(spell_slots.size())) return nullptr;
    return spell_slots[static_cast<size_t>(slot)];
}

double PlayerCharacter::spell_range_for_slot(int slot) const {
    const SpellRef spell = spell_in_slot(slot);
    // 0.0 stands for no spell in the slot.
    return spell ? spell->range_for(stats()) : 0.0;
}

// The avatar's position moved by the offset of its first shape child, or the bare position when it
// has none.
Vec2 PlayerCharacter::body_point() const {
    for (int i = 0; i < child_count(); ++i)
        if (auto* shape = dynamic_cast<const engine::ShapeNode*>(child(i)))
            return global_position() + shape->position();
    return global_position();
}

void PlayerCharacter::move_body(Vec2 velocity, double delta) {
    if (!velocity.is_finite() || !std::isfinite(delta) || velocity.length_squared() == 0.0) return;
    auto* self = static_cast<engine::Node*>(this);
    // The test is on the real type of the node. A character body slides along what it meets; any
    // other node is simply shifted, so a velocity of (100, 0) over 0.5 s moves it 50 units.
    if (auto* body = dynamic_cast<engine::CharacterBody*>(self)) {
        body->set_velocity(velocity);
        body->move_and_slide(delta);
        return;
    }
    set_global_position(global_position() + velocity * delta);
}

bool PlayerCharacter::avatar_is_dead() const {
    const CharacterStats* s = stats();
    // An avatar without statistics counts as alive.
    return s && s->is_dead;
}

bool PlayerCharacter::network_active() const {
    const NetworkManager* network = NetworkManager::of(this);
    return network && network->is_active();
}

}  // namespace velmora::game
