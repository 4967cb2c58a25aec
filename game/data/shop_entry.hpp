#pragma once
// ShopEntry: one row of a vendor's stock, an item template and its price in sivres. Placed
// in the zone maps as the vendor's exported `stock`; the shop window lists the rows that
// have an item and the purchase names a row by its place among those. Pure data, shared
// read-only, every peer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

struct ShopEntry {
    static constexpr int64_t DEFAULT_PRICE = 100;
    // No stock is longer; a map that says more is refused.
    static constexpr size_t MAX_ROWS = 200;

    std::shared_ptr<const ItemData> item;  // none: an empty row, which nobody sees
    int64_t price = DEFAULT_PRICE;

    // A list of {"item": template path or "", "price": sivres}. A row whose path names no
    // template is kept empty (the rows after it keep their places); a price below 0 or not
    // whole, a row that is not an object or a list too long refuse the whole stock with a
    // French reason.
    static std::optional<std::vector<ShopEntry>> list_from(
        const engine::Variant& rows, std::string& error,
        engine::ResourceCache& cache = engine::ResourceCache::shared());
    static engine::Variant list_record(const std::vector<ShopEntry>& rows);
};

}  // namespace velmora::game
