#pragma once
// PassiveSystem is the class-level rule set of passives (no instances): it reads the
// passives table packaged with the game, answers which passives a class may take at which
// level, sums the stat bonuses of a character's four choices, and builds and caches the
// spell variants that spell passives make. The player character (slots and the passive
// request, stat totals on the authority), the caster (effective spells, replays) and the
// spell book and character sheet windows call it, on every peer, main thread only.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/data/spell_data.hpp"
#include "game/data/stat_vocabulary.hpp"

namespace velmora::game {

// A named value list kept in file order.
using FieldValues = std::vector<std::pair<std::string, engine::Variant>>;
using StatAmounts = std::vector<std::pair<std::string, double>>;

struct SpellModifier {
    std::string spell;  // normalized packaged path of the class spell it changes
    std::string effect;
    double mana_multiplier = 1.0;
    int level = 0;
    FieldValues set;
    FieldValues add;                     // numbers only
    FieldValues mul;                     // numbers only
    std::vector<std::string> also_cast;  // packaged paths that exist
};

struct PassiveEntry {
    std::string id;
    std::string name;
    std::string description;
    std::string class_id;  // empty: every class
    StatAmounts stats;
    std::optional<SpellModifier> spell_mod;
};

// One line of a passive's effect list: translated text and an icon path (empty for none).
struct EffectLine {
    std::string text;
    std::string icon;
};

class PassiveSystem {
public:
    static constexpr std::array<int, 4> SLOT_LEVELS = {25, 50, 75, 100};
    static constexpr int SLOT_COUNT = 4;
    static constexpr std::string_view DATA_FILE = "Resources/passifs.json";
    static constexpr std::string_view ICON_DIR = "Art/ui/passifs/";

    // The table in file order, read on first use. A read that failed stays failed (with
    // its one error line) until reload.
    static const std::vector<PassiveEntry>& passives();
    static void reload();
    static const PassiveEntry* entry(std::string_view id);

    static const SpellModifier* spell_mod(std::string_view id);
    static std::string spell_of(std::string_view id);
    static SpellRef target_spell(std::string_view id);
    static int required_level(std::string_view id);
    static std::string class_of(std::string_view id);
    static StatAmounts stats_of(std::string_view id);
    // Per stat, in the order of the bonus stat list, the sum over the chosen ids.
    static StatAmounts totals(const std::vector<std::string>& chosen);
    static int unlocked_slots(int level);
    // Without a level the level is not tested.
    static bool is_available(std::string_view id, std::string_view class_id, std::optional<int> level);
    static std::vector<std::string> available_for(std::string_view class_id);
    static std::array<std::string, 4> sanitized(const std::vector<std::string>& chosen, int level,
                                                std::string_view class_id);
    static std::string spell_passive_for(const std::vector<std::string>& chosen, std::string_view spell_path);
    static SpellRef effective_spell(const SpellRef& spell, const std::vector<std::string>& chosen);
    static SpellRef variant(const SpellRef& spell, std::string_view id);
    static bool is_tradeoff(std::string_view id);

    static std::string display_name(std::string_view id);
    static std::string description(std::string_view id);
    static std::string icon_of(std::string_view id, const StatVocabulary& vocabulary);
    static std::vector<EffectLine> effect_lines(std::string_view id, const StatVocabulary& vocabulary);
    static std::string mana_cost_label(std::string_view id);
    // The multiplier as the mana label writes it: whole numbers bare, else at most two
    // decimals without trailing zeros, a comma unless the language is English.
    static std::string multiplier_text(double multiplier, bool english);
};

}  // namespace velmora::game
