/*
 * Decides which stat lines of an item may be rerolled, prices a reroll and draws the new value.
 * The checks build on each other, from the item as a whole down to one line, and the reroll writes
 * its result into the item, where the next check reads it.
 */
#include "game/data/mystic_system.hpp"

#include <algorithm>
#include <limits>

#include "game/data/gem_system.hpp"

namespace velmora::game {

namespace {

engine::Random& reroll_random() {
    static engine::Random generator;
    return generator;
}

// Designer levels are not bounded; a cost never wraps past the integer range.
int64_t times(int64_t a, int64_t b) {
    // Divides before multiplying because signed overflow is undefined.
    if (a > 0 && b > 0 && a > std::numeric_limits<int64_t>::max() / b) return std::numeric_limits<int64_t>::max();
    return a * b;
}

}  // namespace

bool MysticSystem::can_use(const ItemData* item) {
    if (!item || item->category != ItemData::Category::EQUIPMENT || item->is_cosmetic) return false;
    if (std::find(EXCLUDED_SLOTS.begin(), EXCLUDED_SLOTS.end(), item->equip_slot) != EXCLUDED_SLOTS.end()) return false;
    return !rerollable_stats(*item).empty();
}

std::vector<std::string> MysticSystem::rerollable_stats(const ItemData& item) {
    std::vector<std::string> out;
    // Equal bounds leave nothing to draw, so such a line is not offered.
    for (size_t i = 0; i < BONUS_STATS.size(); ++i)
        if (item.stat_min[i] != item.stat_max[i]) out.emplace_back(BONUS_STATS[i]);
    return out;
}

bool MysticSystem::can_reroll(const ItemData* item, std::string_view stat) {
    if (!can_use(item)) return false;
    int index = bonus_stat_index(stat);
    if (index < 0 || item->stat_min[static_cast<size_t>(index)] == item->stat_max[static_cast<size_t>(index)])
        return false;
    // An empty name means that no line was rerolled yet.
    return item->mystic_stat.empty() || item->mystic_stat == stat;
}

RerollCost MysticSystem::cost_for(const ItemData& item) {
    int64_t level = std::max<int64_t>(item.level_required, 1);
    RerollCost cost;
    int64_t due = times(POWDER_PER_LEVEL, level);
    for (std::string_view powder : GemSystem::POWDERS) {
        if (due <= 0) break;
        // Fills one tier to its cap before the next: level 25 owes 250, so 200 of the first powder
        // and 50 of the second.
        int64_t take = std::min(due, POWDER_CAP_PER_TIER);
        cost.powders.emplace_back(std::string(powder), take);
        due -= take;
    }
    cost.sivres = times(SIVRES_PER_LEVEL, level);
    return cost;
}

void MysticSystem::reroll(ItemData& item, std::string_view stat) { reroll(item, stat, reroll_random()); }

// Neither can_reroll nor the cost is checked here, so the caller settles both first.
void MysticSystem::reroll(ItemData& item, std::string_view stat, engine::Random& rng) {
    int index = bonus_stat_index(stat);
    if (index < 0) return;
    auto i = static_cast<size_t>(index);
    double before = item.stats[i];
    double initial = item.initial_rolls[i].value_or(before);
    double progress = 0.0;
    // A line halfway to its ceiling has progress 0.5, and its new roll is raised halfway too.
    // Without a positive initial roll progress stays 0, which avoids dividing by zero.
    if (initial > 0.0) progress = std::clamp((before - initial) / (initial * ItemData::MAX_BONUS_PCT), 0.0, 1.0);
    double roll = item.stat_min[i] + (item.stat_max[i] - item.stat_min[i]) * rng.unit();
    item.stats[i] = roll * (1.0 + ItemData::MAX_BONUS_PCT * progress);
    // Keeps the bare roll, not the raised value, as the base for measuring later progress.
    item.initial_rolls[i] = roll;
    item.mystic_stat = std::string(stat);
}

}  // namespace velmora::game
