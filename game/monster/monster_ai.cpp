#include "game/monster/monster_ai.hpp"

#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/data/character_record.hpp"

namespace velmora::game {

void MonsterAI::set_spell_paths(const std::vector<std::string>& paths) {
    spells.clear();
    for (const std::string& path : paths) {
        auto& cache = engine::ResourceCache::shared();
        spells.push_back(!path.empty() && CharacterRecord::is_spell_path(path, cache) ? SpellData::load(path, cache)
                                                                                      : nullptr);
    }
}

void MonsterAI::register_class(engine::ClassRegistry& registry) {
    registry.add_class<MonsterAI>("MonsterAI")
        .field(
            "pack_id", [](const MonsterAI& a) { return a.pack_id; },
            [](MonsterAI& a, std::string v) { a.pack_id = std::move(v); })
        .field(
            "pack_follow", [](const MonsterAI& a) { return a.pack_follow; },
            [](MonsterAI& a, bool v) { a.pack_follow = v; })
        .field(
            "pack_offset", [](const MonsterAI& a) { return a.pack_offset; },
            [](MonsterAI& a, engine::Vec2 v) { a.pack_offset = v; })
        .field(
            "aggro_range", [](const MonsterAI& a) { return a.aggro_range; },
            [](MonsterAI& a, double v) { a.aggro_range = v; })
        .field(
            "spells",
            [](const MonsterAI& a) {
                engine::Variant paths = engine::Variant::array();
                for (const SpellRef& s : a.spells) paths.push_back(s ? s->resource_path : std::string());
                return paths;
            },
            [](MonsterAI& a, engine::Variant v, std::string& error) {
                if (!v.is_array()) {
                    error = "liste de chemins de sorts attendue";
                    return false;
                }
                std::vector<std::string> paths;
                for (const auto& p : v) paths.push_back(p.is_string() ? p.get<std::string>() : std::string());
                a.set_spell_paths(paths);
                return true;
            });
}

}  // namespace velmora::game
