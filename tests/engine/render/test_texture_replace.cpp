// Putting a fresh picture in place of the texture of one packaged path: every later lookup
// of the path, however it is written, gives the fresh one whatever the cache held before;
// refused replacements change nothing; and in a real window (Xvfb) the next frame shows
// the new pixels, with the old picture's GPU copy dropped even while someone still holds
// the old texture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_catalog.hpp"
#include "engine/scene/tile_layer.hpp"

namespace velmora::engine {
namespace {

using test::TempArt;

// Replaces the picture behind a packaged path and checks what later lookups and frames give. The
// first three tests work on a ResourceCache of their own, two of them through a SceneDrawer, and
// compare texture pointers, so equality means the very same object. The last test opens a hidden
// window, replaces through it and reads pixels back. White stands for the fresh picture
// throughout, since the packaged art is red and the placeholder shows magenta.
std::shared_ptr<const Texture> white_picture() {
    return Texture::from_image(test::solid(20, 20, Color(1, 1, 1, 1)), "fresh");
}

TEST(TextureReplace, LaterLookupsOfThePathGiveTheFreshPictureWhateverWasCached) {
    TempArt art;
    art.add("Art/r/loaded", test::solid(20, 20, Color(1, 0, 0, 1)));
    LogCapture quiet;
    struct Case {
        const char* name;
        std::string path;
        std::function<void(ResourceCache&)> before;
    };
    // The three states a path can be in before the replacement: held, remembered as failed, or
    // unknown to the cache.
    const std::vector<Case> cases = {
        {"a loaded picture", "Art/r/loaded",
         [](ResourceCache& c) { ASSERT_NE(Texture::try_load("Art/r/loaded", c), nullptr); }},
        {"a load that failed", "Art/r/missing",
         [](ResourceCache& c) { ASSERT_EQ(Texture::try_load("Art/r/missing", c), nullptr); }},
        {"a path never asked for", "Art/r/unasked", [](ResourceCache&) {}},
    };
    for (const Case& c : cases) {
        ResourceCache cache(0);
        // An ASSERT in a lambda leaves only the lambda. A failed preparation is reported, but the
        // loop still goes on with that case.
        c.before(cache);
        SceneDrawer drawer(cache);
        // Looking up through the drawer first gives it an answer to remember, which the
        // replacement then has to displace.
        const auto old_lookup = drawer.texture(c.path + ".png");
        const auto fresh = white_picture();
        // The path is written with the scheme and extension here, bare in the next check and with
        // the extension alone after it. All must lead to one entry.
        ASSERT_TRUE(drawer.replace_texture("data://" + c.path + ".png", fresh)) << c.name;
        EXPECT_EQ(Texture::try_load(c.path, cache), fresh) << c.name;
        EXPECT_EQ(cache.cached<Texture>(c.path + ".png"), fresh) << c.name;
        // The drawer looked the path up once before; it must not keep drawing that.
        EXPECT_EQ(drawer.texture(c.path + ".png"), fresh) << c.name;
        EXPECT_NE(old_lookup, fresh) << c.name;
    }
}

TEST(TextureReplace, RefusedReplacementsLeaveTheCachedPicture) {
    TempArt art;
    art.add("Art/r/kept", test::solid(20, 20, Color(1, 0, 0, 1)));
    ResourceCache cache(0);
    SceneDrawer drawer(cache);
    const auto kept = drawer.texture("Art/r/kept");
    // A placeholder here would mean the art was never loaded, and the checks below would say
    // nothing about a real picture.
    ASSERT_FALSE(kept->is_placeholder());
    // Three reasons to refuse: no texture, a path that climbs out with "..", and an empty path.
    // Each returns false.
    EXPECT_FALSE(drawer.replace_texture("Art/r/kept", nullptr));
    EXPECT_FALSE(drawer.replace_texture("../Art/r/kept", white_picture()));
    EXPECT_FALSE(drawer.replace_texture("", white_picture()));
    EXPECT_EQ(drawer.texture("Art/r/kept"), kept);
    EXPECT_EQ(Texture::try_load("Art/r/kept", cache), kept);
}

TEST(TextureReplace, ABackgroundLoadInFlightCannotOverwriteTheFreshPicture) {
    TempArt art;
    art.add("Art/r/slow", test::solid(20, 20, Color(1, 0, 0, 1)));
    ResourceCache cache(1);
    // The loader is registered before the request, so the cache knows how to make a Texture in the
    // background.
    Texture::register_loader(cache);
    cache.request_background<Texture>("Art/r/slow");
    const auto fresh = white_picture();
    ASSERT_TRUE(cache.replace<Texture>("Art/r/slow", fresh));
    // The load may end before or after the replacement. Waiting for it makes the check cover a
    // late result, and the fresh picture must win in either order.
    cache.wait_background();
    EXPECT_EQ(cache.cached<Texture>("Art/r/slow"), fresh);
}

class TextureReplaceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp, so the window is never opened and the test body does not
        // run. TearDown still does.
        if (!test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        Platform::shared().set_headless(false);
        RenderWindow::Options options;
        options.width = 160;
        options.height = 120;
        options.software = true;
        options.vsync = false;
        options.hidden = true;
        ASSERT_TRUE(window.open(options));
    }
    // The platform object is shared by the whole process, so the headless setting must go back to
    // what the environment says, or later tests would inherit this one's.
    void TearDown() override { Platform::shared().set_headless(Platform::environment_is_headless()); }

    // Captures between render and present, so the image is the frame just drawn. A failed capture
    // is reported and gives an empty image; ASSERT cannot be used in a function that returns a
    // value.
    Image frame() {
        window.render(tree.root());
        auto image = window.capture();
        EXPECT_TRUE(image.has_value());
        window.present();
        return image ? *image : Image();
    }

    // Members are destroyed in reverse order: the window goes first, while the tree and the art
    // folder still exist.
    TempArt art;
    ManualClock clock;
    NodeTree tree{clock};
    RenderWindow window;
};

TEST_F(TextureReplaceWindow, TheNextFrameShowsTheFreshPixelsAndTheOldUploadIsGone) {
    LogCapture quiet;
    art.add("Art/r/floor", test::solid(20, 20, Color(1, 0, 0, 1)));
    auto* floor = tree.root()->add_child(std::make_unique<SpriteNode>("Floor"));
    floor->set_texture("Art/r/floor.png");
    floor->set_position({40, 60});
    // A floor tile whose picture was missing when the zone was first drawn.
    auto catalog = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Square, {20, 20}));
    TileCatalog::Source source;
    source.texture = "Art/r/lost.png";
    source.tile_size = {20, 20};
    TileCatalog::Tile tile;
    tile.id = 0;
    tile.texture = source.texture;
    tile.region = Rect(0, 0, 20, 20);
    source.tiles.push_back(tile);
    ASSERT_TRUE(catalog->add_source(source));
    auto* lost = tree.root()->add_child(std::make_unique<TileLayer>("Lost"));
    lost->set_catalog(catalog);
    ASSERT_TRUE(lost->set_cell({0, 0}, 0));
    // The single 20 px cell covers x 110 to 130 and y 50 to 70, clear of the floor sprite, which
    // spans 30 to 50 and 50 to 70.
    lost->set_position({110, 50});

    Image before = frame();
    EXPECT_EQ(before.pixel_rgba8(40, 60), 0xFF0000FFu);
    EXPECT_EQ(before.pixel_rgba8(112, 52), 0xFF00FFFFu);  // the placeholder's checker
    // Someone still holds the old picture: its GPU copy must not wait for it.
    const auto old_floor = Texture::load("Art/r/floor");
    ASSERT_EQ(old_floor->image()->pixel_rgba8(0, 0), 0xFF0000FFu);
    // Taken after the first frame, when the floor's picture has been uploaded.
    const size_t uploads = window.painter()->upload_count();

    ASSERT_TRUE(window.replace_texture("Art/r/floor.png", white_picture()));
    // Checked before another frame is drawn, since uploading the fresh picture would raise the
    // count again and hide the drop.
    EXPECT_EQ(window.painter()->upload_count(), uploads - 1);
    // The window also hands out the replacement as a callable; the second path goes through it.
    const auto replace = window.texture_replacer();
    ASSERT_TRUE(replace("Art/r/lost.png", white_picture()));

    Image after = frame();
    EXPECT_EQ(after.pixel_rgba8(40, 60), 0xFFFFFFFFu);
    // Two points of the tile, its middle and a spot near the corner, so a leftover checker square
    // would show.
    EXPECT_EQ(after.pixel_rgba8(120, 60), 0xFFFFFFFFu);
    EXPECT_EQ(after.pixel_rgba8(112, 52), 0xFFFFFFFFu);
    EXPECT_EQ(Texture::load("Art/r/floor")->image()->pixel_rgba8(0, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace velmora::engine
