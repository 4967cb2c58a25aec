#pragma once
// ItemRecord: the one stored and sent form of an item instance (bags, equipment, banks,
// auction listings, trade displays, ground items, chat links) and the upgrades of records
// written under older stat rules. The save manager exposes it to every subsystem; it runs
// on every peer. Records come from files and from other peers, so reading never throws:
// a fatal fault (not an object, no item template at a checked path, a quantity below 1 or
// above the largest stack) makes the record read as nothing, and every other bad value
// (wrong type, non-finite or out-of-range number, invalid text) reads as that key's default.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"
#include "game/data/legacy_stat_ranges.hpp"

namespace velmora::game {

class ItemRecord {
public:
    // Versions of the stat rules, in the order they came; records are always written at
    // the last one.
    //   1  first rules (no stats_v key)
    //   2  stats rebalanced: first-version items of listed templates re-rolled
    //   3  damage-over-time resistance scaled by 3/5
    //   4  single-target and area stats folded into final and area-size stats
    static constexpr int64_t STATS_VERSION = 4;

    struct Conversion {
        std::string_view old_key;
        std::string_view new_key;
        double factor;
    };
    // Applied in this order; both area keys add into the same stat.
    static constexpr std::array<Conversion, 4> STATS_V4_CONVERSIONS = {{
        {"single_target_damage_bonus_percent", "final_damage_percent", 1.8 / 30.0},
        {"aoe_damage_bonus_percent", "aoe_size_percent", 1.8 / 25.0},
        {"heal_aoe_bonus_percent", "aoe_size_percent", 1.8 / 25.0},
        {"heal_single_target_bonus_percent", "final_heal_percent", 1.8 / 30.0},
    }};
    static constexpr double DOT_RESISTANCE_V3_SCALE = 3.0 / 5.0;

    // Longest text kept from a record's `mystic`.
    static constexpr size_t MAX_MYSTIC_BYTES = 128;

    // The record of an instance (or of a template written as an item).
    static engine::Variant write(const ItemData& item);
    // A new instance from a record, or nothing; `refusal`, when given, says why (French, for logs).
    static std::optional<ItemData> read(const engine::Variant& entry,
                                        engine::ResourceCache& cache = engine::ResourceCache::shared(),
                                        std::string* refusal = nullptr);

    // A copy of `values` with the four old keys folded into today's stats. An old key
    // whose value is not a finite number is dropped without adding anything.
    static engine::Variant convert_v4_stats(const engine::Variant& values);
    // Multiplies a stat and its initial roll (when it has one) by `factor`.
    static void scale_stat(ItemData& item, std::string_view stat, double factor);
    // Re-rolls a first-version item against its template's legacy row; false (item
    // untouched) when the template has none.
    static bool migrate_rebalanced_stats(ItemData& item, std::string_view template_path);
    // The same against a given row.
    static bool migrate_with_row(ItemData& item, std::string_view template_path, const LegacyStatRanges::Row& row);
};

}  // namespace velmora::game
