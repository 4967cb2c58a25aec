/*
 * Moves stat lines part of the way toward a ceiling, once per sacrificed copy, in proportion to
 * that copy's quality. Ordinary items are raised line by line from their own first roll; a pet
 * instead raises one fraction, pet_overmax, from which its lines follow. Preview and application
 * share the two helpers below, so both rest on the same formulas. Neither tests eligibility:
 * can_sacrifice has to be asked for each copy beforehand.
 */
#include "game/data/sacrifice_system.hpp"

#include <algorithm>

namespace velmora::game {

namespace {

// Each copy closes 15 % of the gap left to 1, times its quality, so progress slows and never
// passes 1: from 0, two maxed copies give 0.15, then 0.15 + 0.85 × 0.15 = 0.2775. Null entries
// count for nothing.
double projected_overmax(const ItemData& target, const std::vector<const ItemData*>& sacrifices) {
    double o = target.pet_overmax;
    for (const ItemData* c : sacrifices)
        if (c) o += (1.0 - o) * SacrificeSystem::SACRIFICE_RATE * SacrificeSystem::pet_quality(*c);
    return o;
}

// The value of one line after every sacrifice of the list, from its value and ceiling.
double moved_value(double v, double cap, std::string_view stat, const std::vector<const ItemData*>& sacrifices) {
    // Value 100 under a ceiling of 130 goes to 104.5 with one perfect copy, then to 108.325 with a
    // second. A line already at or above its ceiling stays put.
    for (const ItemData* c : sacrifices)
        if (c && cap > v) v += (cap - v) * SacrificeSystem::SACRIFICE_RATE * SacrificeSystem::line_quality(*c, stat);
    return v;
}

}  // namespace

bool SacrificeSystem::can_sacrifice(const ItemData* target, const ItemData* sacrifice) {
    if (!target || !sacrifice || target == sacrifice) return false;
    // Two records with the same non-zero uid are one item, even at different addresses; a uid of 0
    // identifies nothing and is not compared.
    if (target->uid != 0 && target->uid == sacrifice->uid) return false;
    if (target->is_cosmetic || target->template_path.empty() || sacrifice->template_path != target->template_path)
        return false;
    // A socketed gem would be lost with the copy, and a lock protects the copy from destruction;
    // neither condition bars the target.
    if (!sacrifice->socketed_gem_path.empty() || sacrifice->locked) return false;
    if (target->is_pet() != sacrifice->is_pet()) return false;
    if (target->is_pet() && !is_pet_maxed(*target)) return false;
    return true;
}

bool SacrificeSystem::is_pet_maxed(const ItemData& item) {
    return item.is_pet() && item.pet_kills >= item.pet_kills_to_max;
}

double SacrificeSystem::pet_quality(const ItemData& pet) {
    // A pet with no kill goal counts as full quality, which also avoids dividing by zero.
    if (pet.pet_kills_to_max <= 0) return 1.0;
    return std::clamp(static_cast<double>(pet.pet_kills) / static_cast<double>(pet.pet_kills_to_max), 0.0, 1.0);
}

double SacrificeSystem::value_cap(ItemData& item, std::string_view stat) {
    int index = bonus_stat_index(stat);
    if (index < 0) return 0.0;
    auto i = static_cast<size_t>(index);
    // The ceiling must stay tied to the first roll: computed from the current value, it would
    // climb with each sacrifice. Hence the roll is recorded before any line moves.
    if (!item.initial_rolls[i]) item.initial_rolls[i] = item.stats[i];
    return *item.initial_rolls[i] * (1.0 + MAX_BONUS_PCT);
}

double SacrificeSystem::line_quality(const ItemData& item, std::string_view stat) {
    int index = bonus_stat_index(stat);
    if (index < 0) return 0.0;
    auto i = static_cast<size_t>(index);
    double low = item.stat_min[i];
    double high = item.stat_max[i];
    // A fixed line has no range to be judged on and counts as perfect; the division below would
    // otherwise be by zero.
    if (low == high) return 1.0;
    // Rolled 15 in a range of 10 to 20, the line has quality 0.5. The clamp keeps a copy already
    // pushed past its maximum at 1.
    return std::clamp((item.stats[i] - low) / (high - low), 0.0, 1.0);
}

SacrificePreview SacrificeSystem::preview_sacrifice(const ItemData& target,
                                                    const std::vector<const ItemData*>& sacrifices) {
    SacrificePreview out;
    // value_cap may write a first roll into the item it is given, so it gets this copy.
    ItemData copy = target;
    if (copy.is_pet()) {
        double o = projected_overmax(copy, sacrifices);
        for (size_t i = 0; i < BONUS_STATS.size(); ++i) {
            double value = copy.stats[i];
            double high = copy.stat_max[i];
            if (value == 0.0 && high == 0.0) continue;
            // Pet lines are computed from the template maximum, not the current value: a maximum
            // of 100 with overmax at 0.15 shows 104.5 under a ceiling of 130.
            out.emplace_back(std::string(BONUS_STATS[i]),
                             SacrificeLine{value, high * (1.0 + MAX_BONUS_PCT * o), high * (1.0 + MAX_BONUS_PCT)});
        }
        return out;
    }
    for (size_t i = 0; i < BONUS_STATS.size(); ++i) {
        std::string_view stat = BONUS_STATS[i];
        double cap = value_cap(copy, stat);
        double value = copy.stats[i];
        if (value == 0.0 && cap == 0.0) continue;
        out.emplace_back(std::string(stat), SacrificeLine{value, moved_value(value, cap, stat, sacrifices), cap});
    }
    return out;
}

void SacrificeSystem::apply_sacrifice(ItemData& target, const std::vector<const ItemData*>& sacrifices) {
    if (target.is_pet()) {
        target.pet_overmax = projected_overmax(target, sacrifices);
        target.recompute_pet_bonuses();
        return;
    }
    for (size_t i = 0; i < BONUS_STATS.size(); ++i) {
        std::string_view stat = BONUS_STATS[i];
        double cap = value_cap(target, stat);
        double value = target.stats[i];
        if (value == 0.0 && cap == 0.0) continue;
        target.stats[i] = moved_value(value, cap, stat, sacrifices);
    }
}

bool SacrificeSystem::is_overmax(const ItemData* item) {
    if (!item || item->category != ItemData::Category::EQUIPMENT) return false;
    // Measured against the top of the roll range, not the first roll: a line raised from 80 to 90
    // with a maximum of 100 is not overmax. The 0.005 margin absorbs rounding.
    for (size_t i = 0; i < BONUS_STATS.size(); ++i)
        if (item->stats[i] > item->stat_max[i] + 0.005) return true;
    return false;
}

double SacrificeSystem::overmax_cap(const ItemData* item, std::string_view stat) {
    if (!item || item->category != ItemData::Category::EQUIPMENT || item->is_gem()) return -1.0;
    int index = bonus_stat_index(stat);
    if (index < 0) return -1.0;
    auto i = static_cast<size_t>(index);
    if (item->is_pet()) return item->stat_max[i] == 0.0 ? -1.0 : item->stat_max[i] * (1.0 + MAX_BONUS_PCT);
    double value = item->stats[i];
    double initial = item->initial_rolls[i].value_or(0.0);
    if (value == 0.0 && initial == 0.0) return -1.0;
    // Without a recorded first roll the current value stands in for it, the same ceiling value_cap
    // would give.
    return item->initial_rolls[i].value_or(value) * (1.0 + MAX_BONUS_PCT);
}

}  // namespace velmora::game
