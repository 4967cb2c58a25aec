// Every item the avatar can carry and every passive it can choose shows a picture: the icon a
// designer named, or the one the build draws for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/paths.hpp"
#include "game/data/item_data.hpp"
#include "game/data/passive_system.hpp"
#include "game/shell/stat_icons.hpp"

namespace {

namespace fs = std::filesystem;
using velmora::game::ItemData;

// Points the generated data root at the build's output, then walks the item templates and the
// passives and checks that the icon path of each resolves to a real .png file. The root is shared
// by the whole process, so SetUp saves the old one before changing it and TearDown puts it back.
class ItemIcons : public ::testing::Test {
protected:
    void SetUp() override {
        _generated_before = velmora::engine::generated_data_root();
        velmora::engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    }
    void TearDown() override { velmora::engine::set_generated_data_root(_generated_before); }
    static bool drawn(const std::string& packaged) {
        std::error_code ec;
        const auto file = velmora::engine::packaged_file(packaged, ".png");
        return file && fs::is_regular_file(*file, ec);
    }

private:
    fs::path _generated_before;
};

TEST_F(ItemIcons, EveryTemplateAndPassiveHasAPicture) {
    EXPECT_EQ(ItemData::generated_icon_path("data://Items/anneau_rubis.json"),
              "data://Art/items/Items/anneau_rubis.png");
    size_t templates = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_DATA_DIR) / "Items")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::string path = fs::relative(entry.path(), VELMORA_DATA_DIR).generic_string();
        // Cuts the five characters of .json: load_template is given the path without it.
        path.resize(path.size() - 5);
        const auto item = ItemData::load_template(path);
        // Files that do not load as a template are passed over, so the count below guards against
        // a loop that checked almost nothing.
        if (!item) continue;
        ++templates;
        EXPECT_TRUE(drawn(item->icon)) << path << " -> " << item->icon;
    }
    EXPECT_GT(templates, 50u);
    const auto& vocabulary = velmora::game::StatIcons::vocabulary();
    for (const auto& passive : velmora::game::PassiveSystem::passives()) {
        const std::string icon = velmora::game::PassiveSystem::icon_of(passive.id, vocabulary);
        EXPECT_EQ(icon, std::string(velmora::game::PassiveSystem::ICON_DIR) + passive.id + ".png") << passive.id;
        EXPECT_TRUE(drawn(icon)) << passive.id;
    }
}

}  // namespace
