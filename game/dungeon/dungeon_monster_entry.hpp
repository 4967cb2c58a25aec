#pragma once
// DungeonMonsterEntry: one monster of a dungeon's fixed placement, as designers write it in
// the dungeon's layout file. The monster spawn function applies the overrides exactly as
// for any other monster spawn; the entry itself is plain read-only data.
#include <optional>
#include <string>

#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

struct DungeonMonsterEntry {
    // Packaged path of the monster scene; what travels in the spawn payload.
    std::string monster_scene;
    engine::Vec2 position{0, 0};
    engine::Vec2 scale{1, 1};
    // Property name -> value, set on the monster's root after it is created.
    engine::Variant root_overrides = engine::Variant::object();
    // Child node name -> (property name -> value); a missing child is skipped.
    engine::Variant child_overrides = engine::Variant::object();
    // Spawned and counted for timed runs, but not needed to finish the dungeon.
    bool optional = false;

    // Nothing for an entry that is not an object or names no scene: such entries are
    // skipped wherever the list is read.
    static std::optional<DungeonMonsterEntry> from_record(const engine::Variant& record);
    engine::Variant to_record() const;
};

}  // namespace velmora::game
