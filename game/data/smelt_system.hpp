#pragma once
// SmeltSystem holds the smelting rules (no instances, no state): which items may be melted
// down and how much magic powder of which tier each yields. The player inventory's smelt
// request applies them on the authority; the smelting window shows the same yields on the
// client.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/item_data.hpp"

namespace velmora::game {

struct SmeltTier {
    int64_t min_level;
    std::string_view powder;
};

struct SmeltYield {
    std::string powder;
    int64_t amount = 0;
};

// Powder template path → amount, in the order each powder first occurs.
using SmeltTotals = std::vector<std::pair<std::string, int64_t>>;

class SmeltSystem {
public:
    // Tested in this order: the first tier whose minimum the item's level reaches.
    static constexpr std::array<SmeltTier, 4> TIERS = {{
        {60, "Items/poudres/poudre_supreme"},
        {40, "Items/poudres/poudre_superieure"},
        {20, "Items/poudres/poudre_majeure"},
        {1, "Items/poudres/poudre_mineure"},
    }};

    static bool can_smelt(const ItemData* item);
    static SmeltYield yield_for(const ItemData& item);
    static SmeltTotals total_yield(const std::vector<const ItemData*>& items);
};

}  // namespace velmora::game
