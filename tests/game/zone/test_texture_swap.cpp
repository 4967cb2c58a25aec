// The zone texture guard with the client's own swap installed (the window's texture
// replacer): a tile set whose picture was missing when the zone was first drawn is loaded
// again, swapped in where the layers draw it, and the zone is sound on the next check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/world_node.hpp"
#include "game/zone/zone_texture_guard.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::ZoneTextureGuard;
using velmora::zone_build_test::picture_catalog;
using velmora::zone_build_test::PictureFolder;

struct TextureSwapTest : ::testing::Test {
    TextureSwapTest() {
        zone = tree.root()->add_child(std::make_unique<WorldNode>("grotte_swap"));
        zone->set_meta("_scene_path", "Scenes/zone/grotte_swap");
        hook = add_log_hook([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning && text.starts_with("[ZONE]")) warnings.emplace_back(text);
        });
    }
    ~TextureSwapTest() override {
        remove_log_hook(hook);
        ZoneTextureGuard::set_texture_swap(nullptr);
    }

    PictureFolder pictures;
    ResourceCache drawn{0};
    RenderWindow window{drawn};  // never opened: the swap works on what the drawer looks up
    ManualClock clock;
    NodeTree tree{clock};
    Node* zone = nullptr;
    int hook = 0;
    std::vector<std::string> warnings;
};

TEST_F(TextureSwapTest, ABrokenTileSetIsSwappedInWhereTheLayersDrawIt) {
    const std::string set_path = pictures.tile_set("swap_floor");
    const std::string texture = "Art/TestTiles/swap_floor.png";
    {
        LogCapture quiet;
        // Drawn once before the picture existed: the drawer shows the checker.
        ASSERT_TRUE(window.drawer().texture(texture)->is_placeholder());
    }
    pictures.write(texture, 32, 32);
    auto tile_set = picture_catalog({texture}, set_path);
    auto ground = std::make_unique<TileLayer>("Ground");
    ground->set_catalog(tile_set);
    zone->add_child(std::move(ground));
    ZoneTextureGuard::set_texture_swap(window.texture_replacer());

    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with(" : source 0 swap_floor.png : absente -> TileSet rechargé, OK")) << warnings[0];
    const auto shown = window.drawer().texture(texture);
    EXPECT_FALSE(shown->is_placeholder());
    EXPECT_EQ(ZoneTextureGuard::texture_problem(shown), "");

    // Healed: the next entry into the zone finds nothing to report.
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
