// The Lanczos resize: sizes and refusals, flat pictures staying flat, transparent pixels
// lending no colour to their opaque neighbours, a shrink keeping a sharp edge where it was,
// and the filter's own shape.
#include <gtest/gtest.h>

#include "engine/render/lanczos_resize.hpp"

namespace velmora::engine {
namespace {

TEST(LanczosResize, GivesTheAskedSizeAndRefusesNonsense) {
    const Image source(40, 20, Color(0.2, 0.4, 0.6, 1));
    struct Case {
        int width, height;
        bool empty;
    };
    for (const Case& c : {Case{560, 148, false}, Case{7, 3, false}, Case{1, 1, false}, Case{0, 10, true},
                          Case{10, -1, true}, Case{LanczosResize::MAX_SIDE + 1, 4, true}}) {
        const Image out = LanczosResize::resize(source, c.width, c.height);
        EXPECT_EQ(out.empty(), c.empty) << c.width << " x " << c.height;
        if (!c.empty) {
            EXPECT_EQ(out.width(), c.width);
            EXPECT_EQ(out.height(), c.height);
        }
    }
    EXPECT_TRUE(LanczosResize::resize(Image(), 10, 10).empty());
}

TEST(LanczosResize, FlatPicturesStayFlatAndTheSameSizeIsACopy) {
    const Color fill = Color::from_rgba8(51, 102, 204, 255);
    const Image source(37, 23, fill);
    for (auto [w, h] : {std::pair{111, 69}, std::pair{9, 5}, std::pair{37, 23}}) {
        const Image out = LanczosResize::resize(source, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(out.pixel_rgba8(x, y), 0x3366CCFFu) << x << "," << y;
    }
    Image varied(5, 5);
    varied.set_pixel(2, 3, Color(1, 0, 0, 1));
    const Image copy = LanczosResize::resize(varied, 5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(copy.pixel_rgba8(x, y), varied.pixel_rgba8(x, y));
}

TEST(LanczosResize, TransparentPixelsLendNoColour) {
    // Left half opaque green, right half transparent red: the red must never show.
    Image source(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) source.set_pixel(x, y, x < 32 ? Color(0, 1, 0, 1) : Color(1, 0, 0, 0));
    const Image out = LanczosResize::resize(source, 16, 2);
    for (int x = 0; x < 16; ++x) {
        const Color c = out.pixel(x, 1);
        if (c.a > 0.02) {
            EXPECT_LT(c.r, 0.02) << x;
        }
    }
    EXPECT_NEAR(out.pixel(2, 1).a, 1.0, 0.01);
    EXPECT_NEAR(out.pixel(13, 1).a, 0.0, 0.01);
}

TEST(LanczosResize, AShrinkKeepsTheEdgeInItsPlace) {
    // Black then white at x = 700 of 1,400: the edge falls at x = 140 of 280.
    Image source(1400, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 1400; ++x) source.set_pixel(x, y, x < 700 ? Color(0, 0, 0, 1) : Color(1, 1, 1, 1));
    const Image out = LanczosResize::resize(source, 280, 1);
    EXPECT_LT(out.pixel(136, 0).r, 0.05);
    EXPECT_GT(out.pixel(143, 0).r, 0.95);
    // A box filter would blur over many pixels; this one crosses within a couple.
    EXPECT_GT(out.pixel(140, 0).r, 0.3);
    EXPECT_LT(out.pixel(139, 0).r, 0.7);
}

TEST(LanczosResize, KernelIsAWindowedSinc) {
    EXPECT_DOUBLE_EQ(LanczosResize::kernel(0), 1.0);
    for (double x : {1.0, 2.0, -1.0, 3.0, 3.5, -7.0}) EXPECT_NEAR(LanczosResize::kernel(x), 0.0, 1e-12) << x;
    EXPECT_GT(LanczosResize::kernel(0.5), 0.5);
    EXPECT_LT(LanczosResize::kernel(1.5), 0.0);  // the first negative lobe
    EXPECT_DOUBLE_EQ(LanczosResize::kernel(0.7), LanczosResize::kernel(-0.7));
}

}  // namespace
}  // namespace velmora::engine
