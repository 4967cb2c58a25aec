#pragma once
// DungeonLayout: the fixed monster placement of one dungeon, a designer file under
// Resources/Donjons/ loaded through the resource cache and shared read-only. Every
// instance of the dungeon spawns the same list once.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "game/dungeon/dungeon_monster_entry.hpp"

namespace velmora::game {

class DungeonLayout : public engine::Resource {
public:
    // Entries in file order; empty entries and entries without a scene are already left out.
    std::vector<DungeonMonsterEntry> monsters;

    // {"monsters": [...]}; nothing when the text is not such an object.
    static std::shared_ptr<const DungeonLayout> from_record(const engine::Variant& record);
    engine::Variant to_record() const;
    // The same as the loader reads a file: nothing, with a French reason, when it is not a layout.
    static std::shared_ptr<DungeonLayout> from_variant(const engine::Variant& record, std::string& error);

    // Teaches the cache to load layouts from their JSON files (idempotent).
    static void register_loader(engine::ResourceCache& cache);
};

}  // namespace velmora::game
