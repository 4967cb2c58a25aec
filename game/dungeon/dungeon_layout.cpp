/*
 * Converts dungeon layouts between records and objects, and plugs that conversion into the
 * resource cache as its JSON loader. A file is read to a record, from_record builds the layout,
 * and a null result becomes a load error.
 */
#include "game/dungeon/dungeon_layout.hpp"

#include "engine/core/files.hpp"

namespace velmora::game {

using engine::Variant;

std::shared_ptr<const DungeonLayout> DungeonLayout::from_record(const Variant& record) {
    if (!record.is_object()) return nullptr;
    auto layout = std::make_shared<DungeonLayout>();
    // A missing "monsters" key, or one that is not an array, gives an empty layout rather than a
    // failure; only a record that is not an object is refused. Entries that yield no monster are
    // skipped, so indexes in the list may differ from those in the file.
    if (auto it = record.find("monsters"); it != record.end() && it->is_array())
        for (const Variant& entry : *it)
            if (auto monster = DungeonMonsterEntry::from_record(entry)) layout->monsters.push_back(std::move(*monster));
    return layout;
}

Variant DungeonLayout::to_record() const {
    Variant list = Variant::array();
    for (const auto& monster : monsters) list.push_back(monster.to_record());
    return Variant{{"monsters", std::move(list)}};
}

void DungeonLayout::register_loader(engine::ResourceCache& cache) {
    if (cache.has_loader(typeid(DungeonLayout))) return;
    cache.register_loader<DungeonLayout>(".json",
                                         [](const std::filesystem::path& file, const std::string&,
                                            std::string& error) -> std::shared_ptr<engine::Resource> {
                                             auto record = engine::ResourceCache::read_json_data(file, error);
                                             if (!record) return nullptr;
                                             auto layout = from_record(*record);
                                             if (!layout) {
                                                 error = "une disposition de donjon est un objet {\"monsters\": [...]}";
                                                 return nullptr;
                                             }
                                             // Casting const away is legal here because
                                             // from_record created the object as non-const.
                                             return std::const_pointer_cast<DungeonLayout>(layout);
                                         });
}

}  // namespace velmora::game
