// The zone texture guard on a real window (Xvfb, software renderer): pictures are judged by
// the points the renderer reads back from the graphics card, and a broken floor is
// repaired by a fresh tile set whose pictures the next frame shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/world_node.hpp"
#include "game/zone/zone_texture_guard.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::ZoneTextureGuard;
using velmora::zone_build_test::PictureFolder;

std::shared_ptr<const Texture> picture(int w, int h, std::vector<std::pair<int, int>> opaque) {
    Image image(w, h);
    for (auto [x, y] : opaque) image.set_pixel(x, y, Color(1, 1, 1, 1));
    return Texture::from_image(std::move(image), "test");
}

// How many pixels of a frame are near a colour.
int pixels_like(const Image& frame, const Color& c) {
    int count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const Color p = frame.pixel(x, y);
            if (std::abs(p.r - c.r) < 0.05 && std::abs(p.g - c.g) < 0.05 && std::abs(p.b - c.b) < 0.05) ++count;
        }
    return count;
}

class TextureReadback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!velmora::engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        was_headless = Platform::shared().is_headless();
        Platform::shared().set_headless(false);
        RenderWindow::Options options;
        options.width = 96;
        options.height = 64;
        options.software = true;
        options.vsync = false;
        options.hidden = true;
        ASSERT_TRUE(window.open(options));
        ZoneTextureGuard::set_texture_sampler(window.texture_sampler());
        ZoneTextureGuard::set_texture_swap(window.texture_replacer());
        zone = tree.root()->add_child(std::make_unique<WorldNode>("grotte_lue"));
        zone->set_meta("_scene_path", "Scenes/zone/grotte_lue");
        hook = add_log_hook([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning && text.starts_with("[ZONE]")) warnings.emplace_back(text);
        });
    }
    void TearDown() override {
        if (hook) remove_log_hook(hook);
        ZoneTextureGuard::set_texture_sampler(nullptr);
        ZoneTextureGuard::set_texture_swap(nullptr);
        Platform::shared().set_headless(was_headless);
    }
    Image frame() {
        window.render(tree.root(), Color(0, 0, 0, 1));
        auto image = window.capture();
        window.present();
        EXPECT_TRUE(image.has_value());
        return image ? *image : Image();
    }

    PictureFolder pictures;
    ResourceCache drawn{0};
    RenderWindow window{drawn};
    ManualClock clock;
    NodeTree tree{clock};
    Node* zone = nullptr;
    int hook = 0;
    bool was_headless = true;
    std::vector<std::string> warnings;
};

}  // namespace

TEST_F(TextureReadback, PicturesAreJudgedByThePointsTheRendererReadsBack) {
    struct Case {
        const char* name;
        std::shared_ptr<const Texture> texture;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"48 x 48, only (0, 0) opaque: the points fall on odd pixels", picture(48, 48, {{0, 0}}),
         "entièrement transparente sur le GPU"},
        {"48 x 48, (1, 1) opaque", picture(48, 48, {{1, 1}}), ""},
        {"48 x 48, (47, 47) opaque", picture(48, 48, {{47, 47}}), ""},
        {"8 x 8: every pixel is a point", picture(8, 8, {{5, 2}}), ""},
        {"fully transparent", picture(100, 30, {}), "entièrement transparente sur le GPU"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZoneTextureGuard::texture_problem(c.texture), c.problem) << c.name;

    // The points themselves: the pixel at int((g + 0.5) * size / 24) on each axis.
    Image marks(48, 24);
    marks.set_pixel(3, 0, Color(1, 0, 0, 1));  // gx 1 (int(1.5 * 2) = 3), gy 0
    marks.set_pixel(2, 0, Color(0, 1, 0, 1));  // between two points: never read
    auto samples = window.read_texture_samples(Texture::from_image(marks), ZoneTextureGuard::SAMPLE_GRID);
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->width(), 24);
    ASSERT_EQ(samples->height(), 24);
    EXPECT_EQ(samples->pixel_rgba8(1, 0), 0xFF0000FFu);
    EXPECT_EQ(samples->pixel_rgba8(0, 0) & 0xFFu, 0u);
    EXPECT_EQ(samples->pixel_rgba8(2, 0) & 0xFFu, 0u);

    // A renderer that cannot read back makes every picture unreadable, whatever its file holds.
    RenderWindow closed{drawn};
    ZoneTextureGuard::set_texture_sampler(closed.texture_sampler());
    EXPECT_EQ(ZoneTextureGuard::texture_problem(picture(8, 8, {{5, 2}})), "illisible sur le GPU");
}

TEST_F(TextureReadback, ABrokenFloorGetsAFreshTileSetAndTheNextFrameShowsIt) {
    const std::string set_path = pictures.tile_set("read_floor");
    const std::string texture = "Art/TestTiles/read_floor.png";
    // One 32 px floor tile cut from the whole picture, as the tile set file says.
    auto broken = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Square, {32, 32}));
    TileCatalog::Source source;
    source.first_id = 1;
    source.texture = texture;
    source.tile_size = {32, 32};
    TileCatalog::Tile tile;
    tile.id = 1;
    tile.texture = texture;
    tile.region = Rect(0, 0, 32, 32);
    source.tiles.push_back(tile);
    ASSERT_TRUE(broken->add_source(source));
    broken->resource_path = set_path;
    auto* ground = zone->add_child(std::make_unique<TileLayer>("Ground"));
    ground->set_catalog(broken);
    ASSERT_TRUE(ground->set_cell({0, 0}, 1));
    ASSERT_TRUE(ground->set_cell({1, 0}, 1));
    {
        LogCapture quiet;  // drawn before its file exists: the checker stands in
        const Image before = frame();
        EXPECT_GT(pixels_like(before, Color(1, 0, 1, 1)), 0);
    }
    pictures.write(texture, 32, 32);  // (0.3, 0.6, 0.2) everywhere

    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with(" : source 0 read_floor.png : absente -> TileSet rechargé, OK")) << warnings[0];
    ASSERT_NE(ground->catalog(), nullptr);
    EXPECT_NE(ground->catalog(), broken);
    EXPECT_EQ(ground->catalog()->resource_path, set_path);

    const Image after = frame();
    EXPECT_EQ(pixels_like(after, Color(1, 0, 1, 1)), 0);
    EXPECT_GE(pixels_like(after, Color(0.3, 0.6, 0.2, 1)), 2 * 32 * 32);
    // Sound from now on: the next entry into the zone finds nothing.
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    EXPECT_EQ(warnings.size(), 1u);
}
