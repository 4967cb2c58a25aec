/*
 * Gathers one hero's class, level and passives for display and passes passive choices on to the
 * hero manager. refresh must run first: it sets the slot that rested and request_set_passive use
 * afterwards.
 */
#include "game/hud/hero_subject.hpp"

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/passive_system.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

using engine::Variant;

void HeroSubject::refresh(engine::NodeTree& tree, int hero_slot) {
    slot = hero_slot;
    class_id = HeroOrderInput::hero_class(tree, slot);
    level = HeroOrderInput::hero_level(tree, slot);
    // Cleared before the mirror is read, so the early return below leaves empty names rather than
    // those of the hero read before.
    passives.assign(PassiveSystem::SLOT_COUNT, std::string());
    HeroManager* heroes = HeroOrderInput::heroes(tree);
    const Variant mirror = heroes ? heroes->mirror(slot) : Variant::object();
    const Variant list = mirror.value("passives", Variant());
    if (!list.is_array() || list.size() < static_cast<size_t>(PassiveSystem::SLOT_COUNT)) return;
    // An entry that is not a string becomes empty, and entries beyond the slot count are ignored.
    for (size_t i = 0; i < passives.size(); ++i) passives[i] = list[i].is_string() ? list[i].get<std::string>() : "";
}

bool HeroSubject::rested(engine::NodeTree& tree) const {
    HeroManager* heroes = HeroOrderInput::heroes(tree);
    if (!heroes) return false;
    // Only heroes with a node on this client are searched. A slot that is not found, or a node
    // without stats, counts as not rested.
    for (const auto& [at, node] : heroes->local_heroes()) {
        if (at != slot) continue;
        const auto* hero = dynamic_cast<PlayerCharacter*>(node);
        const CharacterStats* s = hero ? hero->stats() : nullptr;
        return s && s->vitality >= s->effective_max_vitality() && s->mana >= s->effective_max_mana();
    }
    return false;
}

void HeroSubject::request_set_passive(engine::NodeTree& tree, int passive_slot, const std::string& passive_id) const {
    if (HeroManager* heroes = HeroOrderInput::heroes(tree)) heroes->request_set_passive(slot, passive_slot, passive_id);
}

}  // namespace velmora::game
