// Zone paths with instance keys, the dungeon table and its cached layouts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_gate.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "tests/game/dungeon/test_gate.hpp"

using namespace velmora;
using velmora::game::DungeonManager;

// An instance zone is a base path, a colon and a key. Splitting must not mistake the scheme's own
// colon for the separator, so a colon counts only from index 5 on.
TEST(DungeonManager, SeparatorIsTheLastColonPastTheScheme) {
    const std::string arena = DungeonManager::ARENA_ZONE;
    struct Case {
        std::string zone, base, key;
    } cases[] = {
        {"", "", ""},
        {arena, arena, ""},            // only the scheme's colon
        {"user://x", "user://x", ""},  // a colon at index 4 is no separator
        {"abcde:k", "abcde", "k"},     // one at index 5 is
        {arena + ":g12", arena, "g12"},
        {arena + ":", arena, ""},
        {arena + ":g1:p7", arena + ":g1", "p7"},  // two keys: the base keeps the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(DungeonManager::strip_instance_key(c.zone), c.base);
        EXPECT_EQ(DungeonManager::instance_key_from_zone(c.zone), c.key);
    }
    // Joining is the inverse of the splits above: stripping this result gives the arena back, with
    // p7 as its key.
    EXPECT_EQ(DungeonManager::composite_zone(arena, "p7"), arena + ":p7");
    // A group takes precedence over the peer, and -1 means no group. The letter keeps the two
    // number ranges apart, so group 7 and peer 7 never share an instance.
    EXPECT_EQ(DungeonManager::instance_key_for(3, 7), "g3");
    EXPECT_EQ(DungeonManager::instance_key_for(-1, 7), "p7");
}

TEST(DungeonManager, TableShapeAndDungeonTests) {
    const auto& rows = DungeonManager::DUNGEONS;
    // Fatal on a wrong size, because the lines below read the last row and the loop counts up to
    // it.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows.back().zone, DungeonManager::ARENA_ZONE);
    EXPECT_EQ(rows.back().display_name, "Arène");
    EXPECT_TRUE(rows.back().arena);
    // The arena has no monster template, which is why it is the one row without a layout in the
    // layout test further down.
    EXPECT_TRUE(rows.back().monster_template.empty());
    EXPECT_EQ(rows.back().return_scene, DungeonManager::zone_path("Scenes/zone/Zone_Morbel"));

    std::set<std::string> zones;
    int with_runs = 0;
    // Stops one short of the end to leave out the arena, checked above.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].arena);
        EXPECT_FALSE(rows[i].monster_template.empty());
        EXPECT_FALSE(rows[i].display_name.empty());
        zones.insert(rows[i].zone);
        with_runs += rows[i].runs.empty() ? 0 : 1;
    }
    // Sixteen distinct zones from sixteen rows: a zone listed twice would shrink the set.
    EXPECT_EQ(zones.size(), 16u);
    EXPECT_EQ(with_runs, 1);
    // The world boss's lair is an open zone: nobody there carries an instance key.
    EXPECT_FALSE(DungeonManager::is_dungeon_zone(DungeonManager::zone_path("Scenes/zone/antre_abyssor")));
    // The labyrinth's boss run is joined through its passage guardian.
    const auto* labyrinth = DungeonManager::dungeon_row(DungeonManager::zone_path("Scenes/zone/labyrinthe_taurgax"));
    ASSERT_NE(labyrinth, nullptr);
    ASSERT_EQ(labyrinth->runs.size(), 1u);
    EXPECT_EQ(labyrinth->runs[0].passeur, "PasseurTaurgax");
    EXPECT_EQ(labyrinth->runs[0].monster_scenes, std::vector<std::string>{"Scenes/monstre/taurgax"});

    const std::string dungeon = rows.front().zone;
    EXPECT_TRUE(DungeonManager::is_dungeon_zone(dungeon));
    EXPECT_TRUE(DungeonManager::is_dungeon_zone(dungeon + ":g12"));
    // Only the last key is stripped, so the base is still dungeon:g1, which matches no row.
    EXPECT_FALSE(DungeonManager::is_dungeon_zone(dungeon + ":g1:g2"));
    EXPECT_FALSE(DungeonManager::is_dungeon_zone(""));
    EXPECT_TRUE(DungeonManager::is_arena_zone(DungeonManager::ARENA_ZONE + ":p4"));
    EXPECT_FALSE(DungeonManager::is_arena_zone(dungeon));
    // An unknown zone still gets somewhere to go, so callers need no check of their own.
    EXPECT_EQ(DungeonManager::return_scene_of("nowhere"), DungeonManager::DEFAULT_RETURN_SCENE);
}

// The scene a client shows is a dungeon when its file is one of the table's zones, the
// arena included, whatever the spelling of its path.
TEST(DungeonManager, TheSceneShownIsADungeonByItsFile) {
    struct Case {
        const char* scene_path;
        bool in_dungeon;
    };
    for (const Case& c : {Case{"data://Scenes/zone/grotte_varth.tmj", true}, Case{"Scenes/zone/grotte_varth", true},
                          Case{"data://Scenes/zone/arene.tmj", true}, Case{"data://Scenes/zone/olvaris.tmj", false},
                          Case{"data://Scenes/CharacterMenu.json", false}}) {
        SCOPED_TRACE(c.scene_path);
        engine::Node scene("Zone");
        // The path is read from this metadata, not from the node's name, which is the same for
        // every case.
        scene.set_meta(engine::SceneFile::SCENE_PATH_META, std::string(c.scene_path));
        EXPECT_EQ(game::DungeonManager::is_in_dungeon(&scene), c.in_dungeon);
    }
    // A scene without the path metadata, or no scene at all, is simply outside any dungeon.
    engine::Node unnamed("Sans chemin");
    EXPECT_FALSE(game::DungeonManager::is_in_dungeon(&unnamed));
    EXPECT_FALSE(game::DungeonManager::is_in_dungeon(nullptr));
}

// Leaving a dungeon on a client: the exit goes to the return zone of the dungeon shown, and
// the zone entry after it takes the return point once; the point itself stays for the next.
TEST(DungeonManager, AnExitLeadsToTheReturnZoneAndItsPointIsTakenOnce) {
    DungeonManager manager;
    std::vector<std::string> changes;
    std::unique_ptr<engine::Node> shown;
    // The hook looks at shown on every call, so the loop below can swap the scene without setting
    // the hook again.
    manager.shown_scene = [&]() -> const engine::Node* { return shown.get(); };
    manager.change_zone = [&](const std::string& zone) { changes.push_back(zone); };
    manager.set_return_position({120, 450});
    // Setting a point is not enough: it can be taken only after an exit, otherwise an ordinary
    // zone change would land the player there.
    EXPECT_EQ(manager.consume_return_position(), std::nullopt) << "no exit yet";

    struct Case {
        const char* shown_scene;  // null: no scene shown
        std::string expected_zone;
    };
    const Case cases[] = {
        {"data://Scenes/zone/grotte_varth.tmj",
         DungeonManager::return_scene_of(DungeonManager::zone_path("Scenes/zone/grotte_varth"))},
        {"data://Scenes/zone/arene.tmj", DungeonManager::zone_path("Scenes/zone/Zone_Morbel")},
        {"data://Scenes/zone/olvaris.tmj", DungeonManager::DEFAULT_RETURN_SCENE},
        {nullptr, DungeonManager::DEFAULT_RETURN_SCENE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_scene ? c.shown_scene : "none");
        // Cleared first, so the null case really has no scene rather than the previous one.
        shown.reset();
        if (c.shown_scene) {
            shown = std::make_unique<engine::Node>("Zone");
            shown->set_meta(engine::SceneFile::SCENE_PATH_META, std::string(c.shown_scene));
        }
        // With the list emptied, the comparison below also proves that one exit asks for one zone
        // change.
        changes.clear();
        manager.exit_dungeon();
        EXPECT_EQ(changes, std::vector<std::string>{c.expected_zone});
        // The point was set once, before the loop, yet each exit makes it available again.
        EXPECT_EQ(manager.consume_return_position(), (engine::Vec2{120, 450}));
        // The second take finds nothing, so a later zone entry is not moved to an old spot.
        EXPECT_EQ(manager.consume_return_position(), std::nullopt);
    }
}

using velmora::testing::TestGate;

// The server's arrival spot for a player leaving a dungeon: 50 px below the entrance
// gatekeeper of that dungeon, in the zone the dungeon leads back to, and nowhere else.
TEST(DungeonManager, TheReturnSpotIsBelowTheEntranceGatekeeperOfTheDungeonLeft) {
    using Mode = game::DungeonGate::Mode;
    const std::string grotte = DungeonManager::zone_path("Scenes/zone/grotte_varth");
    const std::string back = DungeonManager::return_scene_of(grotte);
    const std::string elsewhere = DungeonManager::zone_path("Scenes/zone/olvaris");
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    // Two zones hang under one tree, as on a server hosting several scenes, so a search over the
    // whole tree could find a gatekeeper in the wrong one.
    auto* zone = tree.root()->add_child(std::make_unique<engine::WorldNode>("Retour"));
    auto* other_zone = tree.root()->add_child(std::make_unique<engine::WorldNode>("Ailleurs"));
    struct Gate {
        std::string dungeon;
        Mode mode;
        engine::Vec2 at;
        // Whether the gatekeeper joins the group the search goes through; one left out of it must
        // not be found.
        bool in_npcs = true;
    };
    const Gate entrance{grotte, Mode::DUNGEON_ENTRANCE, {300, 400}};
    struct Case {
        const char* what;
        std::string from, to;
        std::vector<Gate> gates;
        bool other_zone_only;  // the gates stand in another hosted scene than the one arrived in
        std::optional<engine::Vec2> spot;
    };
    // The first case puts two decoys ahead of the right gatekeeper, one for the table's first
    // dungeon and one in exit mode, so taking the first gate found would fail. The match at (300,
    // 400) gives (300, 450). Each later case spoils one condition and expects no spot.
    const Case cases[] = {
        {"out of the dungeon, keys and all",
         grotte + ":p7",
         back,
         {{DungeonManager::DUNGEONS.front().zone, Mode::DUNGEON_ENTRANCE, {10, 10}},
          {grotte, Mode::DUNGEON_EXIT, {20, 20}},
          entrance},
         false,
         engine::Vec2{300, 450}},
        {"out of the dungeon into another zone", grotte + ":p7", elsewhere, {entrance}, false, std::nullopt},
        {"from a zone that is no dungeon", elsewhere, back, {entrance}, false, std::nullopt},
        {"only an exit gatekeeper", grotte, back, {{grotte, Mode::DUNGEON_EXIT, {20, 20}}}, false, std::nullopt},
        {"a gatekeeper outside the group",
         grotte,
         back,
         {{grotte, Mode::DUNGEON_ENTRANCE, {300, 400}, false}},
         false,
         std::nullopt},
        {"the gatekeeper in another zone's scene", grotte, back, {entrance}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arrival zone passed below is always the first one; only the gates move.
        engine::Node* home = c.other_zone_only ? other_zone : zone;
        std::vector<engine::Node*> placed;
        for (const Gate& g : c.gates)
            placed.push_back(home->add_child(std::make_unique<TestGate>(g.dungeon, g.mode, g.at, g.in_npcs)));
        EXPECT_EQ(DungeonManager::return_spot(tree, c.from, c.to, zone), c.spot);
        // Gates must go before the next case: a leftover entrance would give a spot where only an
        // exit gatekeeper is meant to stand.
        for (engine::Node* g : placed) home->remove_child(g);
    }
}

TEST(DungeonManager, LayoutsLoadOnceAndMissesAreRemembered) {
    engine::ResourceCache cache(0);
    DungeonManager manager(cache);
    manager.preload_layouts();
    for (const auto& row : DungeonManager::DUNGEONS) {
        SCOPED_TRACE(row.zone);
        // Every row but the arena must have a layout that loads, so a missing or broken layout
        // file fails here under its zone's name.
        EXPECT_EQ(manager.monster_layout(row.zone) != nullptr, !row.arena);
    }
    EXPECT_EQ(manager.monster_layout("nowhere"), nullptr);
    // Counted after the first miss, so whatever that lookup stored is included and the repeated
    // one must add nothing.
    const size_t cached = manager.cached_layouts();
    EXPECT_EQ(manager.monster_layout("nowhere"), nullptr);
    EXPECT_EQ(manager.cached_layouts(), cached);
    manager.keep_only_layout(DungeonManager::DUNGEONS.front().zone);
    // Everything but the named layout is dropped, whatever the earlier lookups left behind.
    EXPECT_EQ(manager.cached_layouts(), 1u);
}

TEST(DungeonLayout, EntriesWithoutASceneAreSkipped) {
    // Five entries, one usable. The others have no scene, are null, climb out of the data folder
    // with "..", or give a number as the scene; each is skipped without rejecting the whole
    // layout.
    auto layout = game::DungeonLayout::from_record(engine::Variant::parse(R"({"monsters": [
        {"monster_scene": "Scenes/monstre/fellox", "position": {"x": 10, "y": 20}, "optional": true,
         "child_overrides": {"AI": {"spells": ["Spells/x"]}, "bad": 3}},
        {}, null, {"monster_scene": "../../etc/passwd"}, {"monster_scene": 5}
    ]})"));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->monsters.size(), 1u);
    const auto& m = layout->monsters[0];
    EXPECT_EQ(m.monster_scene, "Scenes/monstre/fellox");
    EXPECT_EQ(m.position, (engine::Vec2{10, 20}));
    // The record names no scale, so the default of one applies.
    EXPECT_EQ(m.scale, (engine::Vec2{1, 1}));
    EXPECT_TRUE(m.optional);
    EXPECT_TRUE(m.child_overrides.contains("AI"));
    // Overrides are kept per child only when they are objects; the number 3 is dropped while its
    // neighbour AI stays.
    EXPECT_FALSE(m.child_overrides.contains("bad"));
    // Compared as records: writing, reading and writing again must change nothing, defaults and
    // dropped entries included.
    auto again = game::DungeonLayout::from_record(layout->to_record());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->to_record(), layout->to_record());
    // A record that is not an object gives null, unlike an object whose entries are partly bad.
    EXPECT_EQ(game::DungeonLayout::from_record(engine::Variant::array()), nullptr);
}
