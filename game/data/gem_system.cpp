/*
 * Derives every gem figure from the constant tables of the class and the pair of type and rank.
 * Type lookups go through type_of, whose null makes the callers answer with an empty text or 0,
 * and the powder of each cost goes through powder_tier. Only bonus_of_path loads anything; the
 * rest is arithmetic.
 */
#include "game/data/gem_system.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace velmora::game {

bool GemSystem::can_socket(const ItemData* item) {
    if (!item || item->category != ItemData::Category::EQUIPMENT || item->is_cosmetic) return false;
    return std::find(SOCKETABLE_SLOTS.begin(), SOCKETABLE_SLOTS.end(), item->equip_slot) != SOCKETABLE_SLOTS.end();
}

const GemType* GemSystem::type_of(std::string_view type) {
    for (const auto& t : TYPES)
        if (t.id == type) return &t;
    return nullptr;
}

std::string GemSystem::gem_path(std::string_view type, int64_t rank) {
    if (!type_of(type) || rank < 1 || rank > MAX_RANK) return {};
    // The length is passed with the text because a string_view need not end with a null character.
    // Rank 3 of "rubis" gives "Items/Gems/gemme_rubis_03".
    return engine::format_text("Items/Gems/gemme_%.*s_%02d", static_cast<int>(type.size()), type.data(),
                               static_cast<int>(rank));
}

int64_t GemSystem::drop_rank_for_level(int64_t monster_level) {
    int64_t level = std::max<int64_t>(monster_level, 1);
    // Division rounded up: levels 1 to 5 give rank 1, level 6 gives (6 + 4) / 5 = 2, and from
    // level 91 on the rank is 19.
    int64_t rank = (level + LEVELS_PER_RANK - 1) / LEVELS_PER_RANK;
    return std::clamp<int64_t>(rank, 1, MAX_RANK);
}

std::string GemSystem::stat_of(std::string_view type) {
    const GemType* t = type_of(type);
    return t ? std::string(t->stat) : std::string{};
}

double GemSystem::value(std::string_view type, int64_t rank) {
    const GemType* t = type_of(type);
    if (!t) return 0.0;
    // The rank is not bounded here, so callers check it. A "diamant" is worth 20 at rank 1 and 20
    // * 1.15 = 23 at rank 2.
    return t->base_value * std::pow(RANK_MULTIPLIER, static_cast<double>(rank - 1));
}

std::string GemSystem::bonus_text(std::string_view type, int64_t rank, const StatVocabulary& vocabulary) {
    const GemType* t = type_of(type);
    if (!t) return {};
    return vocabulary.stat_label(t->stat, value(type, rank));
}

bool GemSystem::is_valid_gem(const ItemData* item) {
    return item && type_of(item->gem_type) && item->gem_rank >= 1 && item->gem_rank <= MAX_RANK;
}

GemBonus GemSystem::bonus_of_path(std::string_view path, engine::ResourceCache& cache) {
    if (path.empty()) return {};
    auto gem = ItemData::load_gem(path, cache);
    if (!is_valid_gem(gem.get())) return {};
    return {stat_of(gem->gem_type), value(gem->gem_type, gem->gem_rank)};
}

// Keeps the last tier whose first rank is reached, which needs POWDER_FIRST_RANK in ascending
// order. Rank 10 gives tier 1; a rank below 1 gives tier 0.
int GemSystem::powder_tier(int64_t rank) {
    int tier = 0;
    for (int i = 0; i < static_cast<int>(POWDER_FIRST_RANK.size()); ++i)
        if (rank >= POWDER_FIRST_RANK[static_cast<size_t>(i)]) tier = i;
    return tier;
}

std::optional<GemCost> GemSystem::upgrade_cost(int64_t rank) {
    if (rank < 1 || rank >= MAX_RANK) return std::nullopt;
    int64_t target = rank + 1;
    int tier = powder_tier(target);
    // Position of the fusion within its tier, from 1. Fusing rank 5 targets rank 6, first of tier
    // 1: 25 powders and 25 * 6 * 6 = 900 sivres.
    int64_t position = target - POWDER_FIRST_RANK[static_cast<size_t>(tier)] + 1;
    // Tier 0 starts at rank 1, which is never a fusion's target: its first fusion makes rank 2.
    if (tier == 0) position -= 1;
    return GemCost{std::string(POWDERS[static_cast<size_t>(tier)]), UPGRADE_POWDER_STEP * position,
                   UPGRADE_SIVRES_FACTOR * target * target};
}

GemCost GemSystem::socket_cost(int64_t rank) {
    return {std::string(POWDERS[static_cast<size_t>(powder_tier(rank))]), SOCKET_POWDER_AMOUNT, 0};
}

GemCost GemSystem::unsocket_cost(int64_t rank) {
    return {std::string(POWDERS[static_cast<size_t>(powder_tier(rank))]), UNSOCKET_POWDER_AMOUNT, 0};
}

}  // namespace velmora::game
