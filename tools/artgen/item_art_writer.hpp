#pragma once
// ItemArtWriter: the icons no designer drew, into the generated data folder: one for every
// packaged item template (Art/items/<template path>.png, 32 px: a silhouette for the kind of
// item — ring, amulet, hat, cape, shield, weapon, belt, boots, ovaline, pet, potion, gem,
// powder — in a hue of its own, darker for higher level bands) and one for every passive of
// the passives table (Art/ui/passifs/<id>.png, 32 px: a medallion with a glyph for the first
// statistic it raises). Templates without an "icon" of their own show these (ItemData), and
// the passives' lookup finds theirs by id. Run by tools/artgen at build time.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class ItemArtWriter {
public:
    // The same folders the game reads (ItemData::GENERATED_ICON_FOLDER, PassiveSystem::ICON_DIR).
    static constexpr const char* ITEM_FOLDER = "Art/items";
    static constexpr const char* PASSIVE_FOLDER = "Art/ui/passifs";
    static constexpr int ICON_SIZE = 32;

    ItemArtWriter(std::filesystem::path data_dir, std::filesystem::path out_root)
        : _data(std::move(data_dir)), _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_item(const std::string& template_path, const nlohmann::json& item);
    bool write_passive(const nlohmann::json& passive);

    std::filesystem::path _data;
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
