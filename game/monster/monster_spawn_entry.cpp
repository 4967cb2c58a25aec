/*
 * Turns a spawner's pool record into entries and back, and draws one entry's index by weight. Rows
 * keep their place through parsing, so a drawn index addresses the pool exactly as the designer
 * listed it.
 */
#include "game/monster/monster_spawn_entry.hpp"

#include <cmath>

#include "engine/core/paths.hpp"

namespace velmora::game {

double MonsterSpawnEntry::counted_weight() const {
    return std::isfinite(spawn_weight) && spawn_weight > 0.0 ? spawn_weight : 0.0;
}

std::optional<std::vector<MonsterSpawnEntry>> MonsterSpawnEntry::pool_from(const engine::Variant& record,
                                                                           std::string& error) {
    engine::Variant list = record;
    if (record.is_string()) {
        // Parsing without exceptions: bad text gives a discarded value, reported through `error`.
        list = engine::Variant::parse(record.get<std::string>(), nullptr, false);
        if (list.is_discarded()) {
            error = "liste de monstres illisible";
            return std::nullopt;
        }
    }
    if (!list.is_array()) {
        error = "liste de monstres attendue";
        return std::nullopt;
    }
    std::vector<MonsterSpawnEntry> pool;
    for (const auto& row : list) {
        MonsterSpawnEntry entry;
        if (row.is_object()) {
            if (auto scene = engine::normalize_packaged_path(engine::variant_string(row, "monster_scene")))
                entry.monster_scene = *scene;
            entry.spawn_weight = engine::variant_number(row, "spawn_weight", 1.0);
        }
        // A bad row still takes its slot, with an empty scene that draw skips.
        pool.push_back(std::move(entry));
    }
    return pool;
}

engine::Variant MonsterSpawnEntry::pool_record(const std::vector<MonsterSpawnEntry>& pool) {
    engine::Variant out = engine::Variant::array();
    for (const auto& e : pool) out.push_back({{"monster_scene", e.monster_scene}, {"spawn_weight", e.spawn_weight}});
    return out;
}

// Weights 1, 0 and 3 total 4. A roll of 0.5 targets 2: the running sum is 1 after the first entry,
// the second is skipped, and 4 at the third returns index 2.
int MonsterSpawnEntry::draw(const std::vector<MonsterSpawnEntry>& pool, double roll) {
    double total = 0.0;
    for (const auto& e : pool)
        if (!e.monster_scene.empty()) total += e.counted_weight();
    // Past this test at least one entry counts, so the loop always sets `last`.
    if (!(total > 0.0)) return -1;
    const double target = roll * total;
    double running = 0.0;
    int last = -1;
    for (size_t i = 0; i < pool.size(); ++i) {
        if (pool[i].monster_scene.empty() || pool[i].counted_weight() <= 0.0) continue;
        running += pool[i].counted_weight();
        last = static_cast<int>(i);
        if (target <= running) return last;
    }
    return last;
}

}  // namespace velmora::game
