// Zone navigation: the square grid probed against walls, the isometric cell graph with its
// islands, the queries that moving units ask (paths, lines of walk, forced moves,
// landings, spawn points), the registry, the server's build before use, the worker that
// answers path and line requests, and the real zone maps.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/scene/tile_layer.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "nav_fixture.hpp"

namespace velmora::nav_test {
namespace {

using game::ZoneNav;

// The walled square with the wall all the way down.
Variant split_square() {
    return square_map({480, 480}, {{0, 0}, {480, 0}, {480, 480}, {0, 480}}, {engine::Rect(220, 0, 40, 480)});
}

// Two rooms of 6 x 10 cells between walls; the right one loses its last cell: 60 and 59.
const std::vector<std::string> TWO_ROOMS = {
    "###############", "#......#......#", "#......#......#", "#......#......#", "#......#......#", "#......#......#",
    "#......#......#", "#......#......#", "#......#......#", "#......#......#", "#......#.....##", "###############",
};

// A room with a pillar in the middle of it.
const std::vector<std::string> PILLAR = {
    "##########", "#........#", "#........#", "#...##...#", "#...##...#",
    "#...##...#", "#........#", "#........#", "##########",
};

// Every waypoint is walkable and every leg of the walk (from the start, then from each
// waypoint) is a free straight line or a step into a neighbouring cell.
void expect_walkable_path(ZoneNav& nav, Vec2 from, const std::vector<Vec2>& path) {
    ASSERT_FALSE(path.empty());
    const engine::NavGrid& grid = *nav.grid();
    Vec2 at = from;
    for (Vec2 p : path) {
        EXPECT_NE(p, from);
        EXPECT_TRUE(nav.is_walkable(p));
        const Cell step = grid.cell_at(p) - grid.cell_at(at);
        const bool neighbour = std::abs(step.x) <= 1 && std::abs(step.y) <= 1;
        EXPECT_TRUE(neighbour || nav.line_clear(at, p)) << at.x << "," << at.y << " -> " << p.x << "," << p.y;
        at = p;
    }
}

class ZoneNavSquare : public NavWorld {};

TEST_F(ZoneNavSquare, TheGridCoversTheOutlineBoundsInCellsOf24) {
    write_zone("petit", square_map({320, 320}, {{100, 50}, {148, 50}, {148, 98}, {100, 98}}));
    enter_zone("petit");
    ZoneNav* nav = built_client_nav("petit");
    ASSERT_TRUE(nav && nav->grid());
    EXPECT_EQ(nav->kind(), ZoneNav::Kind::Square);
    EXPECT_EQ(nav->grid()->width(), 2);
    EXPECT_EQ(nav->grid()->height(), 2);
    EXPECT_EQ(nav->grid()->walkable_count(), 4);
    for (Vec2 centre : {Vec2(112, 62), Vec2(136, 62), Vec2(112, 86), Vec2(136, 86)}) {
        EXPECT_EQ(nav->grid()->cell_centre(nav->grid()->cell_at(centre)), centre);
        EXPECT_TRUE(nav->is_spawn_point(centre));
    }
    EXPECT_FALSE(nav->is_spawn_point({90, 62}));
}

TEST_F(ZoneNavSquare, PathsGoAroundWallsAndNeverStartWithTheStart) {
    write_zone("mur", walled_square());
    enter_zone("mur");
    ZoneNav* nav = built_client_nav("mur");
    ASSERT_TRUE(nav);
    const Vec2 a{100, 100}, b{380, 100};
    EXPECT_FALSE(nav->line_clear(a, b));
    EXPECT_TRUE(nav->line_clear(a, {100, 400}));

    const auto path = nav->find_path(a, b);
    expect_walkable_path(*nav, a, path);
    EXPECT_EQ(path.back(), b);
    bool under_the_wall = false;
    for (Vec2 p : path) under_the_wall = under_the_wall || p.y > 350;
    EXPECT_TRUE(under_the_wall);

    // Two points of one free cell: just the goal.
    EXPECT_EQ(nav->find_path({100, 100}, {105, 103}), std::vector<Vec2>{Vec2(105, 103)});
    // A goal inside the wall whose nearest free cell is the start's own: nothing.
    EXPECT_TRUE(nav->find_path({204, 36}, {222, 60}).empty());
    // A goal inside the wall elsewhere: the path ends at its nearest free cell's centre.
    const auto to_wall = nav->find_path(a, {230, 200});
    ASSERT_FALSE(to_wall.empty());
    EXPECT_TRUE(nav->is_walkable(to_wall.back()));
    EXPECT_FALSE(nav->is_spawn_point({230, 200}));
}

TEST_F(ZoneNavSquare, NoRouteGivesAnEmptyPath) {
    write_zone("coupe", split_square());
    enter_zone("coupe");
    ZoneNav* nav = built_client_nav("coupe");
    ASSERT_TRUE(nav);
    EXPECT_TRUE(nav->find_path({100, 100}, {380, 100}).empty());
    // Far outside the grid there is no free cell to aim at.
    EXPECT_TRUE(nav->find_path({100, 100}, {5000, 100}).empty());
    EXPECT_FALSE(nav->find_path({100, 100}, {100, 400}).empty());
}

TEST_F(ZoneNavSquare, ForcedMovesStopAtTheLastFreeCell) {
    write_zone("mur", walled_square());
    enter_zone("mur");
    ZoneNav* nav = built_client_nav("mur");
    ASSERT_TRUE(nav);
    struct Case {
        const char* what;
        Vec2 from, to, expected;
    };
    const Case cases[] = {
        // Samples every 11 px: 201 and 212 pass, 223 is in the wall's cell column.
        {"towards the wall 30 px away", {190, 100}, {300, 100}, {204, 108}},
        {"first sample already blocked", {214, 100}, {300, 100}, {214, 100}},
        {"from inside the wall", {230, 100}, {0, 0}, {204, 84}},
        {"nothing in the way", {100, 100}, {180, 130}, {180, 130}},
        {"a target that is no number", {100, 100}, {NAN, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nav->forced_move_target(c.from, c.to), c.expected);
    }
    // A square zone is one island: a landing beyond the wall lands.
    EXPECT_EQ(nav->landing_point({100, 100}, {380, 100}), Vec2(380, 100));
    // Aimed into the wall: its nearest free cell's centre.
    EXPECT_TRUE(nav->is_walkable(nav->landing_point({100, 100}, {230, 100})));
}

TEST_F(ZoneNavSquare, AnOutlineOfFewerThanThreePointsNeverBuilds) {
    write_zone("sans", square_map({320, 320}, {{0, 0}, {100, 0}}, {engine::Rect(50, 0, 20, 300)}));
    enter_zone("sans");
    ZoneNav* nav = client_nav("sans");
    ASSERT_TRUE(nav);
    step(20);
    EXPECT_FALSE(nav->is_ready());
    EXPECT_FALSE(nav->is_building());
    EXPECT_TRUE(nav->find_path({10, 10}, {100, 10}).empty());
    EXPECT_TRUE(nav->line_clear({10, 10}, {100, 10}));
    EXPECT_TRUE(nav->is_spawn_point({60, 10}));
    EXPECT_EQ(nav->forced_move_target({10, 10}, {100, 10}), Vec2(100, 10));
    EXPECT_EQ(nav->landing_point({10, 10}, {100, 10}), Vec2(100, 10));
    EXPECT_EQ(nav->request_path({10, 10}, {100, 10}), nullptr);
}

class ZoneNavIso : public NavWorld {
protected:
    Vec2 centre(Cell cell) const {
        auto* layer = dynamic_cast<engine::TileLayer*>(scene->find_child("Collision"));
        return layer ? layer->cell_centre_global(cell) : Vec2{};
    }
    ZoneNav* two_rooms() {
        write_zone("salles", iso_map(TWO_ROOMS));
        scene = enter_zone("salles");
        return scene ? built_client_nav("salles") : nullptr;
    }
    Node* scene = nullptr;
};

TEST_F(ZoneNavIso, IslandsBelowSixtyCellsDoNotCountForSpawns) {
    ZoneNav* nav = two_rooms();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->kind(), ZoneNav::Kind::Isometric);
    EXPECT_EQ(nav->island_size(nav->island_at(centre({3, 5}))), 60);
    EXPECT_EQ(nav->island_size(nav->island_at(centre({10, 5}))), 59);
    EXPECT_TRUE(nav->is_spawn_point(centre({1, 1})));
    EXPECT_FALSE(nav->is_spawn_point(centre({10, 5})));
    EXPECT_FALSE(nav->is_spawn_point(centre({7, 5})));

    // A line of walk of no length is the walkability of its point.
    EXPECT_TRUE(nav->line_clear(centre({3, 5}), centre({3, 5})));
    EXPECT_FALSE(nav->line_clear(centre({7, 5}), centre({7, 5})));
    EXPECT_FALSE(nav->line_clear(centre({3, 5}), centre({10, 5})));
    EXPECT_TRUE(nav->find_path(centre({3, 5}), centre({10, 5})).empty());
    const auto path = nav->find_path(centre({1, 1}), centre({6, 10}));
    expect_walkable_path(*nav, centre({1, 1}), path);
    EXPECT_EQ(path.back(), centre({6, 10}));
}

// The movement check asks only for walls: a body brushing along one stays within the walk's
// margin of it, and through it neither test passes.
TEST_F(ZoneNavIso, ALineAlongAWallIsWalkableThoughTooCloseForTheWalksMargin) {
    ZoneNav* nav = two_rooms();
    ASSERT_TRUE(nav);
    const Vec2 beside = centre({6, 5}) + (centre({7, 5}) - centre({6, 5})) * 0.4;  // 3.6 px from the wall
    const Vec2 along = beside + (centre({6, 7}) - centre({6, 5}));
    EXPECT_FALSE(nav->line_clear(beside, along));
    EXPECT_TRUE(nav->line_walkable(beside, along));
    EXPECT_FALSE(nav->line_walkable(centre({5, 5}), centre({9, 5})));
    EXPECT_FALSE(nav->line_clear(centre({5, 5}), centre({9, 5})));
}

TEST_F(ZoneNavIso, LandingsStayOnTheMoversIslandUnlessItIsSmall) {
    ZoneNav* nav = two_rooms();
    ASSERT_TRUE(nav);
    const int big = nav->island_at(centre({3, 5}));
    // From the 60-cell room towards the other: a forced move that stops before the wall.
    const Vec2 stopped = nav->landing_point(centre({5, 5}), centre({10, 5}));
    EXPECT_EQ(nav->island_at(stopped), big);
    EXPECT_EQ(stopped, nav->forced_move_target(centre({5, 5}), centre({10, 5})));
    // From the 59-cell room any island will do.
    EXPECT_EQ(nav->landing_point(centre({10, 5}), centre({3, 5})), centre({3, 5}));
    // Aimed at a wall: the nearest walkable centre.
    const Vec2 beside = nav->landing_point(centre({3, 5}), centre({0, 5}));
    EXPECT_TRUE(nav->is_walkable(beside));
    EXPECT_EQ(nav->island_at(beside), big);
}

class ZoneNavRegistry : public NavWorld {};

TEST_F(ZoneNavRegistry, OneNavigationPerBaseZoneAndOnlyForZonesThere) {
    write_zone("mur", walled_square());
    write_zone("coupe", split_square());
    enter_zone("mur");
    ZoneNav* nav = client_nav("mur");
    EXPECT_EQ(ZoneNav::for_zone(&tree, zone("mur") + ":g12"), nav);
    EXPECT_EQ(ZoneNav::for_zone(&tree, ""), nav);
    NavTestMover* mover = add_mover(zone("mur") + ":g3", {50, 50});
    EXPECT_EQ(ZoneNav::for_monster(mover), nav);
    // A client never bakes the loaded zone's walls into another zone's navigation.
    EXPECT_EQ(ZoneNav::for_zone(&tree, zone("coupe")), nullptr);

    // It outlives its zone and serves it again on return.
    step(5);
    ASSERT_TRUE(nav->is_ready());
    enter_zone("coupe");
    ZoneNav* other = client_nav("coupe");
    EXPECT_NE(other, nav);
    enter_zone("mur");
    EXPECT_EQ(client_nav("mur"), nav);
}

TEST_F(ZoneNavRegistry, AnIsometricBuildCutShortByAZoneChangeStartsAfresh) {
    write_zone("salles", iso_map(TWO_ROOMS));
    write_zone("mur", walled_square());
    enter_zone("salles");
    ZoneNav* nav = client_nav("salles");
    ASSERT_TRUE(nav && !nav->is_ready());
    game::ZoneLoader::set_current_scene(&tree,
                                        engine::ZoneMap::build_path("Scenes/zone/mur", game::ZoneLoader::zone_cache()));
    // The old zone is freed at the end of this frame, before the navigation's next step.
    tree.process_frame(0.0);
    step(3);
    enter_zone("salles");
    ZoneNav* fresh = built_client_nav("salles");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->grid()->walkable_count(), 119);
}

class ZoneNavServer : public NavWorld {};

TEST_F(ZoneNavServer, HostingAZoneBuildsItsNavigationBeforeAnyFrame) {
    write_zone("mur", walled_square());
    host("mur");
    ZoneNav* nav = ZoneNav::for_zone(&tree, zone("mur") + ":g5");
    ASSERT_TRUE(nav);
    EXPECT_TRUE(nav->is_ready());
    // A push across the wall stops at it from the first frame on.
    EXPECT_EQ(nav->forced_move_target({100, 100}, {380, 100}), Vec2(204, 108));
    // Zones overlap on the server: no zone path, no navigation.
    EXPECT_EQ(ZoneNav::for_zone(&tree, ""), nullptr);
}

// A navigation made after hosting (the hosted one went away) starts unbuilt.
ZoneNav* fresh_nav(engine::NodeTree& tree, const std::string& zone_path, std::vector<std::unique_ptr<Node>>& keep) {
    if (ZoneNav* built = ZoneNav::for_zone(&tree, zone_path)) keep.push_back(tree.root()->remove_child(built));
    return ZoneNav::for_zone(&tree, zone_path);
}

TEST_F(ZoneNavServer, PushesStayPutUntilTheGraphIsReady) {
    write_zone("mur", walled_square());
    host("mur");
    std::vector<std::unique_ptr<Node>> gone;
    ZoneNav* nav = fresh_nav(tree, zone("mur"), gone);
    ASSERT_TRUE(nav);
    ASSERT_FALSE(nav->is_ready());
    // The wall is not known yet: a push across it is refused rather than trusted.
    EXPECT_EQ(nav->forced_move_target({100, 100}, {380, 100}), Vec2(100, 100));
    EXPECT_EQ(nav->landing_point({100, 100}, {230, 100}), Vec2(100, 100));
    EXPECT_TRUE(nav->line_clear({100, 100}, {380, 100}));

    step();
    ASSERT_TRUE(nav->is_ready());
    EXPECT_EQ(nav->forced_move_target({100, 100}, {380, 100}), Vec2(204, 108));
}

TEST_F(ZoneNavServer, TheStartUpBuildIgnoresSleepAndStepsWaitForIt) {
    write_zone("mur", walled_square());
    write_zone("salles", iso_map(TWO_ROOMS));
    host("mur");
    host("salles");
    server().add_child(std::make_unique<game::ServerZoneSleep>());
    for (const char* name : {"mur", "salles"})
        game::ServerZoneSleep::put_to_sleep(*server().zones().hosted_zone_root(zone(name)),
                                            game::ServerZoneSleep::META_ROOT_MODE);
    ASSERT_TRUE(server().zones().is_zone_root_asleep(zone("mur")));

    std::vector<std::unique_ptr<Node>> gone;
    std::vector<ZoneNav*> waiting;
    for (const char* name : {"mur", "salles"}) waiting.push_back(fresh_nav(tree, zone(name), gone));
    step(5);
    for (ZoneNav* nav : waiting) {
        EXPECT_FALSE(nav->is_ready());
        EXPECT_TRUE(nav->is_building());
    }
    for (const char* name : {"mur", "salles"}) {
        ZoneNav* nav = ZoneNav::build_zone_now(&tree, zone(name) + ":g1");
        ASSERT_TRUE(nav) << name;
        EXPECT_TRUE(nav->is_ready()) << name;
    }
    for (ZoneNav* nav : waiting) EXPECT_TRUE(nav->is_ready());
    EXPECT_EQ(ZoneNav::build_zone_now(&tree, ""), nullptr);
}

TEST_F(ZoneNavServer, TheWorkerAnswersPathsAndLinesOnSquareAndIsometricZones) {
    write_zone("mur", walled_square());
    write_zone("pilier", iso_map(PILLAR));
    host("mur");
    host("pilier");
    auto* layer =
        dynamic_cast<engine::TileLayer*>(server().zones().hosted_zone_root(zone("pilier"))->find_child("Collision"));
    ASSERT_TRUE(layer);
    struct Case {
        const char* zone;
        Vec2 from, to;
        bool clear;
    };
    const Case cases[] = {
        {"mur", {100, 100}, {380, 100}, false},
        {"mur", {100, 100}, {100, 400}, true},
        {"pilier", layer->cell_centre_global({2, 4}), layer->cell_centre_global({7, 4}), false},
        {"pilier", layer->cell_centre_global({2, 1}), layer->cell_centre_global({7, 1}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ZoneNav* nav = ZoneNav::build_zone_now(&tree, zone(c.zone));
        ASSERT_TRUE(nav && nav->is_ready());
        auto path = nav->request_path(c.from, c.to);
        auto line = nav->request_line(c.from, c.to);
        ASSERT_TRUE(path && line);
        ASSERT_TRUE(wait_done(*nav, path));
        ASSERT_TRUE(wait_done(*nav, line));
        EXPECT_EQ(nav->request_result(line).clear, c.clear);
        EXPECT_EQ(nav->line_clear(c.from, c.to), c.clear);
        const auto answer = nav->request_result(path).path;
        EXPECT_EQ(answer, nav->find_path(c.from, c.to));
        expect_walkable_path(*nav, c.from, answer);
    }
}

TEST_F(ZoneNavServer, CancelledRequestsAreNeverDoneAndLeavingTheTreeCancelsTheQueue) {
    copy_real_zone("ile_zelunga");
    host("ile_zelunga");
    ZoneNav* nav = ZoneNav::build_zone_now(&tree, zone("ile_zelunga"));
    ASSERT_TRUE(nav && nav->is_ready());
    const engine::NavGrid& grid = *nav->grid();
    std::vector<Vec2> free;
    for (size_t i = 0; i < grid.cell_count(); ++i)
        if (grid.is_walkable(grid.cell_of_index(i))) free.push_back(grid.cell_centre(grid.cell_of_index(i)));
    ASSERT_GT(free.size(), 100u);

    std::vector<std::shared_ptr<ZoneNav::PathRequest>> queued;
    for (int i = 0; i < 300; ++i) queued.push_back(nav->request_path(free[i % 50], free[free.size() - 1 - i % 50]));
    auto cancelled = nav->request_path(free.front(), free.back());
    cancelled->cancel();
    ASSERT_TRUE(wait_done(*nav, queued.back()));
    EXPECT_FALSE(nav->is_request_done(cancelled));

    for (int i = 0; i < 300; ++i) queued[static_cast<size_t>(i)] = nav->request_path(free[i % 50], free.back());
    std::unique_ptr<Node> taken = tree.root()->remove_child(nav);
    for (const auto& request : queued) EXPECT_TRUE(nav->is_request_done(request) || request->is_cancelled());
    EXPECT_TRUE(queued.back()->is_cancelled());
}

class ZoneNavRealMaps : public NavWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ZoneNavRealMaps, EveryZoneBuildsAndLeadsFromItsSpawnerAcrossItsIsland) {
    const std::string name = GetParam();
    copy_real_zone(name);
    host(name);
    ZoneNav* nav = ZoneNav::build_zone_now(&tree, zone(name));
    ASSERT_TRUE(nav && nav->is_ready());
    Node* root = server().zones().hosted_zone_root(zone(name));
    auto* layer = dynamic_cast<engine::TileLayer*>(root->find_child("Collision"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(nav->kind(), layer->geometry().is_isometric() ? ZoneNav::Kind::Isometric : ZoneNav::Kind::Square);

    Node* marks = root->find_child("Reperes");
    auto* spawner = marks ? dynamic_cast<engine::WorldNode*>(marks->find_child("PlayerSpawner")) : nullptr;
    ASSERT_TRUE(spawner);
    const Vec2 start = spawner->global_position();
    ASSERT_TRUE(nav->is_spawn_point(start));

    // The free cell farthest from the spawner that a path reaches.
    const engine::NavGrid& grid = *nav->grid();
    std::vector<Vec2> far;
    for (size_t i = 0; i < grid.cell_count(); ++i)
        if (grid.is_walkable(grid.cell_of_index(i))) far.push_back(grid.cell_centre(grid.cell_of_index(i)));
    std::sort(far.begin(), far.end(),
              [&](Vec2 a, Vec2 b) { return a.distance_squared_to(start) > b.distance_squared_to(start); });
    Vec2 goal = start;
    std::vector<Vec2> path;
    for (size_t i = 0; i < far.size() && i < 400 && path.empty(); ++i) {
        goal = far[i];
        path = nav->find_path(start, goal);
    }
    ASSERT_GT(goal.distance_to(start), 200.0);
    expect_walkable_path(*nav, start, path);
    EXPECT_EQ(path.back(), goal);
    auto request = nav->request_path(start, goal);
    ASSERT_TRUE(wait_done(*nav, request));
    EXPECT_EQ(nav->request_result(request).path, path);
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneNavRealMaps,
                         ::testing::Values("Pimmora", "Zone_Morbel", "Zone_test", "antre_abyssor", "arene",
                                           "canopee_orrath", "canopee_zumbar", "goulet_tremmic", "grotte_varth",
                                           "ile_zelunga", "laboratoire_quellith", "olvaris", "Carrière_Morbel",
                                           "Kessara", "Territoire_Embrix", "campement_grulks", "caverne_fungus",
                                           "caverne_hurlak", "chemin_olvaris", "cimetiere_morbel", "foret_morbel",
                                           "foret_sylvorns", "ile_clovvits", "ile_taurgax", "peninsule_gelees",
                                           "port_morbel", "presquile_scalvens"));

}  // namespace
}  // namespace velmora::nav_test
