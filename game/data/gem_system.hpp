#pragma once
// GemSystem holds the gem rules (no instances, no state): the five gem types and their
// stats, gem values by rank, the gem template path of a type and rank, the rank a monster
// drops, and what the jeweler charges to fuse, socket and unsocket gems. The player
// inventory's jeweler request and stat totals, the kill rewards and the jeweler, item and
// tooltip windows call it; the figures are the same on every peer, the services run on the
// authority.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/resource_cache.hpp"
#include "game/data/item_data.hpp"
#include "game/data/stat_vocabulary.hpp"

namespace velmora::game {

struct GemType {
    std::string_view id;
    std::string_view stat;
    double base_value;  // at rank 1
};

// What a jeweler's action costs.
struct GemCost {
    std::string powder;  // powder template path
    int64_t powder_amount = 0;
    int64_t sivres = 0;
};

// The stat a socketed gem adds; `stat` empty when there is no gem.
struct GemBonus {
    std::string stat;
    double value = 0.0;
    bool empty() const { return stat.empty(); }
};

class GemSystem {
public:
    static constexpr std::array<GemType, 5> TYPES = {{
        {"diamant", "armor_bonus", 20.0},
        {"amethyste", "vitality_bonus", 5.0},
        {"emeraude", "mana_bonus", 5.0},
        {"rubis", "damage_bonus_percent", 2.0},
        {"topaze", "heal_bonus_percent", 2.0},
    }};
    static constexpr std::array<std::string_view, 5> TYPE_ORDER = {"diamant", "amethyste", "emeraude", "rubis",
                                                                   "topaze"};
    static constexpr int64_t MAX_RANK = 19;
    static constexpr double RANK_MULTIPLIER = 1.15;
    static constexpr int64_t GEMS_PER_UPGRADE = 3;
    static constexpr std::array<std::string_view, 4> POWDERS = {
        "Items/poudres/poudre_mineure", "Items/poudres/poudre_majeure", "Items/poudres/poudre_superieure",
        "Items/poudres/poudre_supreme"};
    static constexpr std::array<int64_t, 4> POWDER_FIRST_RANK = {1, 6, 11, 16};
    static constexpr int64_t UPGRADE_POWDER_STEP = 25;
    static constexpr int64_t UPGRADE_SIVRES_FACTOR = 25;
    static constexpr int64_t SOCKET_POWDER_AMOUNT = 2;
    static constexpr int64_t UNSOCKET_POWDER_AMOUNT = 2;
    static constexpr double DROP_CHANCE_PERCENT = 1.0;
    static constexpr int64_t LEVELS_PER_RANK = 5;
    static constexpr std::array<ItemData::EquipSlot, 8> SOCKETABLE_SLOTS = {
        ItemData::EquipSlot::AMULET, ItemData::EquipSlot::RING,  ItemData::EquipSlot::HAT,
        ItemData::EquipSlot::CAPE,   ItemData::EquipSlot::BOOTS, ItemData::EquipSlot::WEAPON,
        ItemData::EquipSlot::SHIELD, ItemData::EquipSlot::BELT};

    static bool can_socket(const ItemData* item);
    // The template path of a gem; empty for an unknown type or a rank outside 1..MAX_RANK,
    // so that no caller ever builds the path of a rank that does not exist.
    static std::string gem_path(std::string_view type, int64_t rank);
    static int64_t drop_rank_for_level(int64_t monster_level);
    static const GemType* type_of(std::string_view type);
    // Empty for an unknown type.
    static std::string stat_of(std::string_view type);
    // 0 for an unknown type.
    static double value(std::string_view type, int64_t rank);
    static std::string bonus_text(std::string_view type, int64_t rank, const StatVocabulary& vocabulary);
    // A template counts as a gem only with a known type and a rank from 1 to MAX_RANK.
    static bool is_valid_gem(const ItemData* item);
    static GemBonus bonus_of_path(std::string_view path,
                                  engine::ResourceCache& cache = engine::ResourceCache::shared());
    static int powder_tier(int64_t rank);
    // Nothing for a rank that cannot be fused (below 1, or MAX_RANK and above).
    static std::optional<GemCost> upgrade_cost(int64_t rank);
    static GemCost socket_cost(int64_t rank);
    static GemCost unsocket_cost(int64_t rank);
};

}  // namespace velmora::game
