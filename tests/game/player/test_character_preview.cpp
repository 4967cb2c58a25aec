// The character preview: what it wears over the class's generated art, the hat body, the
// drawing order, the framing numbers, and that it pins each piece where the zone's avatar
// pins it.
#include <gtest/gtest.h>

#include "engine/core/resource_cache.hpp"
#include "engine/render/recording_canvas.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_data.hpp"
#include "game/player/accessory_anchors.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/swf_accessory_visual.hpp"
#include "game/save/save_manager.hpp"
#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using engine::Variant;
using engine::Vec2;
using game::CharacterPreview;
using game::ItemData;

namespace {

constexpr const char* HAT_VISUAL = "Art/Accessories/chapeau_apprenti/visual.json";
constexpr const char* CAPE_VISUAL = "Art/Accessories/cape_apprenti/visual.json";
constexpr const char* SHIELD_VISUAL = "Art/Accessories/bouclier_apprenti/visual.json";

ItemData piece(const std::string& visual, int64_t uid) {
    ItemData item;
    item.swf_visual = visual;
    item.uid = uid;
    return item;
}

std::map<std::string, ItemData> full_outfit() {
    return {{"hat", piece(HAT_VISUAL, 1)}, {"cape", piece(CAPE_VISUAL, 2)}, {"shield", piece(SHIELD_VISUAL, 3)}};
}

CharacterPreview::Colors chosen_colors() {
    return {engine::Color(0.2, 0.4, 0.8, 1), engine::Color(0.9, 0.8, 0.2, 1), engine::Color(0.7, 0.1, 0.1, 1),
            engine::Color(0.6, 0.45, 0.35, 1)};
}

// A packaged path without its scheme and extension: sprites and textures name them each
// their own way.
std::string bare(std::string path) {
    if (path.starts_with("data://")) path = path.substr(7);
    if (path.ends_with(".png")) path.resize(path.size() - 4);
    return path;
}

using PreviewAndAvatar = avatar_test::AvatarWorld;

std::vector<std::string> slots_of(const CharacterPreview& preview) {
    std::vector<std::string> out;
    for (const auto& a : preview.accessories()) out.push_back(a.slot + (a.front ? "+" : "-"));
    return out;
}

}  // namespace

// Every class pins the three pieces from its own anchors, the cape behind and the shield and
// hat in front; only the classes drawn with a hat body change their body under a hat.
TEST(CharacterPreviewLook, EveryClassWearsItsPiecesAndOnlyHatClassesSwapTheirBody) {
    for (std::string_view class_id : game::ClassTable::CLASS_IDS) {
        const std::string id(class_id);
        const Variant visuals = game::SaveManager::get_class_visuals(id, "male");
        const bool hat_frames = !engine::variant_string(visuals, "sprite_frames_hat").empty();
        CharacterPreview bare, dressed;
        ASSERT_TRUE(bare.setup_character(id, "male", chosen_colors())) << id;
        ASSERT_TRUE(dressed.setup_character(id, "male", chosen_colors(), full_outfit())) << id;
        EXPECT_TRUE(bare.accessories().empty()) << id;
        EXPECT_EQ(slots_of(dressed), (std::vector<std::string>{"cape-", "shield+", "hat+"})) << id;
        EXPECT_EQ(dressed.wears_hat_body(), hat_frames) << id;
        EXPECT_EQ(dressed.texture() != bare.texture(), hat_frames) << id;
        // The hat body is one frame of its sheet, the size of the plain picture.
        EXPECT_EQ(dressed.texture()->size(), bare.texture()->size()) << id;
    }
}

TEST(CharacterPreviewLook, TheCosmeticPieceIsTheOneSeenAndTheHatBodyStays) {
    std::map<std::string, ItemData> worn = full_outfit();
    worn["cosm_hat"] = piece(CAPE_VISUAL, 4);
    CharacterPreview preview;
    ASSERT_TRUE(preview.setup_character("brask", "male", chosen_colors(), worn));
    ASSERT_EQ(preview.accessories().size(), 3u);
    EXPECT_EQ(preview.accessories()[2].slot, "hat");
    EXPECT_EQ(preview.accessories()[2].texture->name(), preview.accessories()[0].texture->name());
    EXPECT_TRUE(preview.wears_hat_body());

    // A class without art leaves the figure as it was.
    EXPECT_FALSE(preview.setup_character("classe_inconnue", "male", chosen_colors(), worn));
    EXPECT_EQ(preview.accessories().size(), 3u);
    EXPECT_TRUE(preview.has_picture());
}

// The class table writes its reference colours as lists: the preview repaints those very
// colours, as the zone does, for every class that has them.
TEST(CharacterPreviewLook, TheClassTablesReferenceColoursAreTheOnesRepainted) {
    for (std::string_view class_id : game::ClassTable::CLASS_IDS)
        for (const char* gender : {"male", "female"}) {
            const auto params = CharacterPreview::recolor_params(
                game::ClassTable::get_recolor_reference(class_id, gender), chosen_colors());
            ASSERT_EQ(params.swaps.size(), 4u);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(params.swaps[i].reference,
                          game::ClassTable::art_region_color(class_id, gender, game::ClassTable::RECOLOR_REGIONS[i]))
                    << class_id << " " << gender << " " << i;
        }
}

// Pieces the anchors hide on the facing's first frame, pieces without drawings, and no
// anchors at all draw nothing.
TEST(CharacterPreviewLook, HiddenOrUnanchoredPiecesAreNotDrawn) {
    auto body = engine::Texture::from_image(engine::Image(64, 80, engine::Color(1, 1, 1, 1)), "corps");
    std::string error;
    auto entry = [](bool hidden) {
        return Variant::array(
            {Variant{{"t", Variant::array({1, 0, 0, 1, 32, 10})}, {"dir", "se"}, {"front", true}, {"hidden", hidden}}});
    };
    std::shared_ptr<const game::AccessoryAnchors> anchors = game::AccessoryAnchors::from_variant(
        {{"tracks", {{"idle_se", {{"hat", entry(true)}, {"cape", entry(false)}}}}}}, error);
    ASSERT_TRUE(anchors) << error;
    const ItemData hat = piece(HAT_VISUAL, 1), cape = piece(CAPE_VISUAL, 2), shield = piece(SHIELD_VISUAL, 3);
    const ItemData bare = piece("", 5);
    CharacterPreview preview;
    preview.setup(body, std::nullopt, std::nullopt, chosen_colors(), Variant(), {&hat, &cape, &shield}, anchors,
                  Variant());
    EXPECT_EQ(slots_of(preview), std::vector<std::string>{"cape+"});
    EXPECT_EQ(preview.body_position(), CharacterPreview::DEFAULT_BODY_POSITION);
    EXPECT_EQ(preview.body_scale(), CharacterPreview::DEFAULT_BODY_SCALE);
    preview.setup(body, std::nullopt, std::nullopt, chosen_colors(), Variant(), {nullptr, &bare, nullptr}, anchors,
                  Variant());
    EXPECT_TRUE(preview.accessories().empty());
    preview.setup(body, std::nullopt, std::nullopt, chosen_colors(), Variant(), {&hat, &cape, &shield}, nullptr,
                  Variant());
    EXPECT_TRUE(preview.accessories().empty());
}

TEST(CharacterPreviewLook, BacksThenBodyThenFrontsAreDrawnInsideTheControl) {
    CharacterPreview preview;
    ASSERT_TRUE(preview.setup_character("brask", "male", chosen_colors(), full_outfit()));
    preview.set_size({200, 240});
    for (bool framed : {false, true}) {
        if (framed) preview.frame_feet({200, 240}, 1.0, {100, 230});
        engine::RecordingCanvas canvas;
        preview.draw_control(canvas);
        std::vector<std::string> drawn;
        for (const auto& call : canvas.calls()) drawn.push_back(call.texture);
        const auto& a = preview.accessories();
        EXPECT_EQ(drawn, (std::vector<std::string>{a[0].texture->name(), preview.texture()->name(),
                                                   a[1].texture->name(), a[2].texture->name()}))
            << framed;
        // The whole figure lies on the control (the hat may rise a little above the body).
        const engine::Rect body = canvas.calls()[1].rect;
        EXPECT_GE(body.position.y, -1.0) << framed;
        EXPECT_LE(body.end().y, 241.0) << framed;
        EXPECT_EQ(canvas.transform().origin, Vec2()) << framed;
    }
}

// Bust framing of known bounds: the scale is capped and the top of the body sits under the
// margin; nothing moves before a set-up.
TEST(CharacterPreviewFraming, BustAndFeetPlaceTheBodyBounds) {
    CharacterPreview empty;
    empty.frame_bust({48, 48}, 0.6, 6, 1.7);
    empty.frame_feet({48, 48}, 2.0, {24, 40});
    EXPECT_EQ(empty.rig_anchor(), CharacterPreview::RIG_ANCHOR);
    EXPECT_DOUBLE_EQ(empty.thumbnail_scale(), CharacterPreview::THUMBNAIL_SCALE);

    struct Case {
        double max_scale;
        double scale;
        Vec2 anchor;
    };
    for (const Case& c : {Case{1.7, 1.4, {24, 90}}, Case{1.2, 1.2, {24, 78}}}) {
        CharacterPreview preview;
        preview.set_body_bounds(engine::Rect(-10, -60, 20, 50));
        preview.frame_bust({48, 48}, 0.6, 6, c.max_scale);
        EXPECT_DOUBLE_EQ(preview.thumbnail_scale(), c.scale) << c.max_scale;
        EXPECT_NEAR(preview.rig_anchor().x, c.anchor.x, 1e-9) << c.max_scale;
        EXPECT_NEAR(preview.rig_anchor().y, c.anchor.y, 1e-9) << c.max_scale;
        EXPECT_EQ(preview.viewport_size(), Vec2(48, 48));
    }
    CharacterPreview preview;
    preview.set_body_bounds(engine::Rect(-10, -60, 20, 50));
    preview.frame_feet({64, 88}, 0.5, {32, 80});
    // The bottom centre (0, -10) lands on (32, 80).
    EXPECT_EQ(preview.rig_anchor(), Vec2(32, 85));
}

// The zone's avatar and the preview of the same character put each piece at the same place
// relative to the body on the south-east idle frame.
TEST_F(PreviewAndAvatar, ThePreviewPinsEachPieceWhereTheZonesAvatarDoes) {
    for (const char* class_id : {"brask", "thornak", "kelsh"}) {
        avatar->class_id = class_id;
        avatar->gender = "male";
        const Variant visuals = game::SaveManager::get_class_visuals(class_id, "male");
        avatar->apply_class_visuals(visuals);
        for (auto& [slot, item] : full_outfit()) {
            avatar->inventory().equipped[slot] = item;
            avatar->_update_equip_visual(slot);
        }
        avatar->animator().set_animation("idle", 1);
        avatar->animator().sync_anchored_visuals();
        CharacterPreview preview;
        ASSERT_TRUE(preview.setup_character(class_id, "male", chosen_colors(), full_outfit()));
        auto* body = avatar->animator().body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->position(), preview.body_position()) << class_id;
        EXPECT_EQ(body->scale(), preview.body_scale()) << class_id;
        for (const auto& a : preview.accessories()) {
            engine::SpriteNode* zone_piece = avatar->animator().accessory(a.slot);
            ASSERT_NE(zone_piece, nullptr) << class_id << " " << a.slot;
            const engine::Transform zone =
                zone_piece->local_transform() * engine::Transform(Vec2(1, 0), Vec2(0, 1), zone_piece->offset());
            EXPECT_NEAR((zone.origin - a.transform.origin).length(), 0.0, 1e-6) << class_id << " " << a.slot;
            EXPECT_NEAR((zone.x - a.transform.x).length(), 0.0, 1e-9) << class_id << " " << a.slot;
            EXPECT_EQ(bare(zone_piece->texture()), bare(a.texture->name())) << class_id << " " << a.slot;
            EXPECT_EQ(zone_piece->index_in_parent() > body->index_in_parent(), a.front) << class_id << " " << a.slot;
        }
    }
}
