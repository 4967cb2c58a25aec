/*
 * Exercises collision geometry without a world or nodes: a shape placed by a Transform yields
 * convex pieces, and those are measured against each other, hit by rays or asked about points. The
 * uniform grid is tried alone, with plain boxes and integer payloads, and shape records are taken
 * to text and back. Expected distances are worked out by hand from radii and half sizes, so
 * changing a shape in a table means changing its results too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/physics/convex_piece.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/uniform_grid.hpp"

using namespace velmora::engine;

namespace {

// Scale stays at one, so the sizes given to a shape are its placed sizes. The rotation is in
// radians.
Transform at(Vec2 p, double rotation = 0.0) { return Transform::from_parts(p, rotation, {1, 1}); }

// The distance between two whole shapes is the smallest over all pairs of their pieces, negative
// when a pair overlaps. A shape with no pieces leaves the result at 1e300, which fails any
// comparison in the table.
double gap(const PhysicsShape& a, const Transform& ta, const PhysicsShape& b, const Transform& tb) {
    double best = 1e300;
    for (const auto& pa : a.pieces(ta))
        for (const auto& pb : b.pieces(tb)) best = std::min(best, ConvexPiece::separation(pa, pb).distance);
    return best;
}

}  // namespace

TEST(ConvexPiece, SeparationOfEveryKindPair) {
    const auto circle = PhysicsShape::circle(10);
    const auto box = PhysicsShape::rectangle({20, 20});
    // The height counts both round ends: 30 minus twice the radius 5 leaves 20 of straight
    // segment. A circle of radius 10 centred at y 30 is therefore 30 - 10 - 5 - 10 = 5 away.
    const auto capsule = PhysicsShape::capsule(5, 30);  // segment from y -10 to +10
    const auto wall = PhysicsShape::segments({{0, -50}, {0, 50}});
    struct Case {
        const char* name;
        const PhysicsShape* a;
        Transform ta;
        const PhysicsShape* b;
        Transform tb;
        double expected;
    };
    // Half the diagonal of the 20 by 20 box, which is how far it reaches along x once turned by 45
    // degrees. Centred at 10 + diag + 3, it leaves a gap of 3 to the upright box.
    const double diag = 10 * std::numbers::sqrt2;
    // Overlap is given along the axis of least depth: boxes offset by (15, 5) overlap by 5 in x
    // and 15 in y, so the answer is -5. A wall segment has no thickness, so a circle of radius 10
    // centred 4 away gives 4 - 10 = -6.
    const Case cases[] = {
        {"circles apart", &circle, at({0, 0}), &circle, at({25, 0}), 5},
        {"circles overlapping", &circle, at({0, 0}), &circle, at({15, 0}), -5},
        {"circle beside box", &circle, at({0, 0}), &box, at({30, 0}), 10},
        {"circle at box corner", &circle, at({0, 0}), &box, at({20, 20}), 10 * std::numbers::sqrt2 - 10},
        {"boxes overlapping", &box, at({0, 0}), &box, at({15, 5}), -5},
        {"box turned 45 degrees", &box, at({0, 0}), &box, at({10 + diag + 3, 0}, std::numbers::pi / 4), 3},
        {"capsule end above circle", &capsule, at({0, 0}), &circle, at({0, 30}), 5},
        {"capsule side", &capsule, at({0, 0}), &circle, at({18, 0}), 3},
        {"circle against wall segment", &circle, at({12, 0}), &wall, at({0, 0}), 2},
        {"circle through wall segment", &circle, at({4, 0}), &wall, at({0, 0}), -6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(gap(*c.a, c.ta, *c.b, c.tb), c.expected, 1e-6) << c.name;
    }
}

TEST(ConvexPiece, NormalPushesFirstAwayFromSecond) {
    const ConvexPiece disc({{0, 0}}, 10);
    const ConvexPiece wall({{12, -50}, {12, 50}}, 0);
    // The disc ends at x 10 and the wall stands at 12. The normal goes from the second piece
    // towards the first, and the reported point lies on the second.
    const auto near = ConvexPiece::separation(disc, wall);
    EXPECT_TRUE(near.normal.is_near({-1, 0}));
    EXPECT_TRUE(near.point.is_near({12, 0}));
    // The middle argument shifts the first piece without rebuilding it. The disc now reaches x 15,
    // past the wall, but its centre is still on the left, so the normal must not flip.
    const auto deep = ConvexPiece::separation(disc, {5, 0}, wall);  // centre now at x = 5
    EXPECT_LT(deep.distance, 0);
    EXPECT_TRUE(deep.normal.is_near({-1, 0}));
}

TEST(ConvexPiece, RayCasts) {
    struct Case {
        const char* name;
        ConvexPiece piece;
        Vec2 from, to;
        bool hits;
        double fraction;
        Vec2 normal;
    };
    // Fractions run along the way from start to end: the box face at x 10 of 40 gives 0.25, and a
    // circle of radius 5 at x 20 is entered at 15 of 40. The normal faces the side the ray comes
    // from. A ray that starts inside crosses no face on entry, hence fraction 0 and an empty
    // normal.
    const Case cases[] = {
        {"box face", ConvexPiece({{10, -5}, {20, -5}, {20, 5}, {10, 5}}, 0), {0, 0}, {40, 0}, true, 0.25, {-1, 0}},
        {"box missed", ConvexPiece({{10, -5}, {20, -5}, {20, 5}, {10, 5}}, 0), {0, 10}, {40, 10}, false, 0, {}},
        {"circle", ConvexPiece({{20, 0}}, 5), {0, 0}, {40, 0}, true, 15.0 / 40.0, {-1, 0}},
        {"segment from below", ConvexPiece({{-10, 10}, {10, 10}}, 0), {0, 30}, {0, 0}, true, 20.0 / 30.0, {0, 1}},
        {"too short", ConvexPiece({{20, 0}}, 5), {0, 0}, {10, 0}, false, 0, {}},
        {"capsule side", ConvexPiece({{0, -10}, {0, 10}}, 4), {-20, 5}, {20, 5}, true, 16.0 / 40.0, {-1, 0}},
        {"starts inside", ConvexPiece({{0, 0}}, 5), {1, 0}, {40, 0}, true, 0, {}},
    };
    for (const Case& c : cases) {
        auto hit = c.piece.ray_cast(c.from, c.to);
        ASSERT_EQ(hit.has_value(), c.hits) << c.name;
        // An expected miss has no fraction or normal to compare, and reading them from an empty
        // result would be undefined.
        if (!hit) continue;
        EXPECT_NEAR(hit->fraction, c.fraction, 1e-9) << c.name;
        EXPECT_TRUE(hit->normal.is_near(c.normal, 1e-9)) << c.name;
    }
}

TEST(PhysicsShape, ConcavePolygonKeepsItsNotch) {
    // An L: the square notch at the top right is outside.
    const auto l_shape = PhysicsShape::polygon({{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 30}, {0, 30}});
    // A shape cut into pieces contains a point as soon as one piece does.
    auto inside = [&](Vec2 p) {
        for (const auto& piece : l_shape.pieces({}))
            if (piece.contains_point(p)) return true;
        return false;
    };
    // One convex piece would fill the notch up to the slanted line from (10, 0) to (20, 20), on
    // which (15, 10) lies, so an L needs at least two.
    EXPECT_GT(l_shape.pieces({}).size(), 1u);
    EXPECT_TRUE(inside({5, 5}));
    EXPECT_TRUE(inside({15, 25}));
    EXPECT_FALSE(inside({15, 10}));
    EXPECT_FALSE(inside({25, 25}));
}

TEST(PhysicsShape, BadInputGivesNoPiece) {
    EXPECT_TRUE(PhysicsShape::circle(-1).is_empty());
    // NaN fails every ordered comparison, so a bare "radius <= 0" check would let it through.
    EXPECT_TRUE(PhysicsShape::circle(NAN).is_empty());
    EXPECT_TRUE(PhysicsShape::rectangle({0, 5}).is_empty());
    EXPECT_TRUE(PhysicsShape::convex_polygon({{0, 0}, {INFINITY, 0}, {1, 1}}).is_empty());
    EXPECT_TRUE(PhysicsShape::polygon(std::vector<Vec2>(PhysicsShape::MAX_POINTS + 1, Vec2{})).is_empty());
    // A convex set given out of order becomes its hull.
    const auto hull = PhysicsShape::convex_polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, 5}});
    // The five points reduce to a 10 by 10 square: (5, 5) is inside it and is no corner, while (9,
    // 1) must be covered.
    ASSERT_EQ(hull.pieces({}).size(), 1u);
    EXPECT_TRUE(hull.pieces({})[0].contains_point({9, 1}));
    // A placed shape with a non-finite transform is nothing at all.
    EXPECT_TRUE(PhysicsShape::circle(3).pieces(at({NAN, 0})).empty());
    // A loose chain: a closed polyline of four points is four segments.
    EXPECT_EQ(PhysicsShape::polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true).pieces({}).size(), 4u);
}

TEST(UniformGrid, FindsEachBoxOnceAndForgetsRemovedOnes) {
    UniformGrid grid(32);
    // insert returns the handle that update and remove take; the second argument is the payload
    // that query hands back.
    const int small = grid.insert({10, 10, 5, 5}, 1);
    const int wide = grid.insert({0, 0, 1000, 40}, 2);            // spans many cells
    const int huge = grid.insert({-1e12, -1e12, 2e12, 2e12}, 3);  // clamped, kept in the large list
    auto found = [&](const Rect& box) {
        std::vector<uint64_t> out;
        // The visiting order is not relied on, hence the sort. Duplicates are kept on purpose, so
        // a box reported once per cell it spans would fail the comparisons.
        grid.query(box, [&](uint64_t p) { out.push_back(p); });
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(found({0, 0, 40, 40}), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(found({500, 30, 1, 1}), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(found({-1e15, -1e15, 3e15, 3e15}), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(found({NAN, 0, 1, 1}).empty());
    // The handle stays valid after the move, and the old place must no longer report it.
    grid.update(small, {600, 600, 5, 5});
    EXPECT_EQ(found({0, 0, 40, 40}), (std::vector<uint64_t>{2, 3}));
    grid.remove(wide);
    grid.remove(huge);
    EXPECT_EQ(found({0, 0, 1000, 1000}), (std::vector<uint64_t>{1}));
    EXPECT_EQ(grid.proxy_count(), 1u);
}

TEST(PhysicsShape, RecordsRoundTripAndBadOnesAreRefused) {
    const PhysicsShape shapes[] = {
        PhysicsShape::circle(8),
        PhysicsShape::rectangle({20, 10}),
        PhysicsShape::capsule(6, 30),
        PhysicsShape::convex_polygon({{0, 0}, {10, 0}, {0, 10}}),
        PhysicsShape::polygon({{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 30}, {0, 30}}),
        PhysicsShape::segments({{0, 0}, {50, 0}}),
        PhysicsShape(),
    };
    for (const PhysicsShape& s : shapes) {
        std::string error;
        // Going through dumped text shows that the record survives as JSON, not just as a Variant
        // in memory. The empty shape must also come back as a value, not as a refusal.
        auto back = PhysicsShape::from_record(Variant::parse(s.to_record().dump()), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->to_record(), s.to_record());
        EXPECT_EQ(back->pieces({}).size(), s.pieces({}).size());
    }
    struct Bad {
        const char* json;
        const char* reason;
    };
    // Each reason is a fragment of the message, so a record refused on other grounds still fails
    // the test. A missing kind is "invalide" while an unknown one is "inconnue", and a number in
    // quotes is not converted.
    const Bad bad[] = {
        {R"({"kind": "star"})", "forme inconnue"},
        {R"({"radius": 3})", "forme invalide"},
        {R"({"kind": "circle", "radius": "8"})", "dimensions"},
        {R"({"kind": "circle", "radius": -2})", "dimensions"},
        {R"({"kind": "rectangle", "size": [4]})", "dimensions"},
        {R"({"kind": "polygon", "points": [[0, 0], [1, "a"]]})", "point invalide"},
        {R"({"kind": "segments"})", "points"},
        {R"([1, 2])", "forme invalide"},
    };
    for (const Bad& b : bad) {
        std::string error;
        EXPECT_FALSE(PhysicsShape::from_record(Variant::parse(b.json), error)) << b.json;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.json << " -> " << error;
    }
}
