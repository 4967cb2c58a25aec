#include "game/data/legacy_stat_ranges.hpp"

#include <cctype>

namespace velmora::game {

// The apprentice pieces were given new ranges when the first stat rules were rebalanced;
// the rows of the rest of the catalogue come with its templates.
const std::map<std::string, LegacyStatRanges::Row, std::less<>> LegacyStatRanges::RANGES = {
    {"items/epee_apprenti",
     {{"damage_bonus", {1.0, 3.0}}, {"final_damage_percent", {0.06, 0.18}}, {"crit_chance_bonus", {1.0, 2.0}}}},
    {"items/chapeau_apprenti", {{"vitality_bonus", {5.0, 10.0}}, {"armor_bonus", {2.0, 4.0}}}},
    {"items/cape_apprenti", {{"mana_bonus", {5.0, 8.0}}}},
    {"items/bottes_apprenti", {{"movement_speed_percent", {3.0, 3.0}}, {"armor_bonus", {1.0, 3.0}}}},
    {"items/ceinture_apprenti", {{"vitality_bonus", {4.0, 6.0}}, {"dot_resistance_percent", {1.8, 3.0}}}},
};

const LegacyStatRanges::Row& LegacyStatRanges::for_template(std::string_view template_path) {
    static const Row empty;
    std::string key(template_path);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = RANGES.find(key);
    return it == RANGES.end() ? empty : it->second;
}

}  // namespace velmora::game
