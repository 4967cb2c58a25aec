#pragma once
// ClassTable: the one constant that defines the eleven playable classes: ids, display names,
// spell books, starting spells and, per gender, everything the avatar, the character previews
// and the recolouring need to draw a character of that class (body art, scale, position,
// per-animation offsets, accessory anchors, recolour reference colours). The save manager
// exposes it to the character creation menu, the character rows and previews, the hero
// manager, the ladder and the server's start-up; tools/artgen reads it to draw the
// placeholder art at exactly the paths it names. Every peer holds the same table; nothing in
// it changes at run time, and every lookup is free of side effects.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"

namespace velmora::game {

class ClassTable {
public:
    // Class ids in table order: the order of the creation menu and of the server's spell
    // book loading.
    static constexpr std::array<std::string_view, 11> CLASS_IDS = {
        "brask", "thornak", "solvane", "velk", "hemkar", "wardel", "gribbel", "rootwen", "gatimor", "kelsh", "brumbel",
    };
    static constexpr std::array<std::string_view, 2> GENDERS = {"male", "female"};
    static constexpr std::string_view DEFAULT_GENDER = "female";
    // Animation kinds and the five drawn directions; the west side mirrors the east side.
    static constexpr std::array<std::string_view, 5> ANIMATION_KINDS = {"idle", "walk", "cast", "cast2", "death"};
    static constexpr std::array<std::string_view, 5> DIRECTIONS = {"e", "se", "s", "ne", "n"};
    // The keys of a class visuals record, in the order it is built.
    static constexpr std::array<std::string_view, 8> VISUAL_KEYS = {
        "idle_se_texture", "sprite_frames", "sprite_frames_hat", "body_scale",
        "body_position",   "anim_offsets",  "recolor_reference", "accessory_anchors",
    };
    static constexpr std::array<std::string_view, 4> RECOLOR_REGIONS = {"outfit", "hair", "accent", "skin"};

    // class id -> {display_name, spellbook, starting_spells, genders}, in table order.
    static const engine::Variant& classes();
    // gender id -> the name the creation menu shows ("Homme", "Femme").
    static const engine::Variant& gender_display_names();
    // Class ids that exist but may not be chosen for a new character (none today).
    static const engine::Variant& creation_disabled_classes();

    static bool is_class_id(std::string_view class_id);
    static bool is_gender(std::string_view gender);
    // A key of the table and not disabled for creation.
    static bool is_class_creatable(std::string_view class_id);

    // Exactly the eight VISUAL_KEYS: each taken from the gender entry, else from the class
    // entry, else empty text for a path key and null for the others. An unknown class or
    // gender is no error: it gives the record of defaults.
    static engine::Variant get_class_visuals(std::string_view class_id, std::string_view gender);
    // The visuals' recolour reference, or an empty object when there is none.
    static engine::Variant get_recolor_reference(std::string_view class_id, std::string_view gender);

    // The class id with its first letter in upper case ("brask" -> "Brask"): the folder of
    // its art and spells.
    static std::string folder_of(std::string_view class_id);
    // "Male" / "Female", and "M" / "F" as the art file names write them.
    static std::string_view gender_folder(std::string_view gender);
    static std::string_view gender_letter(std::string_view gender);
    // The recolouring's default colour of a region ("outfit", "hair", "accent", "skin"):
    // the colours of art without a reference and of a record that lacks a colour.
    static engine::Color default_region_color(std::string_view region);
    // The four colours the class art is painted in: the reference's, else the defaults.
    static engine::Color art_region_color(std::string_view class_id, std::string_view gender, std::string_view region);
};

}  // namespace velmora::game
