#pragma once
// SacrificeSystem holds the sacrifice rules (no instances, no state): which copy of an
// item may be destroyed to push another copy's stats above their roll (up to 30 % over
// the value first rolled), by how much each sacrifice moves each line, and, for pets, how
// sacrificed maxed copies raise the pet's overmax progress. The player inventory's
// sacrifice request applies them on the authority; the sacrifice window previews them and
// tooltips and chat links read the overmax figures, on clients.
#include <map>
#include <string>
#include <vector>

#include "game/data/item_data.hpp"

namespace velmora::game {

struct SacrificeLine {
    double before = 0.0;
    double after = 0.0;
    double cap = 0.0;
};

// Bonus stat name → its line, in the order of the bonus stat list.
using SacrificePreview = std::vector<std::pair<std::string, SacrificeLine>>;

class SacrificeSystem {
public:
    static constexpr double SACRIFICE_RATE = 0.15;
    static constexpr double MAX_BONUS_PCT = ItemData::MAX_BONUS_PCT;

    static bool can_sacrifice(const ItemData* target, const ItemData* sacrifice);
    static bool is_pet_maxed(const ItemData& item);
    static double pet_quality(const ItemData& pet);
    // Records the current value as the first roll when the item has none for that stat.
    static double value_cap(ItemData& item, std::string_view stat);
    static double line_quality(const ItemData& item, std::string_view stat);
    // Works on a copy of the target: the target is left exactly as it was.
    static SacrificePreview preview_sacrifice(const ItemData& target, const std::vector<const ItemData*>& sacrifices);
    static void apply_sacrifice(ItemData& target, const std::vector<const ItemData*>& sacrifices);
    static bool is_overmax(const ItemData* item);
    // -1 when the line has no overmax ceiling. Reads without recording a first roll.
    static double overmax_cap(const ItemData* item, std::string_view stat);
};

}  // namespace velmora::game
