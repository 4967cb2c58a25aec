#pragma once
// RecordedCharacter: what the save manager needs of a live character node (the player
// avatar and the hero avatars) to capture it into a character record and to apply a record
// to it. The player avatar's record implements it; the save manager calls it on every peer
// (capture on the server and offline, application on every avatar that spawns).
// Application calls the setters in the order of their declaration: the class comes before
// the level, the colours and the spells, and the items before the passive and paragon sums.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/character_state.hpp"
#include "game/data/item_data.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class RecordedCharacter {
public:
    virtual ~RecordedCharacter() = default;

    // Everything capture reads; `current_scene` is empty when the character is in no tree or
    // its tree shows no scene.
    virtual CharacterState recorded_state() const = 0;

    virtual void set_identity(const std::string& name, const std::string& class_id, const std::string& gender) = 0;
    // A class entry with the visuals of the character's gender merged in: loads the spell
    // book and draws the body.
    virtual void apply_class(const engine::Variant& class_info) = 0;
    // Raises the level from 1 with each level's bonus, then sets the experience.
    virtual void sync_level(int64_t level) = 0;
    virtual void set_experience(int64_t xp) = 0;
    virtual void set_sivres(int64_t sivres) = 0;
    virtual void set_tutorial(bool done, const engine::Variant& state) = 0;
    virtual void set_titles(const std::vector<std::string>& titles, const std::string& active_title) = 0;
    virtual void set_respawn(const std::string& zone, engine::Vec2 position) = 0;
    virtual void set_position(engine::Vec2 position) = 0;
    // Outfit, hair, accent, skin, then the body recoloured against the class reference.
    virtual void apply_colors(const std::array<engine::Color, 4>& colors, const engine::Variant& reference) = 0;
    virtual void set_spell_slots(const std::vector<SpellRef>& slots) = 0;
    virtual void set_potion_slots(const std::array<std::string, 3>& slots) = 0;
    virtual void set_bag(std::vector<ItemData> items) = 0;
    // Places the item without any check and adds its stat and set bonuses.
    virtual void restore_equipped(const std::string& slot_id, ItemData item) = 0;
    // Sets the slots, then sums their bonuses again.
    virtual void set_passives(const std::vector<std::string>& passives) = 0;
    // Sets the points and the seeded flag, then sums the paragon bonuses again.
    virtual void set_paragon(const engine::Variant& points, bool seeded) = 0;
    // The item records of the character that this run cannot read, to be written back.
    virtual void keep_unreadable_items(const engine::Variant& bag, const engine::Variant& equipped) {
        (void)bag;
        (void)equipped;
    }
};

}  // namespace velmora::game
