/*
 * Checks the grid path search and the straight-line walk tests against results worked out by hand
 * or by a second, simpler search. Small grids come from drawings and larger ones from a seeded
 * random fill. Routes from find_cells are compared by cost and then checked move by move, since
 * several routes can share the lowest cost. Paths from find_points are smoothed, so their legs are
 * checked with line_of_walk instead. The NavGrid tests cover that ray, its sampled variant,
 * snapping and grid building on their own. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/nav/grid_path_finder.hpp"
#include "nav_test_grids.hpp"

using namespace velmora::engine;
using velmora::engine::testing::draw_grid;
using Shape = CellGeometry::Shape;
using Status = GridPathFinder::Status;

namespace {

constexpr double D = 14.142135623730951;         // diagonal of a 10 px square cell
// Centres of cells that share a side lie half a width and half a height apart, so about 35.78 px.
const double ISO_SIDE = std::hypot(32.0, 16.0);  // side step of a 64 x 32 diamond

// Plain Dijkstra over the same moves: what any shortest route costs.
double reference_cost(const NavGrid& g, Cell s, Cell t) {
    std::vector<double> dist(g.cell_count(), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, size_t>;
    // std::greater turns the queue into a min-heap: the pair with the smallest distance comes out
    // first.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[g.index(s)] = 0;
    open.push({0, g.index(s)});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // A cell is pushed again each time its distance improves and the older entries stay
        // queued. Those come out later with a larger d and are skipped here.
        if (d > dist[i]) continue;
        const Cell c = g.cell_of_index(i);
        for (int k = 0; k < 8; ++k) {
            if (!g.can_step(c, k)) continue;
            const size_t n = g.index(c + CellGeometry::NEIGHBOURS[static_cast<size_t>(k)]);
            // Strictly less: a route of equal cost changes nothing, so the cell is not queued
            // again for it.
            if (d + g.step_cost(k) < dist[n]) {
                dist[n] = d + g.step_cost(k);
                open.push({dist[n], n});
            }
        }
    }
    return dist[g.index(t)];
}

// Consecutive cells of a route are neighbours reachable by one allowed move.
bool route_is_walkable(const NavGrid& g, const std::vector<Cell>& cells) {
    // Starts at the second cell, so an empty or one-cell route passes. Tests that care about the
    // ends compare front() and back() themselves.
    for (size_t i = 1; i < cells.size(); ++i) {
        bool ok = false;
        for (int k = 0; k < 8; ++k)
            ok = ok || (cells[i - 1] + CellGeometry::NEIGHBOURS[static_cast<size_t>(k)] == cells[i] &&
                        g.can_step(cells[i - 1], k));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Costs are sums of centre-to-centre distances in pixels. A diagonal step needs both cells beside
// it free, which is why {"S#", ".G"} costs two sides (20) and not D.
TEST(GridPathFinder, FindsShortestRoutesOnHandMadeGrids) {
    struct Case {
        const char* name;
        Shape shape;
        std::vector<std::string> rows;
        Status status;
        // "Around a wall" goes one diagonal and two sides down to (1, 3), two sides through the
        // gap to (3, 3), then one diagonal up to (4, 2): 2 * D + 40. For cases that are not Found,
        // the 0 is a filler that is never compared.
        double cost;
    };
    const Vec2 square{10, 10}, diamond{64, 32};
    // clang-format off
    const Case cases[] = {
        {"open square, corner to corner", Shape::Square, {"S....", ".....", ".....", ".....", "....G"}, Status::Found, 4 * D},
        {"no cutting past a blocked side", Shape::Square, {"S#", ".G"}, Status::Found, 20},
        {"around a wall", Shape::Square, {"S.#..", "..#..", "..#.G", "....."}, Status::Found, 2 * D + 40},
        {"long way round a U", Shape::Square, {"S#G", ".#.", "..."}, Status::Found, 60},
        {"walled in", Shape::Square, {"S.#..", "..#.G", "..#.."}, Status::Unreachable, 0},
        {"same cell", Shape::Square, {"S"}, Status::Found, 0},
        // Isometric 64 x 32: side steps cost hypot(32, 16), the (1, 1) corner 32 and the
        // (1, -1) corner 64.
        {"iso, down through bottom corners", Shape::Isometric, {"S..", "...", "..G"}, Status::Found, 64},
        {"iso, along one side", Shape::Isometric, {"S.G"}, Status::Found, 2 * ISO_SIDE},
        {"iso, right corner beats two sides", Shape::Isometric, {"..G", ".S."}, Status::Found, 64},
        {"iso, corner closed by a side cell", Shape::Isometric, {"S#", ".G"}, Status::Found, 2 * ISO_SIDE},
        {"iso, walled in", Shape::Isometric, {"S#.", "##.", "..G"}, Status::Unreachable, 0},
    };
    // clang-format on
    GridPathFinder finder;
    // One finder serves both shapes and grids of different sizes in turn, so each case also runs
    // on whatever the previous one left in its buffers.
    for (const Case& c : cases) {
        auto drawn = draw_grid(c.rows, c.shape, c.shape == Shape::Square ? square : diamond);
        auto route = finder.find_cells(drawn.grid, drawn.start, drawn.goal);
        // ASSERT and not EXPECT: with a wrong status the cell list could be empty, and front() and
        // back() below would then be undefined behaviour.
        ASSERT_EQ(route.status, c.status) << c.name;
        if (c.status != Status::Found) {
            EXPECT_TRUE(route.cells.empty()) << c.name;
            continue;
        }
        EXPECT_NEAR(route.cost, c.cost, 1e-9) << c.name;
        EXPECT_EQ(route.cells.front(), drawn.start) << c.name;
        EXPECT_EQ(route.cells.back(), drawn.goal) << c.name;
        EXPECT_TRUE(route_is_walkable(drawn.grid, route.cells)) << c.name;
    }
}

TEST(GridPathFinder, MatchesAPlainShortestPathSearchOnRandomGrids) {
    // A fixed seed gives the same grids on each run, so a round number in a failure message is
    // enough to find the grid again.
    Random random(1234);
    GridPathFinder finder;  // reused: buffers from one search must not leak into the next
    for (int round = 0; round < 60; ++round) {
        const Shape shape = round % 2 ? Shape::Isometric : Shape::Square;
        // Widths run from 6 to 18 and heights from 5 to 11. As 13 and 7 share no factor, the 60
        // rounds give 60 different sizes.
        const int w = 6 + round % 13, h = 5 + round % 7;
        // The first cell is (-3, 2) and the layer is shifted, so code that mixes up cell
        // coordinates with array positions, or cell space with world space, shows up here.
        NavGrid g(CellGeometry(shape, shape == Shape::Square ? Vec2{16, 16} : Vec2{64, 32}), {-3, 2}, w, h,
                  Transform::from_parts({100, -40}, 0, {1, 1}));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.set_walkable({x - 3, y + 2}, !random.chance(0.3));
        // Opposite corners of the grid. With w = 6 the columns run from -3 to 2, and w - 4 = 2 is
        // the last one.
        const Cell s{-3, 2}, t{w - 4, h + 1};
        // The random fill may have blocked either end. Left so, the finder would answer
        // StartBlocked or GoalBlocked, which the comparison below does not expect.
        g.set_walkable(s, true);
        g.set_walkable(t, true);
        const double expected = reference_cost(g, s, t);
        auto route = finder.find_cells(g, s, t);
        if (std::isinf(expected)) {
            EXPECT_EQ(route.status, Status::Unreachable) << "round " << round;
        } else {
            ASSERT_EQ(route.status, Status::Found) << "round " << round;
            // Only cost and walkability are compared, not the cells, because the two searches may
            // choose different routes of equal cost.
            EXPECT_NEAR(route.cost, expected, 1e-6) << "round " << round;
            EXPECT_TRUE(route_is_walkable(g, route.cells)) << "round " << round;
        }
    }
}

// The game's searches: never longer than their weight allows, a few % longer than the
// shortest routes in all, and still never past a blocked corner.
TEST(GridPathFinder, WeightedSearchesStayCloseToTheShortestRoute) {
    Random random(4321);
    GridPathFinder finder;
    for (const Shape shape : {Shape::Square, Shape::Isometric}) {
        // The two sums measure the extra length over all rounds, while worst keeps the largest
        // single ratio. It starts at 1 because no route can be shorter than the shortest.
        double found_cost = 0.0, shortest_cost = 0.0, worst = 1.0;
        for (int round = 0; round < 40; ++round) {
            const int w = 40 + round % 25, h = 30 + round % 17;
            NavGrid g(CellGeometry(shape, shape == Shape::Square ? Vec2{24, 24} : Vec2{64, 32}), {0, 0}, w, h);
            // Odd rounds block about a fifth of the cells and even rounds about three in ten,
            // giving both open and cluttered maps.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) g.set_walkable({x, y}, !random.chance(round % 2 ? 0.2 : 0.3));
            // Braces evaluate their values from left to right, so x is drawn before y with any
            // compiler and the seeded sequence stays the same. The cell drawn may be blocked, and
            // both draws may give the same cell.
            auto any_cell = [&] {
                return Cell{static_cast<int>(random.range_int(0, w - 1)), static_cast<int>(random.range_int(0, h - 1))};
            };
            const Cell s = any_cell(), t = any_cell();
            g.set_walkable(s, true);
            g.set_walkable(t, true);
            const double expected = reference_cost(g, s, t);
            auto route = finder.find_cells(g, s, t, nullptr, GridPathFinder::fast_estimate_weight(g));
            if (std::isinf(expected)) {
                EXPECT_EQ(route.status, Status::Unreachable) << "round " << round;
                // Unreachable rounds add to neither sum, so the averages below cover found routes
                // only.
                continue;
            }
            ASSERT_EQ(route.status, Status::Found) << "round " << round;
            EXPECT_EQ(route.cells.front(), s);
            EXPECT_EQ(route.cells.back(), t);
            EXPECT_TRUE(route_is_walkable(g, route.cells)) << "round " << round;
            // Measures the route again from its cell centres. This shows that the reported cost is
            // the real length, without the weight that steers the search.
            double walked = 0.0;
            for (size_t i = 1; i < route.cells.size(); ++i)
                walked += g.cell_centre(route.cells[i - 1]).distance_to(g.cell_centre(route.cells[i]));
            EXPECT_NEAR(route.cost, walked, 1e-6) << "round " << round;
            found_cost += route.cost;
            shortest_cost += expected;
            // Start and goal can be the same cell, where the ratio would be 0 / 0.
            if (expected > 0) worst = std::max(worst, route.cost / expected);
        }
        const char* name = shape == Shape::Square ? "square" : "isometric";
        const double weight =
            shape == Shape::Square ? GridPathFinder::FAST_WEIGHT_SQUARE : GridPathFinder::FAST_WEIGHT_ISOMETRIC;
        // Two separate limits: no single route may exceed the weight, and all routes of one shape
        // together may exceed the shortest total by 5 % at most.
        EXPECT_LE(worst, weight + 1e-9) << name;
        EXPECT_LE(found_cost, shortest_cost * 1.05) << name;  // a few % longer in all
    }
}

TEST(GridPathFinder, RefusesBlockedEndsAndStopsWhenCancelled) {
    auto drawn = draw_grid({"S.#", "...", "..G"}, Shape::Square, {10, 10});
    GridPathFinder finder;
    EXPECT_EQ(finder.find_cells(drawn.grid, {2, 0}, drawn.goal).status, Status::StartBlocked);
    EXPECT_EQ(finder.find_cells(drawn.grid, drawn.start, {2, 0}).status, Status::GoalBlocked);
    // A goal outside the grid gets the same answer as one on a blocked cell. An empty grid is told
    // apart as Refused, even though start and goal are equal there.
    EXPECT_EQ(finder.find_cells(drawn.grid, drawn.start, {50, 50}).status, Status::GoalBlocked);
    EXPECT_EQ(finder.find_cells(NavGrid(), {0, 0}, {0, 0}).status, Status::Refused);

    NavGrid big(CellGeometry(Shape::Square, {8, 8}), {0, 0}, 200, 200);
    // Column 150 is blocked from top to bottom, so the goal cannot be reached. Without the flag
    // the search would have 150 * 200 = 30000 cells to go through before giving up.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) big.set_walkable({x, y}, x != 150);
    std::atomic<bool> cancel{true};
    auto route = finder.find_cells(big, {0, 0}, {199, 199}, &cancel);
    EXPECT_EQ(route.status, Status::Cancelled);
    // The flag is already set before the call, yet some expansions are allowed: the search need
    // not look at it for each cell, only at least once in 1024.
    EXPECT_LE(route.expanded, 1024);
}

TEST(GridPathFinder, PointPathsAreSmoothedAndNeverStartWithTheStart) {
    // 20 px cells; a wall across x = 3 with a gap at the bottom row.
    auto drawn = draw_grid({"...#...", "...#...", "...#...", "......."}, Shape::Square, {20, 20});
    const NavGrid& g = drawn.grid;
    GridPathFinder finder;
    const GridPathFinder::Options options;

    // Two points in one free cell: just the goal.
    auto same = finder.find_points(g, {5, 5}, {12, 14}, options);
    ASSERT_EQ(same.status, Status::Found);
    EXPECT_EQ(same.points, (std::vector<Vec2>{{12, 14}}));

    // Open line: straight to the goal.
    auto open = finder.find_points(g, {10, 10}, {50, 70}, options);
    EXPECT_EQ(open.points, (std::vector<Vec2>{{50, 70}}));

    // Around the wall: every leg is walkable, and it ends on the goal point.
    const Vec2 a{10, 10}, b{130, 10};
    // These points lie in cells (0, 0) and (6, 0), with the wall's only gap at (3, 3) between
    // them.
    auto around = finder.find_points(g, a, b, options);
    ASSERT_EQ(around.status, Status::Found);
    ASSERT_GE(around.points.size(), 2u);
    EXPECT_NE(around.points.front(), a);
    EXPECT_EQ(around.points.back(), b);
    // The path leaves out its start, so the first leg has to be measured from a.
    Vec2 from = a;
    for (Vec2 p : around.points) {
        EXPECT_TRUE(g.line_of_walk(from, p)) << p.x << "," << p.y;
        from = p;
    }
    // Cell by cell this route takes at least 3 moves down to (2, 3), 2 through the gap and 3 back
    // up, so 8 points without smoothing.
    EXPECT_LT(around.points.size(), 6u);  // smoothing dropped most cell centres

    // A goal in the wall: snapped to a free cell when asked, refused otherwise.
    EXPECT_EQ(finder.find_points(g, a, {70, 10}, options).status, Status::GoalBlocked);
    GridPathFinder::Options snapping;
    // The goal lies in cell (3, 0). The ring scan begins with dx = -1: (2, -1) is outside the
    // grid, then (2, 0) is free and is taken.
    snapping.snap = NavGrid::Snap::FirstInRings;
    auto snapped = finder.find_points(g, a, {70, 10}, snapping);
    ASSERT_EQ(snapped.status, Status::Found);
    EXPECT_EQ(g.cell_at(snapped.points.back()), (Cell{2, 0}));  // the goal cell's centre ends it

    // Not finite: refused before any search.
    EXPECT_EQ(finder.find_points(g, {NAN, 0}, b, options).status, Status::Refused);
    // Huge but finite coordinates are not refused like NaN. They simply fall outside the grid, so
    // the goal counts as blocked.
    EXPECT_EQ(finder.find_points(g, a, {1e300, -1e300}, options).status, Status::GoalBlocked);
}

TEST(NavGrid, LineOfWalkFollowsTheGridRay) {
    auto drawn = draw_grid({".....", ".#...", ".....", "..#..", "....."}, Shape::Square, {10, 10});
    const NavGrid& g = drawn.grid;
    struct Case {
        const char* name;
        Vec2 a, b;
        bool clear;
    };
    // The start cell counts here, so a line that leaves a wall cell is not clear. The corner case
    // ends at (20, 20), a point shared with the blocked cell (1, 1), and touching it is enough to
    // fail. The grazing diagonal crosses (30, 10), where all four cells are free.
    const Case cases[] = {
        {"along the top row", {5, 5}, {45, 5}, true},
        {"through a wall cell", {5, 15}, {45, 15}, false},
        {"same point", {5, 5}, {5, 5}, true},
        {"from a wall cell", {15, 15}, {45, 45}, false},
        {"diagonal grazing past", {25, 5}, {45, 25}, true},
        {"exactly through a corner next to a wall", {0, 40}, {20, 20}, false},
        {"end outside the grid", {5, 5}, {500, 5}, false},
        {"not finite", {5, 5}, {NAN, 5}, false},
        {"huge", {5, 5}, {1e300, 1e300}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(g.line_of_walk(c.a, c.b), c.clear) << c.name;
    // A corridor: the top row is clear along its middle, not 6 px to either side.
    EXPECT_TRUE(g.line_of_walk({5, 5}, {45, 5}, 4));
    // Row 0 spans y = 0 to 10. A clearance of 4 around y = 5 stays within 1 to 9, while 6 reaches
    // from -1 to 11, out of the grid and into the row of the blocked cell. The "or" requires both
    // lines to fail.
    EXPECT_FALSE(g.line_of_walk({5, 15}, {45, 15}, 0.0) || g.line_of_walk({5, 5}, {45, 5}, 6));
}

TEST(NavGrid, IsometricCellsAndLines) {
    // 64 x 32 diamonds, placed 100 px right by the layer's transform.
    NavGrid g(CellGeometry(Shape::Isometric, {64, 32}), {0, 0}, 4, 4, Transform::from_parts({100, 0}, 0, {1, 1}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) g.set_walkable({x, y}, !(x == 1 && y == 1));
    // The top corner of cell (0, 0) sits on the layer's origin, so its centre is half a height
    // below. One step in x moves the centre by (32, 16) and one in y by (-32, 16), which puts cell
    // (2, 3) at (68, 96).
    EXPECT_TRUE(g.cell_centre({0, 0}).is_near({100, 16}));
    EXPECT_EQ(g.cell_at({100, 16}), (Cell{0, 0}));
    EXPECT_EQ(g.cell_at(g.cell_centre({2, 3})), (Cell{2, 3}));
    EXPECT_TRUE(g.line_of_walk(g.cell_centre({0, 0}), g.cell_centre({3, 0})));
    EXPECT_FALSE(g.line_of_walk(g.cell_centre({0, 0}), g.cell_centre({2, 2})));  // straight down through (1, 1)
    EXPECT_TRUE(g.line_of_walk(g.cell_centre({0, 2}), g.cell_centre({0, 3})));
}

TEST(NavGrid, SnapRulesAndRefusedSizes) {
    auto drawn = draw_grid({"#####", "#####", "##.##", "####.", "....."}, Shape::Square, {10, 10});
    const NavGrid& g = drawn.grid;
    // From (2, 3): ring 1 is scanned dx -1..1, and dy -1..1 for each: (1, 4) comes before (2, 2).
    EXPECT_EQ(g.snap({25, 35}, NavGrid::Snap::FirstInRings, 3), (Cell{1, 4}));
    // The centres of (2, 2) and (2, 4) are both 10 px away, while (1, 4), the ring rule's choice,
    // is about 14 px away.
    EXPECT_EQ(g.snap({25, 35}, NavGrid::Snap::NearestCentre, 3), (Cell{2, 2}));  // first of the nearest in dy, dx order
    // Within one cell of (0, 0) everything is blocked, so there is nothing to snap to. The next
    // line shows that None does not search at all, whatever the radius.
    EXPECT_EQ(g.snap({5, 5}, NavGrid::Snap::FirstInRings, 1), std::nullopt);
    EXPECT_EQ(g.snap({5, 5}, NavGrid::Snap::None, 3), std::nullopt);
    EXPECT_EQ(g.snap({NAN, 5}, NavGrid::Snap::NearestCentre, 3), std::nullopt);

    // The capture must exist before the grid is built, because the constructor itself refuses the
    // size and logs it.
    LogCapture log;
    NavGrid huge(CellGeometry(Shape::Square, {1, 1}), {0, 0}, 1 << 20, 1 << 20);
    EXPECT_TRUE(huge.is_empty());
    EXPECT_TRUE(log.contains("Grille de navigation refusée"));
    EXPECT_TRUE(NavGrid(CellGeometry(Shape::Square, {1, 1}), {0, 0}, -4, 4).is_empty());
    // The size is fine here, but cells counted from CELL_LIMIT would run past the limit.
    EXPECT_TRUE(NavGrid(CellGeometry(Shape::Square, {1, 1}), {CellGeometry::CELL_LIMIT, 0}, 4, 4).is_empty());
    NavGrid bad_transform(CellGeometry(Shape::Square, {10, 10}), {0, 0}, 2, 2, Transform({NAN, 0}, {0, 1}, {0, 0}));
    EXPECT_TRUE(bad_transform.cell_centre({0, 0}).is_finite());
}

TEST(NavGrid, BuiltFromAPaintedMask) {
    // A wall layer's mask: painted = blocked.
    const std::vector<uint8_t> mask{0, 1, 0, 0, 1, 0};
    auto walls = NavGrid::from_mask(CellGeometry(Shape::Square, {10, 10}), {5, 5}, 3, 2, mask, false);
    EXPECT_TRUE(walls.is_walkable({5, 5}));
    EXPECT_FALSE(walls.is_walkable({6, 6}));
    EXPECT_EQ(walls.walkable_count(), 4);
    auto ground = NavGrid::from_mask(CellGeometry(Shape::Square, {10, 10}), {5, 5}, 3, 2, mask, true);
    EXPECT_EQ(ground.walkable_count(), 2);
    // The painted column separates x = 5 from x = 7 over the full height, which leaves no way
    // around.
    EXPECT_EQ(GridPathFinder().find_cells(walls, {5, 5}, {7, 6}).status, Status::Unreachable);
    LogCapture log;
    // The mask holds 6 values where 4 x 4 cells need 16, so the grid is refused and stays empty.
    EXPECT_TRUE(NavGrid::from_mask(CellGeometry(), {0, 0}, 4, 4, mask, true).is_empty());
    EXPECT_TRUE(log.contains("masque"));
}

TEST(NavGrid, SampledLinesOfWalk) {
    auto drawn = draw_grid({"....", ".#..", "....", "...."}, Shape::Square, {24, 24});
    const NavGrid& g = drawn.grid;
    struct Case {
        const char* name;
        Vec2 a, b;
        // step is the distance between tested points and clearance the half width of the corridor.
        // At y = 60 a clearance of 13 reaches up to y = 47, inside the blocked cell that ends at
        // 48.
        double step, clearance;
        bool clear;
    };
    const Case cases[] = {
        {"same point, walkable", {12, 12}, {12, 12}, 12, 0, true},
        {"same point, blocked", {36, 36}, {36, 36}, 12, 0, false},
        {"start itself is not tested", {36, 44}, {36, 80}, 12, 0, true},
        {"through the blocked cell", {12, 36}, {84, 36}, 12, 0, false},
        // Samples every 12 px step over the tip of the blocked cell that the grid ray meets.
        {"grazing a corner between samples", {12, 37}, {37, 12}, 12, 0, true},
        {"the same with a corridor", {12, 84}, {84, 84}, 4, 9, true},
        {"corridor touching the blocked cell", {12, 60}, {84, 60}, 4, 13, false},
        {"far-off goal", {12, 12}, {1e300, 1e300}, 4, 0, false},
        {"no step", {12, 12}, {84, 12}, 0, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(g.sampled_line_of_walk(c.a, c.b, c.step, c.clearance), c.clear) << c.name;
    // The segment is inside cell (1, 1) only from x = 24 to 25, about 1.4 px of its length. The 12
    // px samples fall on either side of that, near x = 20.5 and x = 29.
    EXPECT_FALSE(g.line_of_walk({12, 37}, {37, 12}));  // the grid ray does meet that tip
}
