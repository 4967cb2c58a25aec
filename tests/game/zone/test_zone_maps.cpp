// The world's zone maps: each passes the zone checks, carries what the zone code reads,
// and the checker itself catches the faults it is there for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/save/save_manager.hpp"
#include "game/world/world_map_classes.hpp"
#include "tools/zonecheck/zone_check.hpp"

namespace {

using velmora::engine::CellGeometry;
using velmora::engine::ResourceCache;
using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::engine::ZoneMap;
using velmora::tools::ZoneCheck;

// The zone folder may hold more maps than these, so the list is only a lower bound. A name added
// here must also pass the wall tile checks further down, which expect an isometric map for every
// entry except "Zone_test".
const char* const WORLD_ZONES[] = {
    "Zone_Morbel",    "olvaris",        "Pimmora",        "arene",       "grotte_varth",
    "goulet_tremmic", "canopee_zumbar", "canopee_orrath", "ile_zelunga", "laboratoire_quellith",
    "antre_abyssor",  "Zone_test"};

// GoogleTest builds a new fixture for each test, so no test sees maps cached by another. The data
// roots and the shared class registry are process-wide and outlive the fixture.
class ZoneMaps : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::engine::set_data_root(VELMORA_DATA_DIR);
        velmora::engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        // The loader is tied to this fixture's own cache, so it has to be registered again for
        // every test. It is handed the same shared registry that the next calls fill, and SetUp
        // finishes all of this before a test body loads a map.
        ZoneMap::register_loader(cache, velmora::engine::ClassRegistry::shared());
        velmora::game::WorldMapClasses::register_into(velmora::engine::ClassRegistry::shared());
        // The town and the forest place talking characters.
        velmora::game::NpcClasses::register_into(velmora::engine::ClassRegistry::shared());
    }
    // Takes the bare zone name and adds the folder, so "olvaris" is loaded as
    // "Scenes/zone/olvaris", without an extension. Callers test the returned pointer before using
    // it.
    std::shared_ptr<const ZoneMap> load(const std::string& name) { return cache.load<ZoneMap>("Scenes/zone/" + name); }
    ResourceCache cache{0};
};

// Every map of the zone folder (the server hosts them all), and at least the world's.
TEST_F(ZoneMaps, EveryZoneMapPassesTheChecks) {
    const auto paths = ZoneCheck::zone_paths(VELMORA_DATA_DIR);
    // Looks each name up in the folder listing instead of comparing the two lists, so extra maps
    // are allowed and a missing world map is reported by name.
    for (const char* name : WORLD_ZONES)
        EXPECT_NE(std::find(paths.begin(), paths.end(), std::string("Scenes/zone/") + name), paths.end()) << name;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto report = ZoneCheck::check(path, cache);
        // Each problem becomes its own non-fatal failure, so one run lists every fault of every
        // map, with the map's path added by the trace.
        for (const std::string& p : report.problems) ADD_FAILURE() << p;
        // The bound is strict: a map with exactly 200 open cells fails and one with 201 passes.
        EXPECT_GT(report.open_cells, 200) << "room for monsters and characters";
        EXPECT_GT(report.spots, 0);
    }
}

TEST_F(ZoneMaps, ZonePathsOfTheGameNameShippedMaps) {
    using velmora::game::DungeonManager;
    using velmora::game::SaveManager;
    // The braced list needs a single element type for the loop to deduce, hence the explicit
    // string_view around the arena's path.
    for (std::string_view path :
         {SaveManager::START_SCENE, SaveManager::WORLD_SCENE, std::string_view(DungeonManager::ARENA_ZONE)}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(velmora::engine::packaged_file(path, ".tmj").has_value());
        EXPECT_TRUE(cache.load<ZoneMap>(path));
    }
}

TEST_F(ZoneMaps, StartZoneSpawnsAtTheStartRespawnPoint) {
    const auto report = ZoneCheck::check("Scenes/zone/olvaris", cache);
    // Stops here if the start zone has problems, so the spawn is compared only when it comes from
    // a sound report.
    ASSERT_TRUE(report.ok());
    const Vec2 respawn = velmora::game::SaveManager::START_RESPAWN_POSITION;
    // Ties the spawn in the map to the constant in the save code: moving one without the other by
    // 0.01 or more on either axis fails here.
    EXPECT_NEAR(report.spawn.x, respawn.x, 0.01);
    EXPECT_NEAR(report.spawn.y, respawn.y, 0.01);
}

// Every shipped zone that a dungeon returns to has that dungeon's gatekeeper spot.
TEST_F(ZoneMaps, ReturnZonesHoldTheirDungeonGatekeepers) {
    using velmora::game::DungeonManager;
    // Counts the rows really examined. Rows without a map on disk are skipped below, so without
    // this count the test could pass having checked nothing.
    int checked = 0;
    for (const auto& row : DungeonManager::DUNGEONS) {
        const auto file = velmora::engine::packaged_file(row.return_scene, ".tmj");
        if (!file || !std::filesystem::exists(*file)) continue;
        auto map = cache.load<ZoneMap>(row.return_scene);
        ASSERT_TRUE(map) << row.return_scene;
        // The stem drops the folders and the last extension, so a zone path ending in "/cave.tmj"
        // or in "/cave" would both give "cave", and the spot looked for would be "Orsinel_cave".
        const std::string dungeon = std::filesystem::path(row.zone).stem().string();
        const auto* spots = map->find_layer("Reperes");
        ASSERT_TRUE(spots);
        bool found = false;
        // The whole name must match, case included. Renaming a dungeon's zone file therefore means
        // renaming its spot in the return zone too.
        for (const auto& o : spots->objects) found |= o.name == "Orsinel_" + dungeon;
        EXPECT_TRUE(found) << dungeon << " in " << row.return_scene;
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

// Diamond zones paint their walls with the one full-diamond tile that the collision merge
// accepts; their tile pictures exist once the build has drawn them.
TEST_F(ZoneMaps, WallLayersAreMergeableAndArtIsDrawn) {
    for (const char* name : WORLD_ZONES) {
        SCOPED_TRACE(name);
        auto map = load(name);
        ASSERT_TRUE(map);
        const auto* walls = map->find_layer("Collision");
        // The catalog pointer is tested along with the layer because it is dereferenced on the
        // next line.
        ASSERT_TRUE(walls && walls->catalog);
        const auto& catalog = *walls->catalog;
        ASSERT_EQ(catalog.physics_layers().size(), 1u);
        ASSERT_EQ(catalog.sources().size(), 1u);
        const auto& source = catalog.sources()[0];
        EXPECT_EQ(source.kind, velmora::engine::TileCatalog::SourceKind::Atlas);
        // These sizes are asserted from the outside in, since each one guards the index used after
        // it. Together they demand one source, holding one tile, with one collision polygon.
        ASSERT_EQ(source.tiles.size(), 1u);
        ASSERT_EQ(source.tiles[0].collision.size(), 1u);
        ASSERT_EQ(source.tiles[0].collision[0].size(), 1u);
        const auto& polygon = source.tiles[0].collision[0][0];
        ASSERT_EQ(polygon.size(), 4u);
        // Corners are measured from the tile's centre, so half the tile size is the reach on each
        // axis. A 32 x 32 square tile has h = (16, 16) and corners from (-16, -16) to (16, 16); a
        // diamond has its corners at the middles of the box's sides.
        const Vec2 h = catalog.tile_size() * 0.5;
        const bool iso = catalog.shape() == CellGeometry::Shape::Isometric;
        const Vec2 corners_iso[] = {{0, -h.y}, {h.x, 0}, {0, h.y}, {-h.x, 0}};
        const Vec2 corners_square[] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        for (int i = 0; i < 4; ++i) {
            const Vec2 corner = iso ? corners_iso[i] : corners_square[i];
            // Each expected corner looks for its nearest polygon vertex, so neither the starting
            // vertex nor the winding direction matters. The distance must stay under 0.6, which
            // leaves room for rounded coordinates.
            double best = 1e9;
            for (Vec2 p : polygon) best = std::min(best, std::hypot(p.x - corner.x, p.y - corner.y));
            EXPECT_LT(best, 0.6) << "corner " << i;
        }
        // Compares two booleans, so it fails both for a square world zone and for a "Zone_test"
        // that has become isometric.
        EXPECT_EQ(iso, std::string(name) != "Zone_test") << "only the test zone is square";

        for (const auto& use : map->tile_sets()) {
            // The optional is tested before it is dereferenced. Only the picture's presence on
            // disk is checked; it is not decoded.
            const auto file = velmora::engine::packaged_file(use.set->image, "");
            EXPECT_TRUE(file && std::filesystem::exists(*file)) << use.set->image;
        }
    }
}

TEST_F(ZoneMaps, BuiltTreeHasTheLayersTheZoneCodeReads) {
    // Unlike the tests above, which read the parsed map, this one builds the node tree and looks
    // its children up by name.
    auto root = ZoneMap::build_path("Scenes/zone/Zone_Morbel", cache);
    ASSERT_TRUE(root);
    // A dynamic_cast of a null pointer gives null, so the assert below catches both a missing
    // child and a child of another type.
    auto* walls = dynamic_cast<velmora::engine::TileLayer*>(root->find_child("Collision"));
    ASSERT_TRUE(walls);
    EXPECT_GT(walls->cell_count(), 0u);
    EXPECT_TRUE(dynamic_cast<velmora::engine::TileLayer*>(root->find_child("Ground")));
    auto* limit = root->find_child("Map_Limit");
    ASSERT_TRUE(limit);
    EXPECT_TRUE(limit->find_child("Contour"));
    auto* spots = root->find_child("Reperes");
    ASSERT_TRUE(spots);
    // The lookup is by exact name, so renaming one of these spots in the map fails here with the
    // missing name printed.
    for (const char* service : {"PlayerSpawner", "Totem", "Banquiere", "Alchimiste", "Forgeron", "HotelDeVente"})
        EXPECT_TRUE(spots->find_child(service)) << service;

    // The tutorial site is one node holding its parts.
    auto start = ZoneMap::build_path("Scenes/zone/olvaris", cache);
    ASSERT_TRUE(start);
    auto* site = start->find_child("SiteTutoriel");
    ASSERT_TRUE(site);
    EXPECT_TRUE(site->find_child("ApparitionFellox"));
    EXPECT_TRUE(site->find_child("Chasse"));
    EXPECT_TRUE(start->find_child("Reperes")->find_child("Guide"));
}

// --- the checker on small faulty maps ---------------------------------------------------

// A 6 x 5 square map: `rows` gives each cell ('#' wall, '.' open ground, ' ' nothing).
Variant small_map(const std::vector<std::string>& rows, Vec2 spawn, std::vector<Vec2> outline) {
    // The size comes from the rows themselves. There must be at least one row and all must be as
    // long as the first, because cells are written row after row: column 1, row 1 of a map 6 wide
    // is entry 7, covering 32 to 64 on both axes with its centre at (48, 48).
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    Variant ground = Variant::array(), wall = Variant::array();
    for (const std::string& row : rows)
        for (char c : row) {
            // Zero means no tile; 1 and 2 are the first ids of the two tile sets below. A '#' gets
            // ground as well as a wall, '.' gets ground only, and a space gets neither, which
            // makes it open but without ground.
            ground.push_back(c == ' ' ? 0 : 1);
            wall.push_back(c == '#' ? 2 : 0);
        }
    Variant polygon = Variant::array();
    for (Vec2 p : outline) polygon.push_back({{"x", p.x}, {"y", p.y}});
    // The first letter picks the first id: "sol" gets 1 and any other name gets 2. Each set holds
    // one tile, so the id ranges do not overlap.
    auto set = [](const char* name) {
        // clang-format off
        return Variant{{"firstgid", name[0] == 's' ? 1 : 2}, {"name", name}, {"tilewidth", 32}, {"tileheight", 32},
                       {"tilecount", 1}, {"columns", 1}, {"image", "a.png"}, {"imagewidth", 32}, {"imageheight", 32}};
        // clang-format on
    };
    // Every map also gets a fixed "Coffre" point at (144, 80), the centre of column 4, row 2. A
    // '#' in that cell is enough to make the spot faulty, so cases about other faults keep it
    // open. The outline object sits at (0, 0), so its polygon points are map coordinates.
    return Variant{
        // clang-format off
        {"type", "map"}, {"orientation", "orthogonal"}, {"width", w}, {"height", h}, {"tilewidth", 32},
        {"tileheight", 32}, {"infinite", false}, {"tilesets", Variant::array({set("sol"), set("mur")})},
        // clang-format on
        {"layers",
         Variant::array(
             {Variant{
                  {"id", 1}, {"name", "Ground"}, {"type", "tilelayer"}, {"width", w}, {"height", h}, {"data", ground}},
              Variant{
                  {"id", 2}, {"name", "Collision"}, {"type", "tilelayer"}, {"width", w}, {"height", h}, {"data", wall}},
              Variant{{"id", 3},
                      {"name", "Map_Limit"},
                      {"type", "objectgroup"},
                      {"objects", Variant::array({Variant{
                                      {"id", 1}, {"name", "Contour"}, {"x", 0}, {"y", 0}, {"polygon", polygon}}})}},
              Variant{
                  {"id", 4},
                  {"name", "Reperes"},
                  {"type", "objectgroup"},
                  {"objects",
                   Variant::array(
                       {Variant{{"id", 2}, {"name", "PlayerSpawner"}, {"x", spawn.x}, {"y", spawn.y}, {"point", true}},
                        Variant{{"id", 3}, {"name", "Coffre"}, {"x", 144}, {"y", 80}, {"point", true}}})}}})}};
}

TEST(ZoneCheckFaults, EachFaultIsReported) {
    // Outline around the inner cells (1..4, 1..3) of the 6 x 5 map.
    const std::vector<Vec2> inner = {{32, 32}, {160, 32}, {160, 128}, {32, 128}};
    // Spawn points are cell centres: (112, 80) is column 3, row 2. In "closed pocket" the cell at
    // column 1, row 1 has walls on all four sides. In "corner cut only" the left strip meets the
    // rest only diagonally, between (1, 2) and (2, 3), and must still count as out of reach.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Vec2 spawn;
        std::vector<Vec2> outline;
        // Otherwise a fragment of the checker's French message. Rewording that message means
        // changing the fragment here as well.
        const char* expected;  // empty: no problem
    } cases[] = {
        {"sound map", {"######", "#....#", "#....#", "#....#", "######"}, {48, 48}, inner, ""},
        {"spawn on a wall",
         {"######", "##...#", "#....#", "#....#", "######"},
         {48, 48},
         inner,
         "n'est pas praticable"},
        {"closed pocket", {"######", "#.#..#", "###..#", "#....#", "######"}, {112, 80}, inner, "hors d'atteinte"},
        {"corner cut only", {"######", "#.#..#", "#.#..#", "##...#", "######"}, {112, 48}, inner, "hors d'atteinte"},
        {"open cell without ground", {"######", "#... #", "#....#", "#....#", "######"}, {48, 48}, inner, "sans sol"},
        {"ground outside the outline",
         {"......", "#....#", "#....#", "#....#", "######"},
         {48, 48},
         inner,
         "hors du contour"},
        {"spawn outside the outline",
         {"#.####", "#....#", "#....#", "#....#", "######"},
         {48, 16},
         inner,
         "apparition est hors du contour"},
        {"outline of two points",
         {"######", "#....#", "#....#", "#....#", "######"},
         {48, 48},
         {{32, 32}, {160, 32}},
         "trois points"},
        {"passage too narrow for the probe grid",
         {"######", "#..#.#", "#....#", "#..#.#", "######"},
         {48, 48},
         inner,
         "grille de navigation fine hors d'atteinte"},
        {"spot on a wall", {"######", "#....#", "#...##", "#....#", "######"}, {48, 48}, inner, "« Coffre »"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Builds the map in memory, with no file behind the path. The callback resolves external
        // tile sets; these maps embed theirs, so it simply refuses and gives a reason.
        auto map = ZoneMap::from_variant(
            small_map(c.rows, c.spawn, c.outline), "Scenes/zone/essai", velmora::engine::ClassRegistry::shared(),
            [](const std::string&, std::string& why) {
                why = "aucun jeu externe";
                return nullptr;
            },
            error);
        // An assert leaves the whole test, so a map that cannot be built also ends the remaining
        // cases, while a failed expectation below lets the loop go on.
        ASSERT_TRUE(map) << error;
        ZoneCheck::Report report;
        ZoneCheck::check_map(*map, report);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems[0]);
        } else {
            // Joins all the problems so the fragment may appear in any of them. One fault may
            // trigger several reports, and extra ones do not fail the case.
            std::string all;
            for (const auto& p : report.problems) all += p + "\n";
            EXPECT_NE(all.find(c.expected), std::string::npos) << all;
        }
    }
}

// A spawner drawn as a rectangle whose corner stands on a wall counts by its middle; its pool
// must name at least one monster, and only scenes that exist.
TEST(ZoneCheckFaults, SpawnersAreCheckedByTheirAreaAndTheirPool) {
    const std::vector<Vec2> inner = {{32, 32}, {160, 32}, {160, 128}, {32, 128}};
    struct Case {
        const char* what;
        Variant pool;
        const char* expected;  // empty: no problem
    };
    // Builds one pool entry: a scene path and a weight of 1.
    const auto entry = [](const char* scene) { return Variant{{"monster_scene", scene}, {"spawn_weight", 1}}; };
    const std::vector<Case> cases = {
        {"a pool of shipped monsters", Variant::array({entry("Scenes/monstre/clovvit")}), ""},
        {"a scene that does not exist", Variant::array({entry("Scenes/monstre/absent")}), "scène absente"},
        {"an empty pool", Variant::array(), "aucun monstre"},
    };
    // These tests do not use the fixture, so its registrations have to be made here, before a map
    // with a typed object is built.
    velmora::game::WorldMapClasses::register_into(velmora::engine::ClassRegistry::shared());
    ResourceCache cache{0};
    // Pool entries name scenes, not maps, so this cache gets the scene loader.
    velmora::engine::SceneFile::register_loader(cache, velmora::engine::ClassRegistry::shared());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant data = small_map({"######", "#....#", "#....#", "#....#", "######"}, {48, 48}, inner);
        // The rectangle starts at (16, 16), inside the wall cell at column 0, row 0. Its middle is
        // (16 + 48, 16 + 32) = (64, 48), on open ground, so the first case passes only if the
        // middle is what counts. The pool is stored as text in a string property, so the empty
        // pool is a property that is present but lists nothing.
        data["layers"].push_back(Variant{
            {"id", 5},
            {"name", "Monstres"},
            {"type", "objectgroup"},
            {"objects",
             Variant::array({Variant{
                 {"id", 4},
                 {"name", "Meute"},
                 {"type", "MonsterSpawner"},
                 {"x", 16},
                 {"y", 16},
                 {"width", 96},
                 {"height", 64},
                 {"properties",
                  Variant::array({{{"name", "monster_pool"}, {"type", "string"}, {"value", c.pool.dump()}}})}}})}});
        std::string error;
        auto map = ZoneMap::from_variant(
            data, "Scenes/zone/essai", velmora::engine::ClassRegistry::shared(),
            [](const std::string&, std::string& why) {
                why = "aucun jeu externe";
                return nullptr;
            },
            error);
        ASSERT_TRUE(map) << error;
        ZoneCheck::Report report;
        ZoneCheck::check_map(*map, report);
        // Adds to the report that check_map has already filled, so the shipped monster case must
        // come through both checks without a problem.
        ZoneCheck::check_monster_pools(*map, cache, report);
        std::string all;
        for (const auto& p : report.problems) all += p + "\n";
        if (std::string(c.expected).empty())
            EXPECT_TRUE(report.ok()) << all;
        else
            EXPECT_NE(all.find(c.expected), std::string::npos) << all;
    }
}

TEST(ZoneCheckFaults, MissingMapIsReportedNotThrown) {
    ResourceCache cache{0};
    const auto report = ZoneCheck::check("Scenes/zone/absente", cache);
    // Asserted first because the next line reads the first problem.
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.problems[0].find("illisible"), std::string::npos);
}

TEST(ZoneCheckFaults, InsideTestCountsEdgesAsInside) {
    const std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(ZoneCheck::inside(square, {5, 5}));
    // The three points inside are the middle, a point on the right edge and a corner; 10.5 lies
    // just past that edge. An outline of two points encloses nothing, not even (5, 0), which lies
    // on its segment.
    EXPECT_TRUE(ZoneCheck::inside(square, {10, 5}));
    EXPECT_TRUE(ZoneCheck::inside(square, {0, 0}));
    EXPECT_FALSE(ZoneCheck::inside(square, {10.5, 5}));
    EXPECT_FALSE(ZoneCheck::inside({{0, 0}, {10, 0}}, {5, 0}));
}

}  // namespace

namespace {

// The world's exits as the checker judges them across the zone set: a table of small worlds.
TEST(ZoneCheckFaults, ExitsLeadToAZoneOfTheSetLandOnItsGroundAndHaveAWayBack) {
    using Report = ZoneCheck::Report;
    // Makes a report by hand, with no map loaded, filling only the zone path, its exits and its
    // ground test. The ground includes its borders, so a landing at (50, 50) is on it and one at
    // (500, 50) is not.
    auto zone = [](const std::string& name, std::vector<Report::Exit> exits) {
        Report r;
        r.zone = "Scenes/zone/" + name;
        r.exits = std::move(exits);
        // Its ground: the square 0..100.
        r.reachable = [](Vec2 p) { return p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100; };
        return r;
    };
    struct Case {
        const char* what;
        // The order matters: the zone at fault comes first, since only its problems are read.
        // "leads nowhere" holds zone a alone, so the target c is not in the set.
        std::vector<Report> world;
        const char* expected;  // in the first zone's problems; "" for none
    };
    std::vector<Case> cases;
    cases.push_back(
        {"joined both ways",
         {zone("a", {{"Sortie_b", "Scenes/zone/b", {50, 50}}}), zone("b", {{"Sortie_a", "Scenes/zone/a", {}}})},
         ""});
    cases.push_back(
        {"no way back", {zone("a", {{"Sortie_b", "Scenes/zone/b", {50, 50}}}), zone("b", {})}, "n'a pas de retour"});
    cases.push_back({"leads nowhere", {zone("a", {{"Sortie_c", "Scenes/zone/c", {}}})}, "ne mène nulle part"});
    cases.push_back(
        {"lands off the ground",
         {zone("a", {{"Sortie_b", "Scenes/zone/b", {500, 50}}}), zone("b", {{"Sortie_a", "Scenes/zone/a", {}}})},
         "arrive hors"});
    // Taken by non-const reference because check_exits receives the whole world at once and adds
    // its findings to the reports themselves.
    for (Case& c : cases) {
        ZoneCheck::check_exits(c.world);
        std::string all;
        for (const auto& p : c.world[0].problems) all += p + "\n";
        if (std::string(c.expected).empty())
            EXPECT_TRUE(c.world[0].ok()) << c.what << ": " << all;
        else
            EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << ": " << all;
    }
}

}  // namespace
