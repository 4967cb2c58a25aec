#pragma once
// CharacterState: the typed content of a character record, as the save manager captures it
// from a live character and as it hands it back when a record is applied. Values read from a
// record are already checked (levels in range, spells that exist, items that read), so the
// character that receives them needs no second check. Plain data, every peer.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

struct CharacterState {
    std::string character_name;
    std::string class_id = "brask";
    std::string gender = "female";
    int64_t level = 1;
    int64_t xp = 0;
    int64_t sivres = 0;
    bool tutorial_done = true;
    engine::Variant tutorial = engine::Variant::object();  // {step, n, visits}, or empty when done
    std::vector<std::string> titles;
    std::string active_title;
    std::vector<std::string> passives;
    engine::Variant paragon_points = engine::Variant::object();  // bonus stat name -> points
    bool paragon_seeded = false;
    // Zone path of the scene the character stands in; empty when it stands in none.
    std::string current_scene;
    bool has_position = false;
    engine::Vec2 position;
    // Empty when the record names no respawn point.
    std::string respawn_scene;
    bool has_respawn_position = false;
    engine::Vec2 respawn_position;
    // Outfit, hair, accent, skin.
    std::array<engine::Color, 4> colors;
    // Spell paths by caster slot, empty text for an empty slot.
    std::vector<std::string> equipped_spells;
    // Potion template paths, empty text for an empty slot.
    std::array<std::string, 3> potion_slots;
    std::vector<ItemData> bag;
    std::vector<std::pair<std::string, ItemData>> equipped;  // slot id -> item, in slot order
    // Item records this run cannot read (a template gone in a data update): kept as they
    // were read and written back unchanged, so a later update may bring them back.
    engine::Variant unreadable_bag = engine::Variant::array();
    engine::Variant unreadable_equipped = engine::Variant::object();  // slot id -> record
};

}  // namespace velmora::game
