#include "game/data/loot_entry.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

std::shared_ptr<LootEntry> LootEntry::from_json(const engine::Variant& data, engine::ResourceCache& cache,
                                                std::vector<std::string>& warnings) {
    if (!data.is_object()) return nullptr;
    auto entry = std::make_shared<LootEntry>();
    for (const auto& [key, v] : data.items()) {
        if (key == "item") {
            auto path = JsonValue::to_text(v, 512);
            if (path && !path->empty()) entry->item = ItemData::load_template(*path, cache);
            if (!entry->item) warnings.push_back("« item » ne nomme aucun modèle d'objet");
        } else if (key == "drop_chance") {
            if (auto d = JsonValue::to_real(v)) entry->drop_chance = *d;
            else warnings.push_back("valeur invalide pour « drop_chance »");
        } else if (key == "ignore_difficulty") {
            if (v.is_boolean()) entry->ignore_difficulty = v.get<bool>();
            else warnings.push_back("valeur invalide pour « ignore_difficulty »");
        } else {
            warnings.push_back(engine::format_text("clé inconnue « %s » ignorée", key.c_str()));
        }
    }
    return entry;
}

void LootEntry::register_loader(engine::ResourceCache& cache) {
    if (cache.has_loader(typeid(LootEntry))) return;
    cache.register_loader<LootEntry>(
        ".json", [&cache](const std::filesystem::path& file, const std::string&,
                          std::string& error) -> std::shared_ptr<engine::Resource> {
            auto data = engine::read_json(file, true);
            if (!data) {
                error = "JSON illisible";
                return nullptr;
            }
            std::vector<std::string> warnings;
            auto entry = from_json(*data, cache, warnings);
            for (const auto& w : warnings)
                engine::log_warn(engine::format_text("Butin %s : %s", file.string().c_str(), w.c_str()));
            if (!entry) error = "ce fichier n'est pas une entrée de butin (un objet JSON est attendu)";
            return entry;
        });
}

}  // namespace velmora::game
