#pragma once
// ItemSet: a designer-made group of item templates whose bonuses grow with the number of
// different pieces worn. Each set is loaded once through the resource cache and shared by
// every template and instance that names it, so the inventory can group worn pieces by set
// object. The inventory (stat totals) and the inventory window (set lines) read it on every
// peer; the tutorial reads its item paths as its loot list. A set file
// (data/Resources/ItemSets/*.json) is a JSON object: "resource_type": "ItemSet", `set_name`,
// `item_paths` and any `bonus_<stat>` lists.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class ItemSet : public engine::Resource {
public:
    std::string set_name;
    std::vector<std::string> item_paths;
    // The `bonus_<stat>` lists, indexed as BONUS_STATS: entry n-1 is the whole bonus at
    // exactly n different pieces worn.
    std::array<std::vector<double>, BONUS_STAT_COUNT> bonuses;

    // The templates of `item_paths`, in order, leaving out paths that name no template.
    std::vector<std::shared_ptr<const ItemData>> get_items(
        engine::ResourceCache& cache = engine::ResourceCache::shared()) const;
    // The bonus to `stat` at `equipped_count` different pieces; 0 outside the list.
    double bonus_at(std::string_view stat, int64_t equipped_count) const;

    // The set at a packaged path (designer data), or nullptr.
    static std::shared_ptr<const ItemSet> load(std::string_view path,
                                               engine::ResourceCache& cache = engine::ResourceCache::shared());
    // The "resource_type" that a set file names to be read as one.
    static constexpr std::string_view RESOURCE_TYPE = "ItemSet";
    static void register_loader(engine::ResourceCache& cache);
    // Builds a set from its JSON object; bad fields are reported in `warnings` (French) and
    // skipped. Nothing when `data` is not an object.
    static std::shared_ptr<ItemSet> from_variant(const engine::Variant& data, const std::string& packaged_path,
                                                 engine::ResourceCache& cache, std::vector<std::string>& warnings);
};

}  // namespace velmora::game
