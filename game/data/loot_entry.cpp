/*
 * Builds a loot row by walking the keys that its JSON holds: an absent key silently keeps the
 * member's default, while an unusable value or an unknown key adds a warning. A second function
 * ties the type to a resource cache.
 */
#include "game/data/loot_entry.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/data/designer_record_loader.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

std::shared_ptr<LootEntry> LootEntry::from_variant(const engine::Variant& data, const std::string& packaged_path,
                                                   engine::ResourceCache& cache, std::vector<std::string>& warnings) {
    if (!data.is_object()) return nullptr;
    auto entry = std::make_shared<LootEntry>();
    entry->resource_path = packaged_path;
    for (const auto& [key, v] : data.items()) {
        // Names the kind of file; without this skip it would be reported as an unknown key.
        if (key == "resource_type") continue;
        if (key == "item") {
            auto path = JsonValue::to_text(v, 512);
            if (path && !path->empty()) entry->item = ItemData::load_template(*path, cache);
            // Tests the loaded item rather than the path, so a wrong type, an empty or overlong
            // text and a template that did not load share one warning.
            if (!entry->item) warnings.push_back("« item » ne nomme aucun modèle d'objet");
        } else if (key == "drop_chance") {
            // Takes a finite number as written; in rolls_drop an effective chance of 0 or less
            // never drops.
            if (auto d = JsonValue::to_real(v))
                entry->drop_chance = *d;
            else
                warnings.push_back("valeur invalide pour « drop_chance »");
        } else if (key == "ignore_difficulty") {
            if (v.is_boolean())
                entry->ignore_difficulty = v.get<bool>();
            else
                warnings.push_back("valeur invalide pour « ignore_difficulty »");
        } else {
            warnings.push_back(engine::format_text("clé inconnue « %s » ignorée", key.c_str()));
        }
    }
    return entry;
}

void LootEntry::register_loader(engine::ResourceCache& cache) {
    if (cache.has_loader(typeid(LootEntry))) return;
    DesignerRecordLoader<LootEntry>::install(
        cache, std::string(RESOURCE_TYPE),
        "ce fichier n'est pas une entrée de butin (resource_type « LootEntry » attendu)", "Butin");
}

}  // namespace velmora::game
