// The world snapshot: in a real window (Xvfb in CI) it pictures the asked rectangle of the
// world at its zoom, without the masked entities and the screen layers, reads it back once
// drawn and settled, and leaves the main view's camera alone; a process that never draws
// it ends with an empty picture instead of waiting for ever.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/render/world_snapshot.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/view_camera.hpp"

namespace velmora::engine {
namespace {

// Runs frames until the snapshot is done and returns how many it took, or `limit` if it never
// finished. A null window processes the tree without drawing it, which is how the headless tests
// starve a snapshot of its picture.
int frames_until_done(NodeTree& tree, WorldSnapshot& snapshot, RenderWindow* window, int limit) {
    int frames = 0;
    while (!snapshot.is_done() && frames < limit) {
        tree.process_frame(1.0 / 60);
        if (window) {
            window->render(tree.root());
            window->present();
        }
        ++frames;
    }
    return frames;
}

TEST(WorldSnapshotHeadless, NeverDrawnEndsEmptyAndBadRequestsEndAtTheNextFrame) {
    ManualClock clock;
    NodeTree tree{clock};
    auto* snapshot = tree.root()->add_child(std::make_unique<WorldSnapshot>());
    int finished = 0;
    snapshot->finished.connect(tree.root(), [&] { ++finished; });
    snapshot->take(tree.root(), Rect(0, 0, 100, 100), 1.0, SceneDrawer::ALL_LAYERS);
    EXPECT_EQ(finished, 0);  // never inside take
    // The limit of 1000 must stay above GIVE_UP_FRAMES, or the helper would stop first and return
    // its own limit.
    EXPECT_EQ(frames_until_done(tree, *snapshot, nullptr, 1000), WorldSnapshot::GIVE_UP_FRAMES);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(snapshot->picture().empty());

    struct Case {
        Rect area;
        double zoom;
    };
    // Zero width, zero zoom, NaN zoom and infinite width. NaN makes every ordered comparison false
    // and infinity passes a "greater than zero" test, so a sign check alone would not catch these
    // two.
    for (const Case& c : {Case{Rect(0, 0, 0, 10), 1.0}, Case{Rect(0, 0, 10, 10), 0.0},
                          Case{Rect(0, 0, 10, 10), std::numeric_limits<double>::quiet_NaN()},
                          Case{Rect(0, 0, std::numeric_limits<double>::infinity(), 10), 1.0}}) {
        auto* bad = tree.root()->add_child(std::make_unique<WorldSnapshot>());
        bad->take(tree.root(), c.area, c.zoom, SceneDrawer::ALL_LAYERS);
        // One frame, not zero: even a refused request finishes in the next frame rather than
        // inside take().
        EXPECT_EQ(frames_until_done(tree, *bad, nullptr, 10), 1);
        EXPECT_TRUE(bad->picture().empty());
        // A refused request must not leave a view behind as a child.
        EXPECT_EQ(bad->child_count(), 0);
    }
}

TEST(WorldSnapshotHeadless, TheViewLeavesOutScreenLayersAndMaskedEntitiesAndIsReadOnceSettled) {
    test::TempArt art;
    for (const char* name : {"Art/t/decor", "Art/t/entity", "Art/t/roof", "Art/t/hud"})
        art.add(name, test::solid(4, 4, Color(1, 1, 1, 1)));
    ManualClock clock;
    NodeTree tree{clock};
    Node* root = tree.root();
    auto add_sprite = [](Node* parent, const char* texture) {
        auto* s = parent->add_child(std::make_unique<SpriteNode>(texture));
        s->set_texture(texture);
        return s;
    };
    add_sprite(root, "Art/t/decor");
    auto* entities = root->add_child(std::make_unique<WorldNode>("Players"));
    // The value is a bit mask: 2 is the second bit, the one that ~2u clears in the take() call
    // below. The layers are set on the parent only, and its sprite has to disappear with it.
    entities->set_render_layers(2);
    add_sprite(entities, "Art/t/entity");
    auto* follows = root->add_child(std::make_unique<DrawLayer>("Above"));
    // A layer that follows the camera belongs to the world and stays in the picture, while the HUD
    // layer below, without this setting, is left out.
    follows->set_follows_camera(true);
    add_sprite(follows, "Art/t/roof");
    add_sprite(root->add_child(std::make_unique<DrawLayer>("HUD")), "Art/t/hud");

    int reads = 0;
    WorldSnapshot::set_reader([&](const std::shared_ptr<const Texture>& t) {
        ++reads;
        return Image(t->width(), t->height(), Color(0, 0, 1, 1));
    });
    auto* holder = root->add_child(std::make_unique<WorldNode>("Holder"));
    holder->set_position({700, 30});  // where the holder stands moves nothing in the picture
    auto* snapshot = holder->add_child(std::make_unique<WorldSnapshot>());
    snapshot->take(root, Rect(-50, -50, 100, 100), 2.0, ~2u);
    SceneDrawer drawer;
    RecordingCanvas canvas;
    int frames = 0;
    while (!snapshot->is_done() && frames < 10) {
        tree.process_frame(1.0 / 60);
        // Cleared before each draw so that the calls looked at below belong to one frame only.
        canvas.clear();
        drawer.draw_frame(canvas, root, Vec2(320, 240));
        // Calls with a target went into the off-screen view, those without one to the main view.
        // The 4 x 4 decor starts at world -2, so it lands at (-2 + 50) x 2 = 96 and is 4 x 2 = 8
        // wide.
        if (frames == 0) {
            std::vector<std::string> in_picture;
            for (const auto& c : canvas.calls())
                if (!c.target.empty()) {
                    in_picture.push_back(c.texture);
                    // World -2..2 of the area -50..50 at twice the size.
                    EXPECT_EQ(c.rect, Rect(96, 96, 8, 8)) << c.texture;
                }
            EXPECT_EQ(in_picture, (std::vector<std::string>{"Art/t/decor", "Art/t/roof"}));
        }
        ++frames;
    }
    // The reader is static and refers to this test's local counter, so it must be removed before
    // the test returns.
    WorldSnapshot::set_reader(nullptr);
    EXPECT_EQ(frames, 1 + WorldSnapshot::SETTLE_FRAMES);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(snapshot->picture().width(), 200);
    // Blue exists only in the replaced reader, so the picture is what the reader returned.
    EXPECT_EQ(snapshot->picture().pixel_rgba8(0, 0), 0x0000FFFFu);
}

TEST(WorldSnapshotHeadless, PictureSidesRoundUpButNotForNoise) {
    // 4080 x zoom can come out a hair above 1400 in floating point, and a plain round-up would
    // then give 1401. The second side is a true fraction, 1080 x 1400 / 4080 = 370.6, and does
    // round up to 371.
    const double zoom = 1400.0 / 4080.0;
    EXPECT_EQ(WorldSnapshot::picture_side(4080, zoom), 1400);
    EXPECT_EQ(WorldSnapshot::picture_side(1080, zoom), 371);
    // A sliver smaller than one pixel still gets a side of 1, and a huge area is capped at the
    // largest side a view may have.
    EXPECT_EQ(WorldSnapshot::picture_side(0.2, 1.0), 1);
    EXPECT_EQ(WorldSnapshot::picture_side(1e12, 1.0), OffscreenView::MAX_SIDE);
}

class WorldSnapshotOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        Platform::shared().set_headless(false);
        RenderWindow::Options options;
        options.width = 320;
        options.height = 240;
        options.software = true;
        options.vsync = false;
        options.hidden = true;
        ASSERT_TRUE(window.open(options));
        art.add("Art/t/red", test::solid(20, 20, Color(1, 0, 0, 1)));
        art.add("Art/t/green", test::solid(20, 20, Color(0, 1, 0, 1)));
        art.add("Art/t/white", test::solid(20, 20, Color(1, 1, 1, 1)));
        // Captures the fixture by pointer in a static slot, so it must not outlive the fixture.
        // TearDown clears it, and GoogleTest runs TearDown even when SetUp skipped or failed.
        WorldSnapshot::set_reader([this](const std::shared_ptr<const Texture>& t) { return window.read_texture(t); });
    }
    void TearDown() override { WorldSnapshot::set_reader(nullptr); }

    // The parent owns the new sprite; the returned pointer is only for further set-up.
    SpriteNode* sprite(Node* parent, const std::string& texture, Vec2 at) {
        auto* s = parent->add_child(std::make_unique<SpriteNode>(texture));
        s->set_texture(texture);
        s->set_position(at);
        return s;
    }

    test::TempArt art;
    ManualClock clock;
    NodeTree tree{clock};
    RenderWindow window;
};

TEST_F(WorldSnapshotOnScreen, PicturesTheAreaWithoutEntitiesOrScreenLayers) {
    Node* root = tree.root();
    sprite(root, "Art/t/red", {100, 100});
    auto* entities = root->add_child(std::make_unique<WorldNode>("Players"));
    entities->set_render_layers(2);
    sprite(entities, "Art/t/green", {200, 100});
    auto* hud = root->add_child(std::make_unique<DrawLayer>("HUD"));
    hud->set_layer(10);
    sprite(hud, "Art/t/white", {60, 60});
    auto* player_camera = root->add_child(std::make_unique<ViewCamera>("PlayerCamera"));
    // The middle of the 320 x 240 window, so world and screen coordinates coincide in the main
    // view and the last checks can use world positions.
    player_camera->set_position({160, 120});
    player_camera->make_current();

    // Held by something placed elsewhere on screen, as a minimap is.
    auto* holder = root->add_child(std::make_unique<WorldNode>("Holder"));
    holder->set_position({900, 40});
    auto* snapshot = holder->add_child(std::make_unique<WorldSnapshot>());
    int finished = 0;
    snapshot->finished.connect(holder, [&] { ++finished; });
    // World 50..250 x 50..150 at half size: 100 x 50 picture pixels.
    snapshot->take(root, Rect(50, 50, 200, 100), 0.5, ~2u);
    // take() adds a view to the tree, which must not become what the main view looks through.
    EXPECT_EQ(SceneDrawer::find_camera(root), player_camera);

    const int frames = frames_until_done(tree, *snapshot, &window, 300);
    EXPECT_EQ(frames, 1 + WorldSnapshot::SETTLE_FRAMES);  // drawn in the first, read two later
    EXPECT_EQ(finished, 1);
    const Image& picture = snapshot->picture();
    ASSERT_EQ(picture.width(), 100);
    ASSERT_EQ(picture.height(), 50);
    // A world point maps to (point - area corner) x zoom: (100 - 50) x 0.5 = 25 on both axes,
    // world (200, 100) gives (75, 25) and (60, 60) gives (5, 5).
    EXPECT_EQ(picture.pixel_rgba8(25, 25), 0xFF0000FFu);  // the decor at world (100, 100)
    EXPECT_EQ(picture.pixel(75, 25).g, 0.0);              // no entity at world (200, 100)
    EXPECT_EQ(picture.pixel(5, 5).r, 0.0);                // no screen layer at (60, 60)
    EXPECT_EQ(picture.pixel(5, 5).g, 0.0);

    tree.process_frame(1.0 / 60);  // the view is freed at the end of the frame it finished in
    EXPECT_EQ(snapshot->child_count(), 0);
    EXPECT_EQ(SceneDrawer::find_camera(root), player_camera);
    // The main view still shows everything.
    window.render(root);
    const auto screen = window.capture();
    ASSERT_TRUE(screen.has_value());
    EXPECT_EQ(screen->pixel_rgba8(100, 100), 0xFF0000FFu);
    // The entity masked in the picture shows here: the mask belongs to the snapshot's request and
    // leaves the nodes as they were.
    EXPECT_EQ(screen->pixel_rgba8(200, 100), 0x00FF00FFu);
    EXPECT_EQ(screen->pixel_rgba8(60, 60), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace velmora::engine
