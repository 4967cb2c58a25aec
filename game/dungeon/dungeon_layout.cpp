#include "game/dungeon/dungeon_layout.hpp"

#include "game/data/designer_record_loader.hpp"

namespace velmora::game {

using engine::Variant;

std::shared_ptr<const DungeonLayout> DungeonLayout::from_record(const Variant& record) {
    std::string ignored;
    return from_variant(record, ignored);
}

Variant DungeonLayout::to_record() const {
    Variant list = Variant::array();
    for (const auto& monster : monsters) list.push_back(monster.to_record());
    return Variant{{"monsters", std::move(list)}};
}

std::shared_ptr<DungeonLayout> DungeonLayout::from_variant(const Variant& record, std::string& error) {
    if (!record.is_object()) {
        error = "une disposition de donjon est un objet {\"monsters\": [...]}";
        return nullptr;
    }
    auto layout = std::make_shared<DungeonLayout>();
    if (auto it = record.find("monsters"); it != record.end() && it->is_array())
        for (const Variant& entry : *it)
            if (auto monster = DungeonMonsterEntry::from_record(entry)) layout->monsters.push_back(std::move(*monster));
    return layout;
}

void DungeonLayout::register_loader(engine::ResourceCache& cache) {
    DesignerRecordLoader<DungeonLayout>::install_plain(cache);
}

}  // namespace velmora::game
