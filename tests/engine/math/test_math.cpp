/*
 * Checks the geometry and colour types against values worked out by hand. Angles are in radians
 * and turn from +x towards +y, which is clockwise on a screen where y points down. Results of
 * rotation or division are compared with a tolerance, simple sums exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/color.hpp"
#include "engine/math/direction.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/segment.hpp"
#include "engine/math/transform.hpp"

using namespace velmora::engine;

TEST(Vec2, Geometry) {
    Vec2 a{3, 4};
    EXPECT_DOUBLE_EQ(a.length(), 5);
    EXPECT_TRUE(a.normalized().is_near({0.6, 0.8}));
    // A zero vector stays zero; dividing by its length would give NaN.
    EXPECT_EQ(Vec2().normalized(), Vec2());
    EXPECT_TRUE(Vec2(1, 0).rotated(std::numbers::pi / 2).is_near({0, 1}));
    EXPECT_EQ(Vec2(0, 0).stepped_toward({10, 0}, 3), Vec2(3, 0));
    EXPECT_EQ(Vec2(0, 0).stepped_toward({2, 0}, 3), Vec2(2, 0));  // never overshoots
    EXPECT_EQ(Vec2(0, 0).lerp({10, 20}, 0.5), Vec2(5, 10));
    EXPECT_FALSE(Vec2(NAN, 0).is_finite());
    // To a segment: beside it, past either end (the end counts), and a segment of one point.
    EXPECT_DOUBLE_EQ(distance_to_segment(Vec2(5, 3), {0, 0}, {10, 0}), 3.0);
    // The nearest point is the end (10, 0), so the offset is (3, 4) and the distance 5. The
    // endless line would give 4.
    EXPECT_DOUBLE_EQ(distance_to_segment(Vec2(13, 4), {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(distance_to_segment(Vec2(-3, -4), {0, 0}, {10, 0}), 5.0);
    EXPECT_DOUBLE_EQ(distance_to_segment(Vec2(3, 4), {0, 0}, {0, 0}), 5.0);
}

TEST(Direction, EightSectorsClockwiseFromEast) {
    struct Case {
        Vec2 v;
        int dir;
    } cases[] = {
        {{1, 0}, 0},   {{1, 1}, 1},  {{0, 1}, 2},  {{-1, 1}, 3}, {{-1, 0}, 4},
        {{-1, -1}, 5}, {{0, -1}, 6}, {{1, -1}, 7}, {{0, 0}, 2},
    };
    // A vector without direction gets 2, the same index as +y.
    for (auto& c : cases) EXPECT_EQ(direction_index(c.v), c.dir) << c.v.x << "," << c.v.y;
    EXPECT_TRUE(direction_vector(2).is_near({0, 1}));
    // Indices wrap around the eight sectors: -2 is 6, pointing to -y.
    EXPECT_TRUE(direction_vector(-2).is_near({0, -1}));
}

TEST(Transform, ComposesAndInverts) {
    Transform parent = Transform::from_parts({100, 0}, std::numbers::pi / 2, {2, 2});
    Transform child = Transform::from_parts({10, 0}, 0, {1, 1});
    // The child's origin (10, 0) is scaled to (20, 0), turned to (0, 20), then moved by (100, 0)
    // to (100, 20).
    Vec2 p = (parent * child).apply({0, 0});
    EXPECT_TRUE(p.is_near({100, 20}));
    EXPECT_TRUE((parent * child).inverse().apply(p).is_near({0, 0}));
    EXPECT_NEAR(parent.rotation(), std::numbers::pi / 2, 1e-9);
    EXPECT_TRUE(parent.scale().is_near({2, 2}));
}

TEST(Rect, ContainmentAndMerge) {
    Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.has_point({0, 0}));
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so
    // rectangles that only touch do not intersect.
    EXPECT_FALSE(r.has_point({10, 5}));
    EXPECT_TRUE(r.intersects({9, 9, 5, 5}));
    EXPECT_FALSE(r.intersects({10, 0, 5, 5}));
    EXPECT_EQ(r.merged({20, 20, 5, 5}), Rect(0, 0, 25, 25));
}

TEST(Color, HtmlForms) {
    EXPECT_TRUE(Color::from_html("#ff8000")->is_near({1, 128 / 255.0, 0, 1}));
    // The # is optional, and in the short form each digit is doubled.
    EXPECT_TRUE(Color::from_html("f00")->is_near({1, 0, 0, 1}));
    EXPECT_NEAR(Color::from_html("#00000080")->a, 128 / 255.0, 1e-9);
    for (const char* bad : {"", "#12", "#ggg", "#1234567", "#123456789"})
        EXPECT_FALSE(Color::from_html(bad).has_value()) << bad;
    // 0.5 * 255 = 127.5 rounds up to 128, hex 80.
    EXPECT_EQ(Color(1, 0.5, 0).to_html(), "ff8000");
}
