/*
 * Reads the species table once and keeps a map from each named boss's scene path to its display
 * name.
 */
#include "game/monster/monster_species.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

const std::map<std::string, std::string, std::less<>>& MonsterSpecies::boss_names() {
    // Built on the first call and kept for the life of the process. A missing or malformed table
    // gives an empty map, which is kept as well.
    static const std::map<std::string, std::string, std::less<>> names = [] {
        std::map<std::string, std::string, std::less<>> out;
        const auto file = engine::packaged_file(TABLE_PATH);
        const auto table = file ? engine::read_json(*file, true) : std::nullopt;
        if (!table || !table->is_object()) return out;
        const auto families = table->find("families");
        if (families == table->end() || !families->is_object()) return out;
        for (const auto& [family, rows] : families->items()) {
            if (!rows.is_array()) continue;
            for (const auto& row : rows) {
                if (!row.is_object() || !row.value("boss", false)) continue;
                const std::string id = engine::variant_string(row, "id");
                const std::string name = engine::variant_string(row, "name");
                // A boss without an id has no scene path and one without a name has nothing to
                // show, so both are left out.
                if (id.empty() || name.empty()) continue;
                auto scene = engine::normalize_packaged_path("Scenes/monstre/" + family + "/" + id);
                // Family "loup" with id "alpha" is filed under the normalised form of
                // "Scenes/monstre/loup/alpha"; a repeated path keeps the later name.
                if (scene) out[*scene] = name;
            }
        }
        return out;
    }();
    return names;
}

}  // namespace velmora::game
