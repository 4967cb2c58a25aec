// Collision merging: the merged body covers exactly the painted cells with far fewer
// shapes, the blocked-cell answers survive the merge, ineligible tile sets and empty
// layers are left alone, and a sparse layer never costs the rectangle around its cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/scene/tile_layer.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/map_limit.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::CollisionMerge;
using namespace velmora::zone_build_test;

constexpr double STEP = 1.0 / 60.0;

// Walks the edges and takes the side of the point from the sign of each cross product. The point
// is inside only if the sign is the same for each edge, so the corners may run in either
// direction, but the outline has to be convex.
bool inside_convex(const std::vector<Vec2>& quad, Vec2 p) {
    int sign = 0;
    for (size_t i = 0; i < quad.size(); ++i) {
        const Vec2 a = quad[i], b = quad[(i + 1) % quad.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (std::abs(cross) < 1e-9) return false;  // on an edge: never a cell centre
        const int s = cross > 0 ? 1 : -1;
        // The sign is 0 only before the first edge has been looked at, so that edge sets the side
        // the others must match.
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// How many of the computed quadrilaterals hold the point.
int quads_holding(const CollisionMerge::Result& r, Vec2 p) {
    int n = 0;
    // The shapes are one flat list with four points to a quad, so the index moves by 4 and a
    // leftover of fewer than four points is not read. A count above 1 means that quads overlap.
    for (size_t i = 0; i + 4 <= r.shapes.size(); i += 4)
        if (inside_convex({r.shapes.begin() + i, r.shapes.begin() + i + 4}, p)) ++n;
    return n;
}

std::set<Cell> cells_of(const TileLayer& layer) {
    // Put into a set so that comparisons do not depend on the order in which the layer hands out
    // its cells.
    auto cells = layer.used_cells();
    return {cells.begin(), cells.end()};
}

// Every cell of the used rectangle and a ring around it.
std::vector<Cell> around(TileLayer::CellRect r, int ring = 2) {
    std::vector<Cell> out;
    // The ring adds open cells on each side, which would show a wall that spills over the painted
    // area. A used rectangle of 3 by 2 with a ring of 2 gives 7 by 6, so 42 cells.
    for (int y = r.position.y - ring; y < r.position.y + r.size.y + ring; ++y)
        for (int x = r.position.x - ring; x < r.position.x + r.size.x + ring; ++x) out.emplace_back(x, y);
    return out;
}

// The clock is declared before the tree because the tree is built from it, and the world after the
// tree because it is added to the root. The tree owns the world; the pointer here only borrows it.
struct MergeTree : ::testing::Test {
    ManualClock clock;
    NodeTree tree{clock};
    PhysicsWorld* world = tree.root()->add_child(std::make_unique<PhysicsWorld>());

    // A zone root holding a "Collision" layer painted with `cells`.
    TileLayer* zone_with(std::shared_ptr<const TileCatalog> catalog, const std::vector<Cell>& cells) {
        Node* zone = tree.root()->add_child(std::make_unique<WorldNode>("Zone"));
        auto layer = std::make_unique<TileLayer>("Collision");
        layer->set_catalog(std::move(catalog));
        for (Cell c : cells) EXPECT_TRUE(layer->set_cell(c, 1));
        TileLayer* added = zone->add_child(std::move(layer));
        world->watch_tile_layer(*added);  // as the zone's host does for its painted walls
        return added;
    }
    // Cells of the rectangle whose centre a solid of the layer's zone covers.
    std::set<Cell> solid_cells(TileLayer& layer, const std::vector<Cell>& probe) {
        world->step(STEP);
        PhysicsSpace& space = world->space_for(layer);
        std::set<Cell> out;
        // A cell counts as solid when any shape at all covers its centre. Tile walls and the
        // merged body are not told apart, which lets the same probe be compared before and after a
        // merge.
        for (Cell c : probe)
            if (!space.intersect_point(layer.cell_centre_global(c)).empty()) out.insert(c);
        return out;
    }
    static StaticBody* body_of(const TileLayer& layer) {
        // The body is looked up by name beside the layer, under the same parent, so the layer must
        // have one. The result is null when the merge made no body.
        return dynamic_cast<StaticBody*>(layer.get_parent()->find_child(CollisionMerge::BODY_NAME));
    }
};

TEST(CollisionMergeCompute, GreedyRowsThenFullRowsDown) {
    const CellGeometry iso(CellGeometry::Shape::Isometric, {64, 32});
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        std::vector<std::array<Vec2, 4>> quads;  // expected corners: top, right, bottom, left
    };
    // A merged rectangle takes each corner from a different cell: top from the lowest x and y,
    // right from the highest x in the first row, bottom from the highest x and y, left from the
    // lowest x in the last row. For the 3 by 3 block these are (0,0), (2,0), (2,2) and (0,2).
    auto corner = [&](Cell c, int i) { return iso.cell_corners(c)[static_cast<size_t>(i)]; };
    const std::vector<Case> cases = {
        {"three cells: a run of two, then one below",
         {{0, 0}, {1, 0}, {0, 1}},
         {{corner({0, 0}, 0), corner({1, 0}, 1), corner({1, 0}, 2), corner({0, 0}, 3)},
          {corner({0, 1}, 0), corner({0, 1}, 1), corner({0, 1}, 2), corner({0, 1}, 3)}}},
        {"a full 3 by 3 block is one quad on its outer corners",
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
         {{corner({0, 0}, 0), corner({2, 0}, 1), corner({2, 2}, 2), corner({0, 2}, 3)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileLayer layer;
        layer.set_catalog(diamond_catalog());
        for (Cell cell : c.cells) layer.set_cell(cell, 1);
        const auto result = CollisionMerge::compute(layer);
        // Stops the test on a wrong count, since the loop below indexes four points for each
        // expected quad. In the first case row 0 gives a run of two, and row 1 holds only one of
        // those two columns, so the run cannot grow down and (0,1) becomes a second quad.
        ASSERT_EQ(result.quad_count(), c.quads.size());
        for (size_t q = 0; q < c.quads.size(); ++q)
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(result.shapes[q * 4 + i].x, c.quads[q][i].x, 1e-9) << q << "/" << i;
                EXPECT_NEAR(result.shapes[q * 4 + i].y, c.quads[q][i].y, 1e-9) << q << "/" << i;
            }
        EXPECT_EQ(result.rect, layer.used_rect());
        EXPECT_EQ(result.bits, layer.painted_mask(layer.used_rect()));
    }
    TileLayer empty;
    empty.set_catalog(diamond_catalog());
    // With no cells painted there is nothing to cover, and the result must say so itself rather
    // than hold a quad of no size.
    EXPECT_TRUE(CollisionMerge::compute(empty).empty());
}

// Random layers of several densities and tile sizes: each cell centre lies in exactly one
// quad when painted and in none otherwise, and the merge keeps every blocked answer.
TEST_F(MergeTree, RandomLayersMergeToTheSameBlockedCells) {
    struct Case {
        unsigned seed;
        double density;
        Vec2 tile;
        Cell origin;
    };
    for (const Case& c :
         {Case{1, 0.15, {64, 32}, {0, 0}}, Case{2, 0.5, {64, 32}, {-7, 3}}, Case{3, 0.85, {64, 32}, {40, -12}},
          Case{4, 0.6, {96, 48}, {5, 5}}, Case{5, 0.95, {32, 16}, {-100, -100}}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::mt19937 random(c.seed);
        // The engine's numbers are fixed by the seed, but the standard leaves the distribution's
        // method to the library, so one seed may paint different cells on another toolchain. The
        // checks below compare with the cells really painted and not with a stored picture.
        std::bernoulli_distribution painted(c.density);
        std::vector<Cell> cells;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (painted(random)) cells.push_back(c.origin + Cell(x, y));
        TileLayer* layer = zone_with(diamond_catalog(c.tile), cells);
        layer->set_position({13, -7});  // the body must take the layer's placement
        const std::set<Cell> painted_cells(cells.begin(), cells.end());
        // Taken while the layer still has its cells: the merge empties it, and the same probe is
        // needed again afterwards.
        const auto probe = around(layer->used_rect());

        const auto result = CollisionMerge::compute(*layer);
        // The computed shapes are in the layer's own space, so the local cell centre is used
        // although the layer has been moved. Zero quads on a painted cell would be a hole, and two
        // would be an overlap.
        for (Cell cell : probe)
            ASSERT_EQ(quads_holding(result, layer->cell_centre(cell)), painted_cells.count(cell) ? 1 : 0)
                << cell.x << "," << cell.y;
        EXPECT_LT(result.quad_count(), cells.size());

        std::vector<bool> before;
        // Recorded now because the merge clears the tiles. Afterwards the same answers can no
        // longer be read from painted cells and must come from what the merge stored.
        for (Cell cell : probe) before.push_back(CollisionMerge::is_blocked(layer, cell));
        EXPECT_EQ(solid_cells(*layer, probe), painted_cells) << "tile walls before the merge";

        CollisionMerge::merge(layer);
        StaticBody* body = body_of(*layer);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(static_cast<size_t>(body->own_shape_count()), result.quad_count());
        EXPECT_EQ(body->collision_layer(), 2u);
        EXPECT_EQ(body->collision_mask(), 0u);
        EXPECT_EQ(layer->cell_count(), 0u);
        EXPECT_FALSE(layer->is_enabled());
        for (size_t i = 0; i < probe.size(); ++i) EXPECT_EQ(CollisionMerge::is_blocked(layer, probe[i]), before[i]);
        EXPECT_EQ(solid_cells(*layer, probe), painted_cells) << "merged body";
        // The zone is queued for removal and a frame is run before the next case, which adds
        // another zone with a layer of the same name to the same tree.
        layer->get_parent()->delete_later();
        tree.process_frame(STEP);
    }
}

// Every real zone map: the isometric ones merge into a body that blocks the same cells as
// their painted walls did, with a small fraction of the shapes; square ones are left as
// they are.
TEST_F(MergeTree, RealZonesMergeToTheSameBlockedCells) {
    ZoneMaps maps;
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMORA_DATA_DIR) / "Scenes/zone"))
        if (entry.path().extension() == ".tmj") names.push_back(entry.path().stem().string());
    // A directory is listed in no particular order, so the names are sorted to build the maps in
    // the same order on each run.
    std::sort(names.begin(), names.end());
    // Without a minimum, an empty or wrong folder would let the loop below pass without checking a
    // single map.
    ASSERT_GE(names.size(), 5u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto built = maps.build(name);
        ASSERT_TRUE(built);
        Node* zone = tree.root()->add_child(std::move(built));
        auto* layer = dynamic_cast<TileLayer*>(zone->find_child("Collision"));
        ASSERT_NE(layer, nullptr);
        world->watch_tile_layer(*layer);
        const std::set<Cell> painted = cells_of(*layer);
        const auto probe = around(layer->used_rect(), 1);
        const std::set<Cell> walls_before = solid_cells(*layer, probe);
        EXPECT_EQ(walls_before, painted);
        const bool square = layer->geometry().shape() == CellGeometry::Shape::Square;

        CollisionMerge::merge(layer);
        StaticBody* body = body_of(*layer);
        if (square) {
            EXPECT_EQ(body, nullptr);
            EXPECT_TRUE(layer->is_enabled());
            EXPECT_EQ(cells_of(*layer), painted);
        } else {
            ASSERT_NE(body, nullptr);
            // The body must have fewer than a third as many shapes as there were painted cells:
            // with 300 cells, 99 shapes pass and 100 do not.
            EXPECT_LT(body->own_shape_count() * 3, static_cast<int>(painted.size())) << painted.size() << " cells";
            EXPECT_EQ(layer->cell_count(), 0u);
        }
        // Holds for both kinds of map. On a square one the untouched tiles still give the walls;
        // on an isometric one the tiles are gone and the body alone has to cover the same cells.
        EXPECT_EQ(solid_cells(*layer, probe), painted);
        for (Cell cell : probe) ASSERT_EQ(CollisionMerge::is_blocked(layer, cell), painted.count(cell) == 1);
        zone->delete_later();
        tree.process_frame(STEP);
    }
}

// A far-away layer (the editor's infinite maps start thousands of cells from the origin)
// keeps a bitmap of its own cells only.
TEST(CollisionMergeBitmap, CoversTheUsedCellsOnly) {
    ZoneMaps maps;
    auto zone = maps.build("olvaris");
    ASSERT_TRUE(zone);
    auto* layer = dynamic_cast<TileLayer*>(zone->find_child("Collision"));
    ASSERT_NE(layer, nullptr);
    const auto rect = layer->used_rect();
    ASSERT_GT(rect.position.x, 1000) << "the map is expected to lie far from the origin";
    // The zone was never added to a tree. The merge needs the layer to have a parent, but not to
    // be in a running scene.
    CollisionMerge::merge(layer);
    const Variant bits = layer->get_meta(CollisionMerge::META_BITS);
    ASSERT_TRUE(bits.is_binary());
    // The bitmap takes one byte for each cell of the used rectangle, so a rectangle of 40 by 30
    // would take 1200 bytes however far it lies from the origin.
    EXPECT_EQ(bits.get_binary().size(), static_cast<size_t>(rect.size.x) * static_cast<size_t>(rect.size.y));
    EXPECT_LE(bits.get_binary().size(), 64u * 64u);
    EXPECT_EQ(layer->get_meta(CollisionMerge::META_RECT),
              Variant::array({rect.position.x, rect.position.y, rect.size.x, rect.size.y}));
}

TEST_F(MergeTree, SparseFarApartCellsKeepTheirTilesInsteadOfABitmap) {
    // A bitmap of this rectangle would take 30 GB.
    const std::vector<Cell> cells = {{0, 0}, {1, 0}, {200'000, 150'000}};
    TileLayer* layer = zone_with(diamond_catalog(), cells);
    const auto result = CollisionMerge::compute(*layer);
    // An empty bitmap next to valid quads is how the result reports a rectangle too large to
    // store. The shapes are still computed: one quad for the two neighbours and one for the
    // distant cell.
    EXPECT_TRUE(result.bits.empty());
    EXPECT_EQ(result.quad_count(), 2u);

    CollisionMerge::merge(layer);
    ASSERT_NE(body_of(*layer), nullptr);
    EXPECT_FALSE(layer->has_meta(CollisionMerge::META_BITS));
    EXPECT_FALSE(layer->is_enabled());
    // With no bitmap stored, the answers have to come from the tiles, even though the layer is
    // disabled and no longer gives walls.
    for (Cell c : cells) EXPECT_TRUE(CollisionMerge::is_blocked(layer, c));
    // Open cells next to the painted ones, and the middle of the huge rectangle, must not be
    // reported as blocked just because they lie within its bounds.
    for (Cell c : {Cell(2, 0), Cell(0, 1), Cell(199'999, 150'000), Cell(100'000, 75'000)})
        EXPECT_FALSE(CollisionMerge::is_blocked(layer, c));
    // The probe is written out by hand because around() would list each cell of the rectangle,
    // some 30 billion of them.
    EXPECT_EQ(solid_cells(*layer, {{0, 0}, {1, 0}, {200'000, 150'000}, {2, 0}, {200'001, 150'000}}),
              std::set<Cell>(cells.begin(), cells.end()));
}

TileCatalog::Tile tile_with_id(int id) {
    TileCatalog::Tile tile;
    tile.id = id;
    return tile;
}

// The diamond catalog with its one source changed by `change`.
std::shared_ptr<TileCatalog> reshaped(const std::function<void(TileCatalog::Source&)>& change) {
    auto base = diamond_catalog();
    auto c = std::make_shared<TileCatalog>(base->geometry());
    c->add_physics_layer(base->physics_layers().front());
    // This is a copy, so the change leaves the base catalog as it was. It is applied before the
    // source is added, and geometry and physics layer are carried over, so a case differs from the
    // diamond catalog only in what it changes.
    TileCatalog::Source s = base->sources().front();
    change(s);
    c->add_source(s);
    return c;
}

// Each case alters one property of an accepted tile set. A corner moved by 0.5 px is still
// accepted and one moved by 0.6 px is not, which pins the tolerance from both sides.
TEST_F(MergeTree, IneligibleTileSetsAndEmptyLayersAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TileCatalog>()> make;
        bool merged;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"full diamond", [] { return diamond_catalog(); }, true},
        {"corner off by 0.5 px", [] { return diamond_catalog({64, 32}, {0.5, 0}); }, true},
        {"corner off by 0.6 px", [] { return diamond_catalog({64, 32}, {0.6, 0}); }, false},
        {"two tiles", [] { return reshaped([](TileCatalog::Source& s) { s.tiles.push_back(tile_with_id(2)); }); }, false},
        {"two sources",
         [] {
             auto c = diamond_catalog();
             TileCatalog::Source extra;
             // The cells are painted with tile 1 only, so this second source is never used by the
             // layer. It still rules out the merge, because the check looks at the catalog and not
             // at the tiles in use.
             extra.first_id = 50;
             extra.tiles.push_back(tile_with_id(50));
             c->add_source(extra);
             return c;
         },
         false},
        {"image collection",
         [] { return reshaped([](TileCatalog::Source& s) { s.kind = TileCatalog::SourceKind::Images; }); }, false},
        {"two polygons", [] { return reshaped([](TileCatalog::Source& s) {
             // The second polygon is a copy of the first, so the covered area does not change. The
             // number of polygons is enough to refuse the tile set.
             s.tiles[0].collision[0].push_back(s.tiles[0].collision[0][0]); }); }, false},
        {"two physics layers",
         [] {
             auto c = diamond_catalog();
             c->add_physics_layer({});
             return c;
         },
         false},
        {"square cells",
         [] {
             auto c = diamond_catalog();
             // Only the cell geometry changes here; the tile keeps its diamond polygon, which no
             // longer fills a square cell.
             c->set_geometry(CellGeometry(CellGeometry::Shape::Square, {64, 32}));
             return c;
         },
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileLayer* layer = zone_with(c.make(), {{0, 0}, {1, 0}, {3, 3}});
        EXPECT_EQ(CollisionMerge::is_full_diamond_tileset(layer->catalog().get()), c.merged);
        CollisionMerge::merge(layer);
        EXPECT_EQ(body_of(*layer) != nullptr, c.merged);
        // A refused layer has to stay enabled with its three cells, since its tiles are then its
        // only walls.
        EXPECT_EQ(layer->is_enabled(), !c.merged);
        EXPECT_EQ(layer->cell_count(), c.merged ? 0u : 3u);
        layer->get_parent()->delete_later();
        tree.process_frame(STEP);
    }

    TileLayer* empty = zone_with(diamond_catalog(), {});
    CollisionMerge::merge(empty);
    EXPECT_EQ(body_of(*empty), nullptr);
    EXPECT_TRUE(empty->is_enabled());

    CollisionMerge::merge(nullptr);
    // A layer without a parent has nowhere to put a body beside it. It must stay enabled, or its
    // wall would vanish with nothing in its place.
    TileLayer orphan;
    orphan.set_catalog(diamond_catalog());
    orphan.set_cell({0, 0}, 1);
    CollisionMerge::merge(&orphan);
    EXPECT_TRUE(orphan.is_enabled());
}

// The zone limit enters first; the walls painted after it are merged once the whole
// scene is in, at the end of that frame.
TEST_F(MergeTree, AZoneIsMergedAtTheEndOfTheFrameItEnters) {
    auto zone = std::make_unique<WorldNode>("Zone");
    // The tests above call the merge by hand on zones without a limit. Here nothing calls it: a
    // zone holding this node has to get merged by entering the tree.
    zone->add_child(std::make_unique<velmora::game::MapLimit>("Map_Limit"));
    auto walls = std::make_unique<TileLayer>("Collision");
    walls->set_catalog(diamond_catalog());
    for (Cell c : {Cell(0, 0), Cell(1, 0), Cell(0, 1)}) walls->set_cell(c, 1);
    TileLayer* layer = zone->add_child(std::move(walls));
    tree.root()->add_child(std::move(zone));
    EXPECT_EQ(body_of(*layer), nullptr);
    tree.process_frame(STEP);
    ASSERT_NE(body_of(*layer), nullptr);
    // The same three cells as in the first computed case: a run of two and a single cell below it.
    EXPECT_EQ(body_of(*layer)->own_shape_count(), 2);
    EXPECT_FALSE(layer->is_enabled());
}

TEST_F(MergeTree, ASecondMergeOfTheSameZoneDoesNothing) {
    TileLayer* layer = zone_with(diamond_catalog(), {{0, 0}, {1, 0}});
    Node* zone = layer->get_parent();
    CollisionMerge::merge(layer);
    const int children = zone->child_count();
    // Enabling and painting the layer again makes it look ready to merge, so the second call
    // cannot stop merely because the layer is empty or disabled. The new cell must survive, as
    // clearing it without adding a shape would lose a wall.
    layer->set_enabled(true);
    layer->set_cell({5, 5}, 1);
    CollisionMerge::merge(layer);
    EXPECT_EQ(zone->child_count(), children);
    EXPECT_EQ(layer->cell_count(), 1u);
}

TEST_F(MergeTree, PreparedShapesAreUsedAndTheTilesKept) {
    TileLayer* layer = zone_with(diamond_catalog(), {{0, 0}, {1, 0}});
    Variant shapes = Variant::array();
    for (Vec2 p : {Vec2(0, 0), Vec2(32, 16), Vec2(0, 32), Vec2(-32, 16), Vec2(100, 0), Vec2(132, 16), Vec2(100, 32),
                   Vec2(68, 16), Vec2(500, 500)})
        shapes.push_back(vec2_to_variant(p));
    layer->set_meta(CollisionMerge::META_SHAPES, shapes);
    CollisionMerge::merge(layer);
    StaticBody* body = body_of(*layer);
    ASSERT_NE(body, nullptr);
    // The two painted cells are neighbours and would compute to a single quad, so two shapes show
    // that the prepared points were used as given. Nine points make two quads with one left over.
    EXPECT_EQ(body->own_shape_count(), 2) << "the trailing lone point is ignored";
    EXPECT_EQ(layer->cell_count(), 2u);
    EXPECT_FALSE(layer->has_meta(CollisionMerge::META_BITS));
    EXPECT_FALSE(layer->is_enabled());
    // Prepared shapes come without a bitmap, so the tiles are kept to answer which cells are
    // blocked.
    EXPECT_TRUE(CollisionMerge::is_blocked(layer, {1, 0}));
    EXPECT_FALSE(CollisionMerge::is_blocked(layer, {2, 0}));
}

// One bad quad throws out the whole prepared list, even when a sound one precedes it. Three points
// are refused because they make no quad at all, unlike a stray point after complete quads, which
// is dropped.
TEST_F(MergeTree, EmptyOrDegeneratePreparedShapesAreRefusedForTheTiles) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {"empty", {}},
        {"fewer than four points", {Vec2(0, 0), Vec2(32, 16), Vec2(0, 32)}},
        {"all on one point", {Vec2(5, 5), Vec2(5, 5), Vec2(5, 5), Vec2(5, 5)}},
        {"on one line, after a sound one",
         {Vec2(0, 0), Vec2(32, 16), Vec2(0, 32), Vec2(-32, 16), Vec2(0, 0), Vec2(10, 0), Vec2(20, 0), Vec2(30, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TileLayer* layer = zone_with(diamond_catalog(), {{0, 0}, {1, 0}, {0, 1}});
        Variant shapes = Variant::array();
        for (Vec2 p : c.points) shapes.push_back(vec2_to_variant(p));
        layer->set_meta(CollisionMerge::META_SHAPES, shapes);
        // Created before the merge so that it catches the message logged during it.
        velmora::engine::LogCapture log;
        CollisionMerge::merge(layer);
        StaticBody* body = body_of(*layer);
        ASSERT_NE(body, nullptr);
        // The walls of the painted cells, as a computed merge makes them.
        EXPECT_EQ(body->own_shape_count(), 2);
        // The count alone would not settle the last case, where two quads were prepared and two
        // are computed. The bitmap does, because a merge that accepts prepared shapes stores none.
        EXPECT_TRUE(layer->has_meta(CollisionMerge::META_BITS));
        EXPECT_TRUE(CollisionMerge::is_blocked(layer, {0, 1}));
        EXPECT_TRUE(log.contains("fusion recalculée")) << log.text();
    }
}

TEST(CollisionMergeTests, PointAreaAndGroundTests) {
    TileLayer layer;
    layer.set_catalog(diamond_catalog());
    // Moved off the origin so that mixing up local and global positions would give wrong answers.
    layer.set_position({1000, 500});
    const Cell wall(4, 6);
    layer.set_cell(wall, 1);
    // Just right of the shared corner: the point itself and the other offsets fall in open
    // cells, only the one 12 px to the left is the wall.
    const Cell open(5, 5);
    // Cells (4,6) and (5,5) have the same sum of x and y, so they lie side by side on screen and
    // touch at one corner: the right one of the wall and the left one of the open cell.
    ASSERT_EQ(layer.geometry().cell_corners(open)[3], layer.geometry().cell_corners(wall)[1]);
    const Vec2 point = layer.to_global(layer.geometry().cell_corners(open)[3] + Vec2(6, 0));
    EXPECT_FALSE(CollisionMerge::is_point_blocked(&layer, point));
    EXPECT_TRUE(CollisionMerge::is_point_blocked(&layer, point - Vec2(12, 0)));
    EXPECT_TRUE(CollisionMerge::is_area_blocked(&layer, point, 12));
    // The point is 6 px right of the shared corner. A reach of 4 stops 2 px short of it, while a
    // reach of 12 goes 6 px past it into the wall.
    EXPECT_FALSE(CollisionMerge::is_area_blocked(&layer, point, 4));

    EXPECT_FALSE(CollisionMerge::is_blocked(nullptr, wall));
    EXPECT_FALSE(CollisionMerge::is_point_blocked(nullptr, point));
    EXPECT_FALSE(CollisionMerge::is_area_blocked(nullptr, point, 12));
    // A missing layer never blocks, and for the same reason it counts as ground everywhere:
    // without a ground layer there is nothing to forbid a spot. With a layer, only painted cells
    // are ground.
    EXPECT_TRUE(CollisionMerge::has_ground(nullptr, point));
    EXPECT_TRUE(CollisionMerge::has_ground(&layer, layer.cell_centre_global(wall)));
    EXPECT_FALSE(CollisionMerge::has_ground(&layer, point));
}

}  // namespace
