// The zone limit: the inside test, clamping and edge distance on an outline, the world
// outline following its node, which limit a zone path finds on a client and on the
// dedicated server, and the real zone maps carrying one.
#include <cmath>
#include <limits>

#include "game/zone/collision_merge.hpp"
#include "game/zone/zone_outline.hpp"
#include "nav_fixture.hpp"

namespace velmora::nav_test {
namespace {

using game::MapLimit;

// Four corners starting at the origin, with y growing downwards, so the edge at y = 0 is the top
// side. Several tests compare a whole polygon with this list, so the order of the corners matters
// as much as their values.
const std::vector<Vec2> SQUARE = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// A limit with an outline under `parent`, the outline node moved by `offset`.
MapLimit* add_limit(Node* parent, const std::vector<Vec2>& outline, Vec2 offset = {}) {
    auto limit = std::make_unique<MapLimit>();
    auto shape = std::make_unique<game::ZoneOutline>("Contour");
    // An empty list leaves the outline node without a shape.
    if (!outline.empty()) shape->set_shape(engine::PhysicsShape::polygon(outline));
    shape->set_position(offset);
    limit->add_child(std::move(shape));
    // The parent owns the limit; the returned pointer is only for the test to look at.
    return parent->add_child(std::move(limit));
}

TEST(MapLimitOutline, ClampsOntoTheNearestEdgeAndKeepsInsidePoints) {
    struct Case {
        const char* what;
        Vec2 point;
        Vec2 expected;
    };
    const Case cases[] = {
        {"inside", {30, 40}, {30, 40}},
        {"on an edge", {100, 50}, {100, 50}},
        {"on a corner", {0, 0}, {0, 0}},
        {"beyond the right side", {130, 50}, {100, 50}},
        {"beyond the top side", {20, -7}, {20, 0}},
        {"beyond a corner", {120, 130}, {100, 100}},
        {"on the diagonal of a corner", {110, -10}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool inside = MapLimit::is_inside(SQUARE, c.point);
        // The projection lands on an edge even for a point that is already inside: (30, 40) would
        // go to (0, 40), the left side being nearest. Hence the inside test comes first.
        const Vec2 clamped = inside ? c.point : MapLimit::closest_point_on_polygon(c.point, SQUARE);
        EXPECT_NEAR(clamped.x, c.expected.x, 1e-9);
        EXPECT_NEAR(clamped.y, c.expected.y, 1e-9);
        // Points on the border must count as inside, otherwise a position that was just clamped
        // would still be out of bounds.
        EXPECT_TRUE(MapLimit::is_inside(SQUARE, clamped));
    }

    // The distance has no sign: 10 from the left side for a point inside, 50 from the right side
    // for one outside. Telling the two apart takes is_inside.
    EXPECT_DOUBLE_EQ(MapLimit::edge_distance(SQUARE, {10, 50}), 10.0);
    EXPECT_DOUBLE_EQ(MapLimit::edge_distance(SQUARE, {150, 50}), 50.0);
    EXPECT_EQ(MapLimit::edge_distance({}, {10, 50}), std::numeric_limits<double>::infinity());
    // A concave outline: the notch is outside.
    const std::vector<Vec2> notched = {{0, 0},   {100, 0}, {100, 100}, {60, 100},
                                       {60, 40}, {40, 40}, {40, 100},  {0, 100}};
    // The point is between x 40 and 60 and below y 40, so it is in the bounding box but not in the
    // shape.
    EXPECT_FALSE(MapLimit::is_inside(notched, {50, 70}));
    EXPECT_TRUE(MapLimit::is_inside(notched, {20, 70}));
    // In the middle of the notch both its sides are 10 away: the earlier edge (x = 60) wins.
    EXPECT_EQ(MapLimit::closest_point_on_polygon({50, 70}, notched), Vec2(60, 70));
    // A coordinate that is not a number must come out as outside instead of slipping through the
    // comparisons.
    EXPECT_FALSE(MapLimit::is_inside(SQUARE, {NAN, 5}));
}

class MapLimitLookup : public NavWorld {};

TEST_F(MapLimitLookup, WithoutALimitOrWithTwoPointsNothingIsLimited) {
    EXPECT_TRUE(MapLimit::get_polygon(&tree).empty());
    EXPECT_TRUE(MapLimit::is_within_bounds(&tree, {1e6, -1e6}));
    EXPECT_EQ(MapLimit::clamp_position(&tree, {1e6, -1e6}), Vec2(1e6, -1e6));

    // Two points enclose no area. The outline is still returned as it is, so a non-empty polygon
    // does not by itself mean that positions are limited.
    add_limit(tree.root(), {{0, 0}, {100, 0}});
    EXPECT_EQ(MapLimit::get_polygon(&tree).size(), 2u);
    EXPECT_TRUE(MapLimit::is_within_bounds(&tree, {500, 500}));
    EXPECT_EQ(MapLimit::clamp_position(&tree, {500, 500}), Vec2(500, 500));
}

TEST_F(MapLimitLookup, TheWorldOutlineFollowsTheOutlineNode) {
    Node* zone = tree.root()->add_child(std::make_unique<engine::WorldNode>("Zone"));
    MapLimit* limit = add_limit(zone, SQUARE, {1000, 0});
    // Corner (100, 0) plus the node's offset (1000, 0). The next check uses (50, 50), which is
    // inside the local shape but left of the moved one.
    EXPECT_EQ(MapLimit::get_polygon(&tree)[1], Vec2(1100, 0));
    EXPECT_FALSE(MapLimit::is_within_bounds(&tree, {50, 50}));
    EXPECT_EQ(MapLimit::clamp_position(&tree, {1200, 50}), Vec2(1100, 50));

    // The limit has already been looked up once by now, so a world outline remembered from that
    // call would fail here. Corner (100, 100) moves to (100, 600).
    limit->outline_node()->set_position({0, 500});
    EXPECT_EQ(limit->get_world_polygon()[2], Vec2(100, 600));
    limit->outline_node()->set_shape(engine::PhysicsShape::polygon({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(limit->get_world_polygon().size(), 3u);
    // Less the node's offset (0, 500) this is (8, 5), within the triangle because its y does not
    // exceed its x.
    EXPECT_TRUE(MapLimit::is_within_bounds(&tree, {8, 505}));
}

TEST_F(MapLimitLookup, AClientFindsTheLoadedZonesLimitWhateverThePath) {
    write_zone("carre", square_map({320, 320}, SQUARE));
    enter_zone("carre");
    // No path, the loaded zone's own path, and the path of a zone that is not loaded: the client
    // answers with the loaded zone's limit for all three.
    for (const std::string& path : {std::string(), zone("carre"), zone("ailleurs") + ":g4"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MapLimit::get_polygon(&tree, path), SQUARE);
        EXPECT_EQ(MapLimit::clamp_position(&tree, {-20, 50}, path), Vec2(0, 50));
    }
}

TEST_F(MapLimitLookup, TheServerFindsALimitByZonePathOnly) {
    write_zone("alpha", square_map({320, 320}, SQUARE));
    write_zone("beta", square_map({320, 320}, {{0, 0}, {300, 0}, {300, 300}, {0, 300}}));
    host("alpha");
    host("beta");
    step();

    EXPECT_EQ(MapLimit::get_polygon(&tree, zone("alpha")), SQUARE);
    // The suffix after the colon plays no part in the look-up.
    EXPECT_EQ(MapLimit::get_polygon(&tree, zone("alpha") + ":g7"), SQUARE);
    // The same point is inside beta's 300 px square and beyond alpha's 100 px one, so the two
    // results show which limit was used.
    EXPECT_EQ(MapLimit::clamp_position(&tree, {250, 50}, zone("beta")), Vec2(250, 50));
    EXPECT_EQ(MapLimit::clamp_position(&tree, {250, 50}, zone("alpha")), Vec2(100, 50));
    // Zones overlap on the server: no path (or a zone that is not hosted) names no limit.
    for (const std::string& path : {std::string(), zone("absente")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MapLimit::resolve_limit(&tree, path), nullptr);
        // Falling back on some hosted zone would show here: alpha's limit would turn this point
        // into (100, 50).
        EXPECT_EQ(MapLimit::clamp_position(&tree, {250, 50}, path), Vec2(250, 50));
        EXPECT_TRUE(MapLimit::is_within_bounds(&tree, {-1e5, 0}, path));
    }
}

TEST_F(MapLimitLookup, RealZonesCarryALimitAndMergeTheirWallsOnceReady) {
    copy_real_zone("grotte_varth");
    Node* scene = enter_zone("grotte_varth");
    ASSERT_TRUE(scene);
    const std::vector<Vec2> outline = MapLimit::get_polygon(&tree);
    ASSERT_EQ(outline.size(), 4u);
    Vec2 centre;
    // The weight 0.25 gives the mean only for four points, which the assertion above guarantees.
    for (Vec2 p : outline) centre += p * 0.25;
    EXPECT_TRUE(MapLimit::is_within_bounds(&tree, centre));
    const Vec2 far = centre + Vec2(1e5, 0);
    EXPECT_FALSE(MapLimit::is_within_bounds(&tree, far));
    EXPECT_TRUE(MapLimit::is_within_bounds(&tree, MapLimit::clamp_position(&tree, far)));
    // The readiness hook ran at the end of the frame the scene entered in.
    EXPECT_NE(scene->find_child(game::CollisionMerge::BODY_NAME), nullptr);
}

}  // namespace
}  // namespace velmora::nav_test
