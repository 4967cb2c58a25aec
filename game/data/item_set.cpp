/*
 * Builds item sets from JSON objects and answers which pieces a set has and what bonus a number of
 * worn pieces gives. Pieces are kept as paths and loaded only on request: items hold shared
 * pointers to their set, so pointers back would form an ownership cycle. Bonuses are stored per
 * stat, in stat table order, as lists whose position stands for the piece count.
 */
#include "game/data/item_set.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/designer_record_loader.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

// Paths that yield no item template are skipped, so the result keeps the order but can be shorter
// than the path list and must not be matched to it by index.
std::vector<std::shared_ptr<const ItemData>> ItemSet::get_items(engine::ResourceCache& cache) const {
    std::vector<std::shared_ptr<const ItemData>> out;
    out.reserve(item_paths.size());
    for (const auto& path : item_paths)
        if (auto item = ItemData::load_template(path, cache)) out.push_back(std::move(item));
    return out;
}

// The entry is used as it stands, without adding those of lower counts. For a list of 5, 10, 20,
// two pieces give 10 and four give 0, not the last entry.
double ItemSet::bonus_at(std::string_view stat, int64_t equipped_count) const {
    int i = bonus_stat_index(stat);
    // A count of 0 has to stop here: it would pass the size check below and then index before the
    // first entry.
    if (i < 0 || equipped_count <= 0) return 0.0;
    const auto& list = bonuses[i];
    if (static_cast<uint64_t>(equipped_count) > list.size()) return 0.0;
    return list[static_cast<size_t>(equipped_count - 1)];
}

std::shared_ptr<const ItemSet> ItemSet::load(std::string_view path, engine::ResourceCache& cache) {
    register_loader(cache);
    if (auto hit = cache.cached<ItemSet>(path)) return hit;
    // Checked before loading, so a path that names nothing returns null without a load being
    // tried.
    if (!cache.exists<ItemSet>(path)) return nullptr;
    return cache.load<ItemSet>(path);
}

void ItemSet::register_loader(engine::ResourceCache& cache) {
    if (cache.has_loader(typeid(ItemSet))) return;
    DesignerRecordLoader<ItemSet>::install(cache, std::string(RESOURCE_TYPE),
                                           "ce fichier n'est pas une panoplie (resource_type « ItemSet » attendu)",
                                           "Panoplie");
}

// Null only when the data is not an object. A bad field adds a warning and the rest of the set is
// still built.
std::shared_ptr<ItemSet> ItemSet::from_variant(const engine::Variant& data, const std::string& packaged_path,
                                               engine::ResourceCache&, std::vector<std::string>& warnings) {
    if (!data.is_object()) return nullptr;
    auto set = std::make_shared<ItemSet>();
    set->resource_path = packaged_path;
    for (const auto& [key, v] : data.items()) {
        if (key == "resource_type") continue;
        if (key == "set_name") {
            if (auto s = JsonValue::to_text(v, 1024))
                set->set_name = *s;
            else
                warnings.push_back("valeur invalide pour « set_name »");
        } else if (key == "item_paths") {
            if (!v.is_array()) {
                warnings.push_back("« item_paths » doit être une liste");
                continue;
            }
            for (const auto& p : v) {
                auto s = JsonValue::to_text(p, 512);
                auto normal = s ? engine::normalize_packaged_path(*s) : std::nullopt;
                if (normal)
                    set->item_paths.push_back(*normal);
                else
                    warnings.push_back("« item_paths » : chemin invalide ignoré");
            }
        } else if (int i = key.starts_with("bonus_") ? bonus_stat_index(std::string_view(key).substr(6)) : -1; i >= 0) {
            // Reached only when the text after "bonus_" is a known stat; otherwise the key falls
            // through to the unknown key warning.
            if (!v.is_array()) {
                warnings.push_back(engine::format_text("« %s » doit être une liste de nombres", key.c_str()));
                continue;
            }
            for (const auto& n : v) {
                auto d = JsonValue::to_real(n);
                // A bad entry still holds its place: the position is the piece count.
                if (!d) warnings.push_back(engine::format_text("« %s » : valeur invalide comptée 0", key.c_str()));
                // For example, 5, "x", 20 is stored as 5, 0, 20, so three pieces still give 20.
                set->bonuses[i].push_back(d.value_or(0.0));
            }
        } else {
            warnings.push_back(engine::format_text("clé inconnue « %s » ignorée", key.c_str()));
        }
    }
    return set;
}

}  // namespace velmora::game
