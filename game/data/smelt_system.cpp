/*
 * Turns an item's required level into powder of one tier and sums the yields by powder. Neither
 * yield function asks can_smelt, so items must be tested first.
 */
#include "game/data/smelt_system.hpp"

#include <algorithm>
#include <limits>

namespace velmora::game {

bool SmeltSystem::can_smelt(const ItemData* item) {
    return item && item->category == ItemData::Category::EQUIPMENT && !item->is_pet() && !item->is_cosmetic &&
           !item->locked;
}

SmeltYield SmeltSystem::yield_for(const ItemData& item) {
    int64_t level = std::max<int64_t>(item.level_required, 1);
    for (const auto& tier : TIERS)
        if (level >= tier.min_level) return {std::string(tier.powder), level - (tier.min_level - 1)};
    return {std::string(TIERS.back().powder), level};
}

SmeltTotals SmeltSystem::total_yield(const std::vector<const ItemData*>& items) {
    SmeltTotals totals;
    for (const ItemData* item : items) {
        if (!item) continue;
        SmeltYield y = yield_for(*item);
        // A linear search keeps the powders in order of first occurrence, which a sorted map would
        // lose.
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& e) { return e.first == y.powder; });
        if (it == totals.end()) {
            totals.emplace_back(y.powder, y.amount);
        } else {
            // A designer level near the integer limit must not wrap the sum.
            it->second = it->second > std::numeric_limits<int64_t>::max() - y.amount
                             ? std::numeric_limits<int64_t>::max()
                             : it->second + y.amount;
        }
    }
    return totals;
}

}  // namespace velmora::game
