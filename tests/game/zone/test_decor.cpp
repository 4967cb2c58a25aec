// Decor batches draw their packed items where and how large the list says and refuse bad
// texture indexes without crashing; tall decor fades while the local avatar walks behind
// it and comes back when it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_classes.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/zone/decor_batch.hpp"
#include "game/zone/decor_fondu.hpp"
#include "support/loopback_world.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::DecorBatch;
using velmora::game::DecorFondu;
using velmora::zone_build_test::PictureFolder;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct DecorBatchTest : ::testing::Test {
    PictureFolder pictures;
    std::string rock = pictures.write("Art/TestDecor/batch_rock_40x20.png", 40, 20);
    std::string tree = pictures.write("Art/TestDecor/batch_tree_10x30.png", 10, 30);

    std::vector<RecordingCanvas::Call> drawn(DecorBatch& batch) {
        RecordingCanvas canvas;
        batch.draw(canvas);
        return canvas.calls();
    }
    static void expect_rect(const Rect& r, Rect want) {
        EXPECT_NEAR(r.position.x, want.position.x, 1e-6);
        EXPECT_NEAR(r.position.y, want.position.y, 1e-6);
        EXPECT_NEAR(r.size.x, want.size.x, 1e-6);
        EXPECT_NEAR(r.size.y, want.size.y, 1e-6);
    }
};

TEST_F(DecorBatchTest, ItemsAreDrawnInOrderWithOffsetsCentringAndScale) {
    DecorBatch batch;
    batch.set_textures({rock, tree});
    batch.set_items({
        100, 50, 0,    5, 6, 0, 1, 1,     // rock, top-left at position + offset
        100, 50, 1.9f, 0, 0, 1, 1, 1,     // tree (index's whole part), centred on the position
        10,  20, 0,    4, 2, 1, 2, 0.5f,  // rock, centred offset then scaled
        7,                                // an incomplete item
    });
    EXPECT_EQ(batch.item_count(), 3u);
    const auto calls = drawn(batch);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].texture, "Art/TestDecor/batch_rock_40x20");
    expect_rect(calls[0].rect, Rect(105, 56, 40, 20));
    EXPECT_EQ(calls[1].texture, "Art/TestDecor/batch_tree_10x30");
    expect_rect(calls[1].rect, Rect(95, 35, 10, 30));
    // Offset (4, 2) less half the picture (20, 10) is (-16, -8), times the scale (2, 0.5).
    expect_rect(calls[2].rect, Rect(10 - 32, 20 - 4, 80, 10));

    // A negative scale mirrors the picture in place of a negative size.
    batch.set_items({0, 0, 0, 0, 0, 0, -1, 2});
    const auto mirrored = drawn(batch);
    ASSERT_EQ(mirrored.size(), 1u);
    expect_rect(mirrored[0].rect, Rect(-40, 0, 40, 40));
    EXPECT_TRUE(mirrored[0].flip_h);
    EXPECT_FALSE(mirrored[0].flip_v);
}

TEST_F(DecorBatchTest, BadTextureIndexesAreSkippedAndReportedOncePerChange) {
    int errors = 0;
    const int hook = add_log_hook([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error && text.find("sans texture valide") != std::string_view::npos) ++errors;
    });
    DecorBatch batch;
    batch.set_textures({rock, tree, "Art/TestDecor/never_drawn_missing"});
    const std::vector<float> bad_indexes = {-1, -1.5f, NaN, INF, -INF, 3, 3.5f, 1e30f};
    std::vector<float> items;
    for (float index : bad_indexes) items.insert(items.end(), {0, 0, index, 0, 0, 0, 1, 1});
    items.insert(items.end(), {1, 1, 1, 0, 0, 0, 1, 1});    // sound
    items.insert(items.end(), {1, 1, 0, NaN, 0, 0, 1, 1});  // sound index, broken offset
    items.insert(items.end(), {1, 1, 2, 0, 0, 0, 1, 1});    // names a missing picture
    batch.set_items(items);

    for (size_t i = 0; i < bad_indexes.size(); ++i) EXPECT_FALSE(batch.texture_index(i)) << bad_indexes[i];
    EXPECT_EQ(batch.texture_index(bad_indexes.size()), 1u);
    EXPECT_EQ(batch.invalid_item_count(), bad_indexes.size() + 1);
    EXPECT_FALSE(batch.texture_index(1000));

    const auto calls = drawn(batch);
    ASSERT_EQ(calls.size(), 1u) << "only the sound item with a picture is drawn";
    EXPECT_EQ(calls[0].texture, "Art/TestDecor/batch_tree_10x30");
    drawn(batch);
    EXPECT_EQ(errors, 1);
    batch.set_items(items);
    drawn(batch);
    EXPECT_EQ(errors, 2);
    remove_log_hook(hook);

    DecorBatch no_textures;
    no_textures.set_items({0, 0, 0, 0, 0, 0, 1, 1});
    EXPECT_TRUE(drawn(no_textures).empty());
}

TEST_F(DecorBatchTest, ZoneScenesSetTheListsByName) {
    ClassRegistry registry;
    SceneClasses::register_into(registry);
    DecorBatch::register_class(registry);
    std::string error;
    auto node = registry.create("DecorBatch", error);
    ASSERT_TRUE(node) << error;
    EXPECT_TRUE(registry.set_field(*node, "textures", Variant::array({rock}), error)) << error;
    EXPECT_TRUE(registry.set_field(*node, "items", Variant::array({1, 2, 0, 0, 0, 0, 1, 1}), error)) << error;
    EXPECT_FALSE(registry.set_field(*node, "items", Variant::array({1, "deux"}), error));
    EXPECT_FALSE(registry.set_field(*node, "textures", Variant(rock), error));
    // A number past a float's range is kept as a number that draws nothing.
    EXPECT_TRUE(registry.set_field(*node, "items", Variant::array({1, 2, 1e300, 0, 0, 0, 1, 1}), error));
    auto& batch = static_cast<DecorBatch&>(*node);
    EXPECT_EQ(batch.textures(), std::vector<std::string>{rock});
    EXPECT_FALSE(batch.texture_index(0));
    EXPECT_TRUE(drawn(batch).empty());
}

// A client tree with a network manager whose local avatar the test places.
struct DecorFonduTest : ::testing::Test {
    DecorFonduTest() { Platform::shared().set_headless(false); }
    ~DecorFonduTest() override { Platform::shared().set_headless(was_headless); }

    bool was_headless = Platform::shared().is_headless();
    PictureFolder pictures;
    velmora::testing::LoopbackWorld world;
    velmora::testing::GamePeer* client = world.add_peer({"--test-client"});
    Node* zone = client->tree.root()->add_child(std::make_unique<WorldNode>("Zone"));

    SpriteNode* sprite(DecorFondu& fondu, const std::string& name, int height, Vec2 at, Vec2 scale = {1, 1}) {
        auto s = std::make_unique<SpriteNode>(name);
        s->set_texture(pictures.write("Art/TestDecor/" + name + ".png", 60, height));
        s->set_position(at);
        s->set_scale(scale);
        return fondu.add_child(std::move(s));
    }
    WorldNode* avatar(Vec2 at) {
        auto* a = zone->add_child(std::make_unique<WorldNode>("Player_2"));
        a->set_position(at);
        client->manager->local_player = a;
        return a;
    }
    void frames(double seconds) {
        for (long i = std::lround(seconds * 60); i > 0; --i) client->tree.process_frame(1.0 / 60.0);
    }
};

TEST_F(DecorFonduTest, OnlyTallSpritesAreManaged) {
    auto fondu = std::make_unique<DecorFondu>();
    SpriteNode* short_one = sprite(*fondu, "fondu_139", 139, {0, 0});
    SpriteNode* flipped = sprite(*fondu, "fondu_100_flipped", 100, {0, 0}, {1, -1.5});
    SpriteNode* exact = sprite(*fondu, "fondu_140", 140, {0, 0});
    fondu->add_child(std::make_unique<WorldNode>("NotASprite"));
    fondu->add_child(std::make_unique<SpriteNode>("NoTexture"));
    DecorFondu* node = zone->add_child(std::move(fondu));
    std::vector<SpriteNode*> managed;
    for (const auto& ref : node->managed_sprites()) managed.push_back(ref.get());
    EXPECT_EQ(managed, (std::vector<SpriteNode*>{flipped, exact}));
    (void)short_one;
}

TEST_F(DecorFonduTest, TallDecorFadesWhileTheAvatarWalksBehindIt) {
    auto fondu = std::make_unique<DecorFondu>();
    // A 60 x 200 tree centred at (500, 400): it covers x 470..530, y 300..500.
    SpriteNode* tree = sprite(*fondu, "fondu_tree", 200, {500, 400});
    // One drawn higher on screen than the avatar's feet: behind it, whatever it covers.
    SpriteNode* behind = sprite(*fondu, "fondu_far_tree", 200, {500, 300});
    // A picture lifted well above its foot point (x 1470..1530, y 350..550, standing at
    // y 600), so that the avatar's head can be behind it while its feet are not.
    SpriteNode* lifted = sprite(*fondu, "fondu_lifted", 200, {1500, 600});
    lifted->set_centred(false);
    lifted->set_offset({-30, -250});
    zone->add_child(std::move(fondu));
    WorldNode* player = avatar({500, 380});

    frames(0.1);
    EXPECT_NEAR(tree->modulate().a, 1.0 - DecorFondu::FADE_SPEED * 0.1, 0.02) << "fading, not yet faded";
    frames(0.2);
    EXPECT_DOUBLE_EQ(tree->modulate().a, 0.35);
    EXPECT_DOUBLE_EQ(behind->modulate().a, 1.0);

    // Out from behind the tree: back to full opacity, without overshooting.
    player->set_position({800, 380});
    frames(0.1);
    EXPECT_GT(tree->modulate().a, 0.35);
    EXPECT_LT(tree->modulate().a, 1.0);
    frames(0.3);
    EXPECT_DOUBLE_EQ(tree->modulate().a, 1.0);

    // The head point alone behind a picture is enough.
    player->set_position({1500, 580});
    frames(0.3);
    EXPECT_DOUBLE_EQ(lifted->modulate().a, 0.35);
    EXPECT_DOUBLE_EQ(tree->modulate().a, 1.0);

    // No local avatar any more: everything comes back.
    player->delete_later();
    frames(0.4);
    EXPECT_DOUBLE_EQ(tree->modulate().a, 1.0);
    EXPECT_DOUBLE_EQ(lifted->modulate().a, 1.0);
}

TEST_F(DecorFonduTest, NothingFadesOnAHeadlessProcess) {
    Platform::shared().set_headless(true);
    auto fondu = std::make_unique<DecorFondu>();
    SpriteNode* tree = sprite(*fondu, "fondu_headless_tree", 200, {500, 400});
    DecorFondu* node = zone->add_child(std::move(fondu));
    avatar({500, 380});
    frames(0.5);
    EXPECT_FALSE(node->is_update_enabled());
    EXPECT_TRUE(node->managed_sprites().empty());
    EXPECT_DOUBLE_EQ(tree->modulate().a, 1.0);
}

}  // namespace
