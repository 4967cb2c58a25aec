#pragma once
// MonsterSpawnEntry: one weighted kind of a spawner's pool, edited with the zone (a list of
// {"monster_scene", "spawn_weight"} records in the spawner's "monster_pool" property).
// Read by MonsterSpawner on the authority; plain value.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

struct MonsterSpawnEntry {
    // Packaged path of a monster scene; empty for an empty slot.
    std::string monster_scene;
    double spawn_weight = 1.0;

    // The weight the draw counts: negative and non-finite weights count as 0.
    double counted_weight() const;
    // A pool from its record (a list, or a text holding one as JSON). Entries that are not
    // records, or whose scene path could leave the data folder, become empty slots.
    static std::optional<std::vector<MonsterSpawnEntry>> pool_from(const engine::Variant& record, std::string& error);
    static engine::Variant pool_record(const std::vector<MonsterSpawnEntry>& pool);
    // The index drawn for `roll` in [0, 1) over the pool's counted weights (empty slots
    // skipped); -1 for a pool that weighs nothing.
    static int draw(const std::vector<MonsterSpawnEntry>& pool, double roll);
};

}  // namespace velmora::game
