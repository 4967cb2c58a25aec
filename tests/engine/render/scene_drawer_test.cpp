// What the scene drawer paints, and in which order, checked on a RecordingCanvas without
// a window: tree order, z index, draw layers, y order, inherited colours, hidden and
// masked subtrees, the camera, off-screen views, clipping and missing pictures.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/clips_descendants.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/y_ordered_group.hpp"

namespace velmora::engine {
namespace {

using test::TempArt;
using Kind = RecordingCanvas::Kind;

// Builds small node trees, draws them onto a RecordingCanvas and checks the calls that come out:
// their order, rects, colours, targets and clip depths. The fixture writes three flat pictures to
// a temporary art folder, sprite() hangs them in the tree, and drawn() records one whole frame of
// 200 x 200. The recording stays in the canvas until the next drawn() or clear(), so a test first
// draws and then inspects. One canvas and one drawer serve a whole test, so what the drawer
// remembers between frames shows up too. The nine-patch test at the end needs no tree and draws on
// a canvas directly.
class SceneDrawerTest : public ::testing::Test {
protected:
    // The tree keeps to the manual clock, so the clock member must stay declared before the tree.
    // The pictures differ in colour, and blue is twice as wide, which lets a rect tell them apart.
    SceneDrawerTest() : tree(clock) {
        art.add("Art/t/red", test::solid(10, 10, Color(1, 0, 0, 1)));
        art.add("Art/t/green", test::solid(10, 10, Color(0, 1, 0, 1)));
        art.add("Art/t/blue", test::solid(20, 10, Color(0, 0, 1, 1)));
    }

    // The node takes the last part of the path as its name. Sprites are centred on their position
    // unless a test turns that off, so a 10 px picture at (0, 0) covers -5 to 5.
    SpriteNode* sprite(Node* parent, const std::string& texture, Vec2 at) {
        auto s = std::make_unique<SpriteNode>(texture.substr(texture.rfind('/') + 1));
        s->set_texture(texture);
        s->set_position(at);
        return parent->add_child(std::move(s));
    }

    // The names of the textures drawn, in order.
    std::vector<std::string> drawn() {
        // Without this, calls of an earlier frame would be counted again.
        canvas.clear();
        drawer.draw_frame(canvas, tree.root(), Vec2(200, 200));
        std::vector<std::string> out;
        // Only plain texture calls are listed, so a quad drawn as triangles is missing here and
        // has to be looked up by texture instead. Calls into off-screen targets are listed along
        // with those on the screen.
        for (const auto& c : canvas.calls())
            if (c.kind == Kind::Texture) out.push_back(c.texture.substr(c.texture.rfind('/') + 1));
        return out;
    }

    // Takes the full packaged path, not the short name that drawn() gives. The result is null when
    // nothing matches and points into the recording, so read it before the next drawn().
    const RecordingCanvas::Call* first_texture(std::string_view name) {
        auto found = canvas.calls_with_texture(name);
        return found.empty() ? nullptr : found.front();
    }

    TempArt art;
    ManualClock clock;
    NodeTree tree;
    RecordingCanvas canvas;
    SceneDrawer drawer;
};

TEST_F(SceneDrawerTest, TreeOrderThenZIndexThenDrawLayers) {
    sprite(tree.root(), "Art/t/red", {0, 0});
    auto* green = sprite(tree.root(), "Art/t/green", {0, 0});
    sprite(tree.root(), "Art/t/blue", {0, 0});
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red", "green", "blue"}));

    // The z index beats tree order: green is second in the tree but now comes last, while red and
    // blue, both at 0, keep their tree order.
    green->set_z_index(5);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red", "blue", "green"}));

    // A layer of a lower index comes after the world but before higher layers, whatever
    // the tree order; z indices never cross layers.
    auto* top = tree.root()->add_child(std::make_unique<DrawLayer>("Top"));
    // The higher layer is added first on purpose, so that tree order alone would give the wrong
    // result.
    top->set_layer(10);
    auto* low = tree.root()->add_child(std::make_unique<DrawLayer>("Low"));
    low->set_layer(2);
    auto* over = sprite(top, "Art/t/red", {0, 0});
    over->set_name("top_red");
    auto* under = sprite(low, "Art/t/blue", {0, 0});
    // Were z compared across layers, -100 would put this sprite beneath the whole world. It still
    // comes fourth, after green at 5.
    under->set_z_index(-100);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red", "blue", "green", "blue", "red"}));
    const auto& calls = canvas.calls();
    // Counts calls of every kind, so it also shows that the layers themselves and the root record
    // nothing.
    ASSERT_EQ(calls.size(), 5u);

    // z relative to the parent: a child of the raised sprite stays above the others.
    top->set_visible(false);
    // With both layers hidden their sprites drop out, and the next list holds world sprites only.
    low->set_visible(false);
    sprite(green, "Art/t/blue", {0, 0})->set_z_index(-2);  // 5 - 2 = 3 > 0
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red", "blue", "blue", "green"}));
}

TEST_F(SceneDrawerTest, YOrderedGroupDrawsLowerChildrenLater) {
    auto* group = tree.root()->add_child(std::make_unique<YOrderedGroup>("Units"));
    // The children are added with y 50, 10 and 30, so neither tree order nor its reverse matches
    // the expected 10, 30, 50.
    sprite(group, "Art/t/red", {0, 50});
    auto* green = sprite(group, "Art/t/green", {0, 10});
    sprite(group, "Art/t/blue", {0, 30});
    EXPECT_EQ(drawn(), (std::vector<std::string>{"green", "blue", "red"}));
    green->set_position({0, 90});
    EXPECT_EQ(drawn(), (std::vector<std::string>{"blue", "red", "green"}));
    // With the ordering off, the children fall back to the order in which they were added,
    // whatever their y.
    group->set_y_ordering(false);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red", "green", "blue"}));
}

TEST_F(SceneDrawerTest, ModulateIsInheritedAndSelfModulateIsNot) {
    auto* parent = sprite(tree.root(), "Art/t/red", {0, 0});
    auto* child = sprite(parent, "Art/t/green", {0, 0});
    parent->set_modulate(Color(1, 1, 1, 0.5));
    parent->set_self_modulate(Color(0.5, 0.5, 0.5, 1));
    child->set_modulate(Color(1, 0, 1, 1));
    drawn();
    // The parent's own picture takes both colours: (1, 1, 1, 0.5) times (0.5, 0.5, 0.5, 1) gives
    // 0.5 in all four channels.
    EXPECT_TRUE(first_texture("Art/t/red")->color.is_near(Color(0.5, 0.5, 0.5, 0.5)));
    // The child gets the parent's modulate times its own: alpha 1 x 0.5 = 0.5. Had the self
    // modulate leaked down, red and blue would be 0.5 instead of 1.
    EXPECT_TRUE(first_texture("Art/t/green")->color.is_near(Color(1, 0, 1, 0.5)));
}

TEST_F(SceneDrawerTest, HiddenAndMaskedSubtreesAreLeftOut) {
    auto* entities = tree.root()->add_child(std::make_unique<WorldNode>("Monsters"));
    // Only the parent is moved to bit 1. The red sprite below keeps its default layers, so its
    // absence later proves that a masked node takes its whole subtree with it.
    entities->set_render_layers(1u << 1);
    sprite(entities, "Art/t/red", {0, 0});
    auto* decor = sprite(tree.root(), "Art/t/green", {0, 0});
    sprite(decor, "Art/t/blue", {0, 0});

    canvas.clear();
    // The mask has every bit set but bit 1, so only the Monsters branch is left out.
    drawer.draw_view(canvas, tree.root(), tree.root(), Vec2(200, 200), ~(1u << 1));
    EXPECT_TRUE(canvas.calls_with_texture("Art/t/red").empty());
    EXPECT_EQ(canvas.calls_with_texture("Art/t/green").size(), 1u);

    decor->hide();
    // Red is back because draw_frame is not given the narrowed mask. Blue was never hidden itself;
    // it goes because its parent did.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red"}));
}

TEST_F(SceneDrawerTest, CameraPlacesTheWorldButNotScreenLayers) {
    auto* world_sprite = sprite(tree.root(), "Art/t/red", {100, 100});
    (void)world_sprite;
    auto* hud = tree.root()->add_child(std::make_unique<DrawLayer>("HUD"));
    auto* icon = sprite(hud, "Art/t/green", {0, 0});
    // Uncentred, the icon has its corner at (0, 0), so any camera offset or zoom shows directly in
    // its rect.
    icon->set_centred(false);
    auto* camera = tree.root()->add_child(std::make_unique<ViewCamera>("Camera"));
    camera->set_position({100, 100});
    camera->set_zoom({2, 2});
    camera->make_current();

    drawn();
    // Centred on the camera, twice as large: the 10 px sprite covers 90..110 of the 200 px view.
    EXPECT_EQ(first_texture("Art/t/red")->rect, Rect(90, 90, 20, 20));
    EXPECT_EQ(first_texture("Art/t/green")->rect, Rect(0, 0, 10, 10));

    hud->set_follows_camera(true);
    drawn();
    // The camera now applies to the layer: (0 - 100) x 2 + 100 = -100 for the corner, and 10 x 2 =
    // 20 for the size.
    EXPECT_EQ(first_texture("Art/t/green")->rect, Rect(-100, -100, 20, 20));
}

TEST_F(SceneDrawerTest, MissingPictureDrawsThePlaceholderAndLogsItsPath) {
    LogCapture log;
    sprite(tree.root(), "Art/t/absent", {50, 50});
    drawn();
    // The placeholder is recorded under its own name, not under the missing path, so it must be
    // looked up that way.
    const auto* placeholder = first_texture(Texture::placeholder()->name());
    ASSERT_NE(placeholder, nullptr);
    // The placeholder keeps its own 32 px size, centred on the sprite: 50 - 16 = 34.
    EXPECT_EQ(placeholder->rect, Rect(34, 34, 32, 32));
    EXPECT_TRUE(log.contains("Art/t/absent"));
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    drawn();  // reported once, not every frame
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

TEST_F(SceneDrawerTest, AnimatedSpriteDrawsItsCurrentFrame) {
    auto frames = std::make_shared<SpriteFrameSet>();
    SpriteFrameSet::Animation walk;
    walk.name = "walk_e";
    walk.fps = 10;
    walk.frames = {{"Art/t/red", std::nullopt, 1.0}, {"Art/t/blue", std::nullopt, 1.0}};
    frames->put(walk);
    auto* body = tree.root()->add_child(std::make_unique<AnimatedSpriteNode>("Body"));
    body->set_frames(frames);
    body->play("walk_e");
    body->set_flip_h(true);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"red"}));
    // At 10 frames a second one frame lasts 0.1 s, so this step lands on the second picture.
    body->advance(0.1);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"blue"}));
    EXPECT_TRUE(first_texture("Art/t/blue")->flip_h);
    // The frame is 20 x 10 and centred on the origin. Flipping only sets the flag; the rect keeps
    // its positive width.
    EXPECT_EQ(first_texture("Art/t/blue")->rect, Rect(-10, -5, 20, 10));
}

TEST_F(SceneDrawerTest, OffscreenViewPaintsItsSubtreeIntoItsTextureOnly) {
    auto* view = tree.root()->add_child(std::make_unique<OffscreenView>("Preview"));
    view->set_size(64, 88);
    view->set_refresh(OffscreenView::Refresh::Once);
    auto* figure = sprite(view, "Art/t/red", {32, 62});
    (void)figure;
    sprite(tree.root(), "Art/t/green", {0, 0});

    drawn();
    const auto* inside = first_texture("Art/t/red");
    ASSERT_NE(inside, nullptr);
    // A call carries the name of the texture it paints into; an empty target means the screen, as
    // for green below.
    EXPECT_EQ(inside->target, view->texture()->name());
    // The 10 px sprite is centred at (32, 62) in the view: 32 - 5 = 27 and 62 - 5 = 57.
    EXPECT_EQ(inside->rect, Rect(27, 57, 10, 10));  // view pixels, no camera
    EXPECT_TRUE(first_texture("Art/t/green")->target.empty());
    EXPECT_EQ(view->render_count(), 1u);

    // Once: painted a single time, then kept until asked again.
    drawn();
    EXPECT_TRUE(canvas.calls_with_texture("Art/t/red").empty());
    // One request buys one more painting: the count goes from 1 to 2.
    view->request_render();
    drawn();
    EXPECT_EQ(canvas.calls_with_texture("Art/t/red").size(), 1u);
    EXPECT_EQ(view->render_count(), 2u);
}

TEST_F(SceneDrawerTest, OffscreenViewCanShowSharedWorldWithItsOwnCameraAndMask) {
    auto* world = tree.root()->add_child(std::make_unique<WorldNode>("World"));
    sprite(world, "Art/t/green", {500, 500});
    auto* monsters = world->add_child(std::make_unique<WorldNode>("Monsters"));
    monsters->set_render_layers(1u << 1);
    sprite(monsters, "Art/t/red", {500, 500});
    auto* main_camera = world->add_child(std::make_unique<ViewCamera>("PlayerCamera"));
    main_camera->make_current();

    auto* minimap = tree.root()->add_child(std::make_unique<OffscreenView>("MinimapView"));
    minimap->set_size(100, 100);
    // The view paints the world branch although it is not its parent. Its only child is the
    // camera, so both pictures come from the shared root.
    minimap->set_shared_root(world);
    minimap->set_render_mask(~(1u << 1));
    auto* map_camera = minimap->add_child(std::make_unique<ViewCamera>("MapCamera"));
    map_camera->set_position({500, 500});
    map_camera->set_zoom({0.5, 0.5});
    map_camera->make_current();  // made current last, but only inside its view

    // The search from the root must not enter the view, or the camera made current last would take
    // over the main screen.
    EXPECT_EQ(SceneDrawer::find_camera(tree.root()), main_camera);
    EXPECT_EQ(SceneDrawer::find_camera(minimap), map_camera);

    drawn();
    std::vector<const RecordingCanvas::Call*> in_map, on_screen;
    // One frame records both paintings, so the calls are sorted by target before counting.
    for (const auto& c : canvas.calls()) (c.target.empty() ? on_screen : in_map).push_back(&c);
    ASSERT_EQ(in_map.size(), 1u);  // the decor, not the monster
    EXPECT_EQ(in_map[0]->texture, "Art/t/green");
    // The sprite sits at the map camera's centre, hence at 50 in a view of 100. Half zoom makes it
    // 5 px wide: 50 - 2.5 = 47.5.
    EXPECT_EQ(in_map[0]->rect, Rect(47.5, 47.5, 5, 5));
    // The player camera stays at the origin, so sprites at 500 lie outside the 200 px screen. They
    // are recorded all the same, unlike far tiles, so this count is about the mask and not about
    // visibility.
    EXPECT_EQ(on_screen.size(), 2u);  // the main view still shows both
}

// A panel that keeps its children inside its 50 x 50 box.
class ClippingPanel : public WorldNode, public ClipsDescendants {
public:
    ClippingPanel() : WorldNode("Panel") {}
    std::optional<Rect> descendant_clip_rect() const override { return Rect(0, 0, 50, 50); }
};

TEST_F(SceneDrawerTest, ClippingNodesClipTheirDescendantsOnly) {
    auto* panel = tree.root()->add_child(std::make_unique<ClippingPanel>());
    auto* inner = panel->add_child(std::make_unique<ClippingPanel>());
    sprite(inner, "Art/t/red", {10, 10});
    sprite(tree.root(), "Art/t/green", {0, 0});
    drawn();
    // Two nested panels each add one clip, so the sprite inside both is drawn at depth 2.
    EXPECT_EQ(first_texture("Art/t/red")->clip_depth, 2);
    // Green comes after the panel in the tree, so depth 0 also shows that the panel's clips were
    // taken off again.
    EXPECT_EQ(first_texture("Art/t/green")->clip_depth, 0);
}

TEST_F(SceneDrawerTest, TileLayerDrawsPaintedCellsInTheView) {
    auto catalog = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Square, Vec2(10, 10)));
    TileCatalog::Source source;
    source.texture = "Art/t/blue";
    source.texture_size = Vec2(20, 10);
    source.tile_size = Vec2(10, 10);
    for (int i = 0; i < 2; ++i) {
        TileCatalog::Tile tile;
        tile.id = i;
        tile.texture = "Art/t/blue";
        // The two tiles are the left and right halves of the 20 px picture, so the source rect
        // tells which tile was drawn.
        tile.region = Rect(i * 10, 0, 10, 10);
        source.tiles.push_back(tile);
    }
    ASSERT_TRUE(catalog->add_source(source));
    auto* layer = tree.root()->add_child(std::make_unique<TileLayer>("Ground"));
    layer->set_catalog(catalog);
    layer->set_cell({0, 0}, 0);
    // The flags after the tile id are horizontal flip, vertical flip and transpose, as the checks
    // below show.
    layer->set_cell({1, 0}, 1, true, false);
    layer->set_cell({1000, 1000}, 0);  // far outside the 200 x 200 view
    layer->set_cell({2, 2}, 0, false, false, true);
    drawn();
    auto calls = canvas.calls_with_texture("Art/t/blue");
    // Four cells are set and three are drawn: cell (1000, 1000) starts at 10,000 px and is
    // skipped.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]->rect, Rect(0, 0, 10, 10));
    // Cell (1, 0) times the 10 px cell size gives x = 10. The source also starts at 10, but
    // because tile 1 is the right half.
    EXPECT_EQ(calls[1]->rect, Rect(10, 0, 10, 10));
    EXPECT_EQ(calls[1]->source, Rect(10, 0, 10, 10));
    EXPECT_TRUE(calls[1]->flip_h);
    EXPECT_EQ(calls[2]->kind, Kind::Triangles);  // transposed: drawn as a mapped quad
    EXPECT_EQ(calls[2]->rect, Rect(20, 20, 10, 10));

    layer->set_enabled(false);
    drawn();
    EXPECT_TRUE(canvas.calls_with_texture("Art/t/blue").empty());
}

TEST(CanvasShapes, NinePatchKeepsCornersAndStretchesTheRest) {
    RecordingCanvas canvas;
    auto tex = Texture::from_image(Image(30, 30, Color(1, 1, 1, 1)), "frame");
    canvas.draw_nine_patch(tex, Rect(0, 0, 100, 60), {10, 10, 10, 10});
    const auto& calls = canvas.calls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].rect, Rect(0, 0, 10, 10));
    EXPECT_EQ(calls[0].source, Rect(0, 0, 10, 10));
    // The pieces come row by row, so index 4 is the middle one. Its size is what the 10 px margins
    // leave: 100 - 20 = 80 by 60 - 20 = 40.
    EXPECT_EQ(calls[4].rect, Rect(10, 10, 80, 40));  // centre stretched
    EXPECT_EQ(calls[4].source, Rect(10, 10, 10, 10));
    EXPECT_EQ(calls[8].rect, Rect(90, 50, 10, 10));

    canvas.clear();
    // The last argument leaves out the centre, so eight of the nine pieces remain.
    canvas.draw_nine_patch(tex, Rect(0, 0, 100, 60), {10, 10, 10, 10}, Color(), false);
    EXPECT_EQ(canvas.calls().size(), 8u);
}

}  // namespace
}  // namespace velmora::engine
