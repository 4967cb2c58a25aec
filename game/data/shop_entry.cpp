/*
 * Converts a vendor's stock between its stored list and ShopEntry rows. Reading is all or nothing:
 * the first bad row sets the error and returns no list, while list_record writes the same two keys
 * that list_from reads.
 */
#include "game/data/shop_entry.hpp"

#include "engine/core/log.hpp"

namespace velmora::game {

using engine::Variant;

std::optional<std::vector<ShopEntry>> ShopEntry::list_from(const Variant& rows, std::string& error,
                                                           engine::ResourceCache& cache) {
    if (!rows.is_array() || rows.size() > MAX_ROWS) {
        error = engine::format_text("le stock doit être une liste d'au plus %d lignes", static_cast<int>(MAX_ROWS));
        return std::nullopt;
    }
    std::vector<ShopEntry> out;
    out.reserve(rows.size());
    for (const Variant& row : rows) {
        if (!row.is_object()) {
            error = "une ligne du stock n'est pas un objet";
            return std::nullopt;
        }
        ShopEntry entry;
        if (auto path = row.find("item"); path != row.end()) {
            if (!path->is_string()) {
                error = "« item » d'une ligne du stock doit être un chemin";
                return std::nullopt;
            }
            // list_record writes an empty path for a row without an item, so that row reads back
            // empty without a template lookup.
            if (!path->get_ref<const std::string&>().empty())
                entry.item = ItemData::load_template(path->get_ref<const std::string&>(), cache);
        }
        if (auto price = row.find("price"); price != row.end()) {
            // A price of 0 passes, a fractional one does not. When the key is absent, the row
            // keeps DEFAULT_PRICE.
            if (!price->is_number_integer() || price->get<int64_t>() < 0) {
                error = "« price » d'une ligne du stock doit être un entier positif";
                return std::nullopt;
            }
            entry.price = price->get<int64_t>();
        }
        out.push_back(std::move(entry));
    }
    return out;
}

Variant ShopEntry::list_record(const std::vector<ShopEntry>& rows) {
    // Starts as an explicit array so that an empty stock is still a list, which list_from
    // requires.
    Variant out = Variant::array();
    for (const ShopEntry& row : rows)
        out.push_back({{"item", row.item ? row.item->record_path() : std::string()}, {"price", row.price}});
    return out;
}

}  // namespace velmora::game
