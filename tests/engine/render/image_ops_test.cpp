// The pixel operations that stand in for shaders, and their per-texture cache.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/image_ops.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/render/texture_effects.hpp"

namespace velmora::engine {
namespace {

TEST(ImageOps, RecolorSwapsReferenceHuesAndKeepsShading) {
    Image art(4, 1);
    art.set_pixel(0, 0, Color(1.0, 0, 0, 1));      // outfit reference
    art.set_pixel(1, 0, Color(0.5, 0, 0, 0.5));    // its shadow, half transparent
    art.set_pixel(2, 0, Color(0, 0, 0, 1));        // black outline
    art.set_pixel(3, 0, Color(0.2, 0.8, 0.2, 1));  // another hue: untouched
    RecolorParams params;
    params.swaps.push_back({Color(1, 0, 0, 1), Color(0, 0, 1, 1)});
    const Image out = ImageOps::recolor(art, params);
    EXPECT_EQ(out.pixel_rgba8(0, 0), 0x0000FFFFu);
    EXPECT_EQ(out.pixel_rgba8(1, 0), 0x00008080u);  // shade and alpha kept
    EXPECT_EQ(out.pixel_rgba8(2, 0), art.pixel_rgba8(2, 0));
    EXPECT_EQ(out.pixel_rgba8(3, 0), art.pixel_rgba8(3, 0));

    // With a brightness centre, only shades near it are taken.
    params.swaps[0].value_center = 1.0;
    params.value_tolerance = 0.2;
    const Image narrow = ImageOps::recolor(art, params);
    EXPECT_EQ(narrow.pixel_rgba8(0, 0), 0x0000FFFFu);
    EXPECT_EQ(narrow.pixel_rgba8(1, 0), art.pixel_rgba8(1, 0));
}

TEST(ImageOps, TintStatueAndOutline) {
    Image art(3, 3, Color(0, 0, 0, 0));
    art.set_pixel(1, 1, Color(1, 0.5, 0, 1));

    const Image tinted = ImageOps::tint(art, Color(0.5, 1, 1, 1), Color(0, 0, 0.25, 0));
    EXPECT_TRUE(tinted.pixel(1, 1).is_near(Color(0.5, 0.5, 0.25, 1), 0.01));
    EXPECT_EQ(tinted.pixel(0, 0).a, 0);

    const Image stone = ImageOps::statue(art, Color(1, 1, 1, 1));
    const Color grey = stone.pixel(1, 1);
    EXPECT_NEAR(grey.r, 0.299 + 0.587 * 0.5, 0.01);
    EXPECT_NEAR(grey.r, grey.g, 1e-9);
    EXPECT_NEAR(grey.g, grey.b, 1e-9);

    const Image ringed = ImageOps::outline(art, Color(1, 1, 1, 1), 1);
    ASSERT_EQ(ringed.width(), 5);
    EXPECT_EQ(ringed.pixel_rgba8(2, 2), art.pixel_rgba8(1, 1));  // the art itself, shifted by the width
    EXPECT_EQ(ringed.pixel_rgba8(1, 2), 0xFFFFFFFFu);            // a neighbour becomes outline
    EXPECT_EQ(ringed.pixel_rgba8(1, 1), 0u);                     // a diagonal lies outside a radius of 1
    EXPECT_EQ(ringed.pixel_rgba8(0, 0), 0u);
}

TEST(TextureEffects, EachLookIsMadeOncePerTextureAndParameters) {
    TextureEffects effects(3);
    auto base = Texture::from_image(Image(2, 2, Color(1, 0, 0, 1)), "corps");
    auto statue = effects.statue(base);
    EXPECT_EQ(effects.statue(base), statue);
    EXPECT_NE(statue, base);
    EXPECT_EQ(statue->image()->pixel_rgba8(0, 0), ImageOps::statue(*base->image()).pixel_rgba8(0, 0));

    auto red_tint = effects.tinted(base, Color(1, 1, 1, 1), Color(0.1, 0, 0, 0));
    EXPECT_NE(effects.tinted(base, Color(1, 1, 1, 1), Color(0, 0.1, 0, 0)), red_tint);
    EXPECT_EQ(effects.size(), 3u);
    effects.outlined(base, Color(), 1);  // past the limit the oldest look goes
    EXPECT_EQ(effects.size(), 3u);
    EXPECT_NE(effects.statue(base), statue);

    auto target = Texture::render_target(8, 8, "vue");
    EXPECT_EQ(effects.statue(target), target);  // no pixels to work on
}

TEST(ImageOps, MetalStatueRunsFromDarkToLightMetalWithAShineOnTheBrightest) {
    Image art(4, 1, Color(0, 0, 0, 0));
    art.set_pixel(0, 0, Color(0, 0, 0, 1));        // black: the dark metal
    art.set_pixel(1, 0, Color(1, 1, 1, 0.5));      // white: light metal plus shine, alpha kept
    art.set_pixel(2, 0, Color(0.5, 0.5, 0.5, 1));  // mid grey: halfway
    const Color light(0.9, 0.8, 0.2, 1), dark(0.3, 0.1, 0.0, 1);
    const Image out = ImageOps::metal_statue(art, light, dark, 0.18);
    EXPECT_TRUE(out.pixel(0, 0).is_near(dark, 0.01));
    EXPECT_TRUE(out.pixel(1, 0).is_near(Color(1.0, 0.98, 0.38, 0.5), 0.01));
    EXPECT_TRUE(out.pixel(2, 0).is_near(Color(0.6, 0.45, 0.1, 1), 0.01));
    EXPECT_EQ(out.pixel(3, 0).a, 0);  // transparent stays so
    // A shine that is no number adds nothing.
    EXPECT_TRUE(
        ImageOps::metal_statue(art, light, dark, std::nan("")).pixel(1, 0).is_near(light.with_alpha(0.5), 0.01));

    // Through a material, as a sprite names it.
    PictureMaterial material(PictureEffects::METAL_STATUE);
    material.set_color("metal_light", light);
    material.set_color("metal_dark", dark);
    material.set_param("shine", Variant(0.18));
    TextureEffects cache(4);
    auto made = PictureEffects::shared().apply(Texture::from_image(art, "figure"), material, cache);
    ASSERT_TRUE(made && made->image());
    EXPECT_EQ(made->image()->pixel_rgba8(1, 0), out.pixel_rgba8(1, 0));
}

}  // namespace
}  // namespace velmora::engine
