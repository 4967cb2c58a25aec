#pragma once
// CharacterRecord: the one stored and sent form of a character (a player's own or a hero
// companion): its keys, the record of a new character, the record captured from a live
// character, and the checked reading of a record back into a CharacterState. Records come
// from the server's files and, as network identities, from the server to every peer, so the
// reader never throws and treats every value as untrusted: out-of-range numbers are clamped,
// unknown spells, potions and items are dropped, misplaced equipment goes to the bag.
//
// Older records carry no version number; what they lack is what tells their layout, and
// each layout reads with the defaults that upgrade it. The layouts in the order they came:
//   1  no `tutorial_done`: written before the tutorial existed, counts as done
//   2  `tutorial_done` false without `tutorial`: resumes at the town-visit step
//   3  no `equipped_spells`: gets the class's starting spells
//   4  no titles, passives, paragon points, potion slots or seeded flag: none of them
//   5  every key of today's capture
// Used by the save manager on every peer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/character_state.hpp"

namespace velmora::game {

class CharacterRecord {
public:
    // clang-format off
    enum class Layout : int { NO_TUTORIAL = 1, TUTORIAL_WITHOUT_STATE = 2, NO_SPELLS = 3, NO_PROGRESS = 4, CURRENT = 5 };
    // clang-format on

    static constexpr int64_t MAX_LEVEL = 100;
    static constexpr int64_t TUTORIAL_STEP_DONE = 12;
    static constexpr int64_t TUTORIAL_RESUME_STEP = 11;
    static constexpr size_t SPELL_SLOT_COUNT = 6;
    static constexpr size_t POTION_SLOT_COUNT = 3;
    // Bounds on lists read from a record: far above what the game writes, low enough that
    // a hostile record cannot make a reader build huge structures.
    static constexpr size_t MAX_TITLES = 256;
    static constexpr size_t MAX_PASSIVES = 16;
    static constexpr size_t MAX_VISITS = 64;

    // Outfit, hair, accent, skin.
    using Colors = std::array<engine::Color, 4>;
    static constexpr std::array<std::string_view, 4> COLOR_KEYS = {"outfit_color", "hair_color", "accent_color",
                                                                   "skin_color"};
    // The recolouring's default colours, in COLOR_KEYS order.
    static Colors default_colors();

    // The record creation writes: exactly the keys a new character has.
    static engine::Variant new_record(const std::string& id, const std::string& name, const std::string& class_id,
                                      const std::string& gender, const Colors& colors, double now,
                                      std::string_view start_scene, engine::Vec2 start_respawn);

    // The record of a live character's state; `current_scene` falls back to `world_scene`.
    static engine::Variant captured(const CharacterState& state, const std::string& id, double now,
                                    std::string_view world_scene);

    // The checked state of a record (see the class comment). Not an object reads as the
    // defaults of an empty record.
    static CharacterState read(const engine::Variant& record,
                               engine::ResourceCache& cache = engine::ResourceCache::shared());

    static Layout layout_of(const engine::Variant& record);

    // A zone path we accept in a record: a packaged path under Scenes/zone/ that cannot leave
    // the data folder.
    static bool is_zone_path(std::string_view path);
    // A spell path that names existing spell data under Spells/.
    static bool is_spell_path(std::string_view path, engine::ResourceCache& cache);
};

}  // namespace velmora::game
