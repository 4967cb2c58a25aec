#pragma once
// SpellCatalog: the packaged spell files (every "SpellData" JSON under data/Spells), read by
// the build-time generators that give each spell its art and sounds. The generated files
// are named after the spell's packaged path, so `asset_path` is what the spell records
// name. Header-only, tools only.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::tools {

struct SpellEntry {
    std::string relative;  // "Class/Brask/onde_de_choc"
    std::string spell_type = "DAMAGE";
    std::string delivery_mode = "INSTANT";
    std::string aoe_shape = "CIRCLE";
    uint32_t hash = 0;        // of the relative path: the spell's own colours and pitches
    uint32_t group_hash = 0;  // of its folder (the class): a family look and sound

    // "<folder>/<relative><suffix>", e.g. asset_path("Art/spells/icons", ".png").
    std::string asset_path(const std::string& folder, const std::string& suffix) const {
        return folder + "/" + relative + suffix;
    }
};

class SpellCatalog {
public:
    static uint32_t hash_of(const std::string& text) {
        uint32_t h = 2166136261u;
        for (unsigned char c : text) h = (h ^ c) * 16777619u;
        return h;
    }

    // Every spell under `spells_dir`, sorted by path; unreadable files are skipped.
    static std::vector<SpellEntry> read(const std::filesystem::path& spells_dir) {
        std::vector<SpellEntry> out;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(spells_dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            std::ifstream in(it->path());
            const nlohmann::json record = nlohmann::json::parse(in, nullptr, false);
            if (!record.is_object() || record.value("resource_type", "") != "SpellData") continue;
            SpellEntry e;
            e.relative = std::filesystem::relative(it->path(), spells_dir).replace_extension().generic_string();
            e.spell_type = record.value("spell_type", e.spell_type);
            e.delivery_mode = record.value("delivery_mode", e.delivery_mode);
            e.aoe_shape = record.value("aoe_shape", e.aoe_shape);
            e.hash = hash_of(e.relative);
            e.group_hash = hash_of(std::filesystem::path(e.relative).parent_path().generic_string());
            out.push_back(std::move(e));
        }
        std::sort(out.begin(), out.end(),
                  [](const SpellEntry& a, const SpellEntry& b) { return a.relative < b.relative; });
        return out;
    }
};

}  // namespace velmora::tools
