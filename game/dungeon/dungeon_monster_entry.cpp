/*
 * Converts a monster entry between its stored record and the struct, using the same six keys both
 * ways. Reading validates and fills in defaults; writing puts out every field, defaults included.
 */
#include "game/dungeon/dungeon_monster_entry.hpp"

#include "engine/core/paths.hpp"

namespace velmora::game {

using engine::Variant;

std::optional<DungeonMonsterEntry> DungeonMonsterEntry::from_record(const Variant& record) {
    if (!record.is_object()) return std::nullopt;
    auto scene = engine::normalize_packaged_path(engine::variant_string(record, "monster_scene"));
    // A path that fails normalization or lies outside Scenes/ rejects the whole entry.
    if (!scene || scene->rfind("Scenes/", 0) != 0) return std::nullopt;
    DungeonMonsterEntry entry;
    entry.monster_scene = *scene;
    // A missing position or scale keeps the member defaults, (0, 0) and (1, 1).
    if (auto it = record.find("position"); it != record.end()) entry.position = engine::variant_to_vec2(*it, {0, 0});
    if (auto it = record.find("scale"); it != record.end()) entry.scale = engine::variant_to_vec2(*it, {1, 1});
    if (auto it = record.find("root_overrides"); it != record.end() && it->is_object()) entry.root_overrides = *it;
    if (auto it = record.find("child_overrides"); it != record.end() && it->is_object()) {
        // A child whose overrides are not an object is dropped alone; the other children stay.
        for (auto child = it->begin(); child != it->end(); ++child)
            if (child->is_object()) entry.child_overrides[child.key()] = *child;
    }
    entry.optional = engine::variant_bool(record, "optional", false);
    return entry;
}

Variant DungeonMonsterEntry::to_record() const {
    Variant out = Variant::object();
    out["monster_scene"] = monster_scene;
    out["position"] = engine::vec2_to_variant(position);
    out["scale"] = engine::vec2_to_variant(scale);
    out["root_overrides"] = root_overrides;
    out["child_overrides"] = child_overrides;
    out["optional"] = optional;
    return out;
}

}  // namespace velmora::game
