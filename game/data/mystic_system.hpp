#pragma once
// MysticSystem holds the stat reroll rules (no instances, no state): which equipment and
// which of its lines may be rerolled, what a reroll costs in powder and sivres, and the
// reroll itself, which keeps the share of its sacrifice ceiling the line had reached. Once
// a line has been rerolled only that line may be rerolled again. The player inventory's
// reroll request applies it on the authority; the reroll window reads the same answers on
// the client.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/random.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

struct RerollCost {
    // [powder template path, amount], in tier order; tiers with nothing due are left out.
    std::vector<std::pair<std::string, int64_t>> powders;
    int64_t sivres = 0;
};

class MysticSystem {
public:
    static constexpr int64_t POWDER_PER_LEVEL = 10;
    static constexpr int64_t POWDER_CAP_PER_TIER = 200;
    static constexpr int64_t SIVRES_PER_LEVEL = 10;
    static constexpr std::array<ItemData::EquipSlot, 2> EXCLUDED_SLOTS = {ItemData::EquipSlot::PET,
                                                                          ItemData::EquipSlot::OVALINE};

    static bool can_use(const ItemData* item);
    static std::vector<std::string> rerollable_stats(const ItemData& item);
    static bool can_reroll(const ItemData* item, std::string_view stat);
    static RerollCost cost_for(const ItemData& item);
    // Rerolls the line in place and marks it as the item's rerolled line. Does nothing for
    // a name that is not a bonus stat.
    static void reroll(ItemData& item, std::string_view stat);
    static void reroll(ItemData& item, std::string_view stat, engine::Random& rng);
};

}  // namespace velmora::game
