// The look data: anchors frame by frame, the accessory's placement over a mirrored body, the
// drawing chosen for a facing, and the recolour material with its parameters.
#include <gtest/gtest.h>

#include "engine/platform/platform.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/picture_material.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/player/accessory_anchors.hpp"
#include "game/player/character_recolor.hpp"
#include "game/player/swf_accessory_visual.hpp"

using namespace velmora;
using engine::Color;
using engine::Transform;
using engine::Variant;
using engine::Vec2;
using game::AccessoryAnchors;
using game::CharacterRecolor;
using game::SwfAccessoryVisual;

namespace {

// Builds small look data by hand and checks what is drawn from it: which anchor a frame gets,
// where the accessory lands, which drawing a facing picks and what the recolour does to a pixel.
// An entry is an unturned, unscaled anchor whose x tells it apart from the others; anchors() lines
// several of them up as a track. The recolour tests go through the sprite, since apply leaves its
// parameters in the sprite's material.
Variant entry(double x) { return {{"t", Variant::array({1, 0, 0, 1, x, 0})}, {"dir", "s"}, {"front", true}}; }

std::shared_ptr<AccessoryAnchors> anchors() {
    // Each x equals its frame number, so a test can read off which frame was used; frame 2 is a
    // hole in the track.
    Variant five = Variant::array({entry(0), entry(1), nullptr, entry(3), entry(4)});
    Variant data = {{"tracks", {{"walk_s", {{"hat", five}, {"cape", Variant::array()}}}}}};
    std::string error;
    auto out = AccessoryAnchors::from_variant(data, error);
    EXPECT_TRUE(out) << error;
    return out;
}

}  // namespace

TEST(AccessoryAnchors, FramesOutsideTheTrackReuseItsEnds) {
    auto a = anchors();
    struct Case {
        const char* anim;
        const char* slot;
        int frame;
        double x;  // -1: no anchor
    };
    // Frame 7 is held to the last one, 4, and -1 to the first, 0. The hole at 2 gives no anchor
    // and does not borrow a neighbour's, nor does an animation or a slot without a track.
    for (const Case& c : {Case{"walk_s", "hat", 7, 4}, Case{"walk_s", "hat", -1, 0}, Case{"walk_s", "hat", 3, 3},
                          Case{"walk_s", "hat", 2, -1}, Case{"walk_s", "cape", 0, -1}, Case{"walk_n", "hat", 0, -1},
                          Case{"walk_s", "shield", 0, -1}}) {
        const AccessoryAnchors::Anchor* got = a->get_anchor(c.anim, c.slot, c.frame);
        if (c.x < 0)
            EXPECT_EQ(got, nullptr) << c.anim << " " << c.slot << " " << c.frame;
        else
            ASSERT_TRUE(got && got->t.origin.x == c.x) << c.anim << " " << c.slot << " " << c.frame;
    }
    EXPECT_TRUE(a->has_slot("cape"));  // an empty track counts
    EXPECT_FALSE(a->has_slot("shield"));
    std::string error;
    EXPECT_FALSE(AccessoryAnchors::from_variant(Variant::array(), error));
}

TEST(AccessoryAnchors, TheAccessoryIsMirroredWithTheBody) {
    const Transform anchor(Vec2(1, 0), Vec2(0, 1), Vec2(70, 20));  // 10 px right of the frame's centre
    const Vec2 size(120, 160), at(5, -30), scale(2, 2);
    const Transform plain = AccessoryAnchors::item_transform(anchor, size, at, scale, false);
    const Transform flipped = AccessoryAnchors::item_transform(anchor, size, at, scale, true);
    // From the centre (60, 80) the anchor is at (10, -60); scaled by 2 and moved by (5, -30) that
    // is (25, -150). The flip changes only the sign of the 20, giving x = -15.
    EXPECT_EQ(plain.apply({0, 0}), Vec2(5 + 20, -30 - 120));
    EXPECT_EQ(flipped.apply({0, 0}), Vec2(5 - 20, -30 - 120));
    // A point of the drawing to its right lands to the left once mirrored.
    EXPECT_EQ(flipped.apply({3, 0}).x, 5 - 20 - 6);
}

TEST(SwfAccessoryVisual, TheDrawingForAFacingFallsBackByFirstLetterThenFirstStored) {
    std::string error;
    auto se = SwfAccessoryVisual::from_variant({{"textures", {{"s", "Art/s.png"}, {"e", "Art/e.png"}}}}, error);
    EXPECT_EQ(se->texture_for("se"), "Art/s.png");
    EXPECT_EQ(se->texture_for("e"), "Art/e.png");
    auto en = SwfAccessoryVisual::from_variant(
        {{"textures", {{"e", "Art/e.png"}, {"n", "Art/n.png"}}}, {"origin", Variant::array({12, 30})}}, error);
    // Neither sw nor its first letter, s, is stored here, so the first drawing, e, is used.
    EXPECT_EQ(en->texture_for("sw"), "Art/e.png");
    EXPECT_EQ(en->origin, Vec2(12, 30));
    auto none = SwfAccessoryVisual::from_variant({{"textures", Variant::object()}}, error);
    EXPECT_EQ(none->texture_for("s"), "");
}

TEST(CharacterRecolor, TheMaterialIsReusedOrReplacedAndDefaultsFillAnEmptyReference) {
    engine::SpriteNode sprite;
    const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
    ASSERT_TRUE(CharacterRecolor::apply(&sprite, red, green, blue, white));
    auto first = sprite.material();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->color_param("outfit_ref", white), CharacterRecolor::DEFAULT_OUTFIT);
    EXPECT_EQ(first->color_param("skin_ref", white), CharacterRecolor::DEFAULT_SKIN);
    EXPECT_EQ(first->color_param("hair_target", white), green);
    EXPECT_EQ(first->param("value_center"), Variant::array({-1.0, -1.0, -1.0, -1.0}));
    EXPECT_DOUBLE_EQ(first->number_param("value_tolerance", 0), 1.0);

    const Variant reference = {{"hair", Variant::array({0.2, 0.3, 0.4})}, {"value_tolerance", 0.25}};
    CharacterRecolor::apply(&sprite, red, green, blue, white, reference);
    // The same material object is kept and only its parameters change, so anything else holding it
    // sees the new colours.
    EXPECT_EQ(sprite.material(), first);
    EXPECT_EQ(first->color_param("hair_ref", white), Color(0.2, 0.3, 0.4));
    EXPECT_DOUBLE_EQ(first->number_param("value_tolerance", 0), 0.25);

    // A material with another effect cannot be reused, so apply replaces it with one of its own.
    sprite.set_material(std::make_shared<engine::PictureMaterial>(engine::PictureEffects::STATUE));
    CharacterRecolor::apply(&sprite, red, green, blue, white);
    EXPECT_EQ(sprite.material()->effect(), CharacterRecolor::EFFECT);

    // The dedicated server draws nothing: nothing is recoloured there.
    engine::SpriteNode server_sprite;
    engine::Platform::shared().set_feature(engine::FEATURE_DEDICATED_SERVER, true);
    EXPECT_FALSE(CharacterRecolor::apply(&server_sprite, red, green, blue, white));
    // The feature is set for the whole process and has to be cleared for later tests; the check
    // above is an EXPECT, so a failure there still reaches this line.
    engine::Platform::shared().set_feature(engine::FEATURE_DEDICATED_SERVER, false);
    EXPECT_FALSE(server_sprite.material());
}

TEST(CharacterRecolor, ATintAfterTheRecolourWorksOnTheRecolouredPicture) {
    engine::PictureEffects effects;
    CharacterRecolor::define_effect(effects);
    engine::Image art(1, 1);
    const Color outfit = CharacterRecolor::DEFAULT_OUTFIT;
    art.set_pixel(0, 0, outfit);
    auto texture = engine::Texture::from_image(art, "art");
    engine::SpriteNode sprite;
    // Only the outfit gets a new colour; the other three targets are the defaults themselves, so a
    // recoloured pixel can come from the outfit alone.
    CharacterRecolor::apply(&sprite, Color(0.5, 0.0, 0.0), CharacterRecolor::DEFAULT_HAIR,
                            CharacterRecolor::DEFAULT_ACCENT, CharacterRecolor::DEFAULT_SKIN);
    auto tint = std::make_shared<engine::PictureMaterial>(engine::PictureEffects::TINT);
    tint->set_color("mul", Color(1, 1, 1, 1));
    tint->set_color("add", Color(0, 0, 0.5, 0));
    // Chained after apply, because apply is what gives the sprite its material; next runs on the
    // picture the recolour has made.
    sprite.material()->next = tint;
    engine::TextureEffects cache;
    auto drawn = effects.apply(texture, *sprite.material(), cache);
    const uint32_t px = drawn->image()->pixel_rgba8(0, 0);
    EXPECT_GT((px >> 24) & 0xFF, 100u);  // red: the recoloured outfit
    EXPECT_LT((px >> 16) & 0xFF, 40u);   // no green left of the cream outfit
    EXPECT_GT((px >> 8) & 0xFF, 100u);   // blue: the tint added over it
}
