/*
 * Reads the monster table once per data folder and gives back a map from each named boss's scene
 * path to its display name. Incomplete rows are skipped and a missing table gives an empty map, so
 * callers need no error path.
 */
#include "game/monster/bestiary.hpp"

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

const std::map<std::string, std::string, std::less<>>& Bestiary::boss_names() {
    // Read again only when the data folder changed (tests point it elsewhere).
    static std::map<std::string, std::string, std::less<>> names;
    static std::filesystem::path read_from;
    static bool read = false;
    if (read && read_from == engine::data_root()) return names;
    // Set before the parse, so a missing or broken file is not tried again at each call.
    read = true;
    read_from = engine::data_root();
    names.clear();
    const auto file = engine::packaged_file(TABLE_PATH);
    const auto table = file ? engine::read_json(*file, true) : std::nullopt;
    if (!table || !table->is_object()) return names;
    const auto families = table->find("families");
    if (families == table->end() || !families->is_object()) return names;
    for (const auto& [family, info] : families->items()) {
        const auto rows = info.find("members");
        if (!info.is_object() || rows == info.end() || !rows->is_array()) continue;
        for (const auto& row : *rows) {
            if (!row.is_object() || !row.value("boss", false)) continue;
            const std::string id = engine::variant_string(row, "id");
            const std::string name = engine::variant_string(row, "name");
            if (id.empty() || name.empty()) continue;
            // Keyed by the normalized path, which is what Monster::boss_display_name looks up; an
            // id that gives no path is dropped.
            if (auto scene = engine::normalize_packaged_path("Scenes/monstre/" + id)) names[*scene] = name;
        }
    }
    return names;
}

}  // namespace velmora::game
