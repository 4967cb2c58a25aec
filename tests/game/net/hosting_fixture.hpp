/*
 * Lets a test host zones, fill them and advance time by hand, all in one process. A test writes
 * its maps, points the data root at them, calls host() and then adds players and monsters, with
 * step() moving the clock and the tree together. The maps and the data root have to be ready
 * before host(), because that call loads the zones. The game assembly is built at the first call
 * of manager(), which host() and the add functions go through, and the later calls share it.
 */
#pragma once
// A dedicated server's world without a socket: a tree with its physics world and a network
// manager playing the server, over a zone folder of small maps in a temporary data root
// (or the real data). Players and monsters are built by hand under the entity roots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/map_shape_receiver.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/world/world_map_classes.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {

// A wall drawn as a rectangle on a map's object layer.
class TestWall : public engine::StaticBody, public engine::MapShapeReceiver {
public:
    // A map rectangle is placed by its top-left corner and a physics rectangle by its centre,
    // hence the shift by half the size: a 64 × 32 wall is moved by (32, 16).
    void receive_map_shape(const engine::MapShape& shape) override {
        add_shape(engine::PhysicsShape::rectangle(shape.size),
                  engine::Transform::from_parts(shape.size * 0.5, 0.0, {1.0, 1.0}));
    }
};

// A monster placed by hand in a zone scene.
class TestScenePlacedMonster : public game::Monster {
public:
    // No builder adds the group here, so the class joins it by itself.
    TestScenePlacedMonster() { add_to_group("enemies"); }
    int visibility_refreshes = 0;
    // Counts the calls in place of the real refresh, so a test can tell how often one was asked
    // for.
    void refresh_visibility() override { ++visibility_refreshes; }
};

// The registry is shared by the whole process while every test's SetUp calls this, so each
// registration is guarded. One class name stands for its whole group: SensorArea for the physics
// classes, MapLimit for the map classes. The physics classes come first because TestWall names
// StaticBody as its base.
inline void register_test_map_classes() {
    auto& registry = engine::ClassRegistry::shared();
    if (!registry.has("SensorArea")) engine::PhysicsClasses::register_into(registry);
    if (!registry.has("MapLimit")) game::WorldMapClasses::register_into(registry);
    if (!registry.has("TestWall")) registry.add_class<TestWall>("TestWall", "StaticBody");
    if (!registry.has("TestScenePlacedMonster"))
        registry.add_class<TestScenePlacedMonster>("TestScenePlacedMonster", "WorldNode");
}

inline engine::Variant map_object(int id, const std::string& name, const std::string& type, double x, double y,
                                  double w = 0, double h = 0) {
    engine::Variant o = {{"id", id},   {"name", name}, {"type", type},  {"x", x},         {"y", y},
                         {"width", w}, {"height", h},  {"rotation", 0}, {"visible", true}};
    // An object without a size is marked as a point, as the Tiled format does; giving either a
    // width or a height makes it a rectangle.
    if (w == 0 && h == 0) o["point"] = true;
    return o;
}

// A 256 px square map whose objects stand on the layer "Reperes"; with `limited`, a zone
// limit layer outlines the whole map, so the zone gets a navigation.
inline std::string small_map(const engine::Variant& objects, bool limited = false) {
    // clang-format off
    engine::Variant layer = {{"type", "objectgroup"}, {"id", 1},         {"name", "Reperes"},  {"visible", true},
                             {"opacity", 1},          {"x", 0},          {"y", 0},             {"draworder", "topdown"},
                             {"objects", objects}};
    // clang-format on
    engine::Variant layers = engine::Variant::array({layer});
    // The outline takes object id 30, so with `limited` the objects passed in need other ids.
    if (limited) {
        engine::Variant outline = engine::Variant::array();
        // The corners are relative to the object's own position, here the origin, and span 8 tiles
        // of 32 px = 256. The polygon closes itself, so the first corner is not repeated.
        for (auto [x, y] : {std::pair{0, 0}, {256, 0}, {256, 256}, {0, 256}}) outline.push_back({{"x", x}, {"y", y}});
        // clang-format off
        engine::Variant contour = {{"id", 30},    {"name", "Contour"}, {"type", "ZoneOutline"}, {"x", 0},
                                   {"y", 0},      {"width", 0},        {"height", 0},           {"rotation", 0},
                                   {"visible", true}, {"polygon", outline}};
        layers.push_back({{"type", "objectgroup"}, {"id", 2},      {"name", "Map_Limit"}, {"class", "MapLimit"},
                          {"visible", true},       {"opacity", 1}, {"x", 0},              {"y", 0},
                          {"draworder", "index"},  {"objects", engine::Variant::array({contour})}});
        // clang-format on
    }
    // clang-format off
    engine::Variant map = {{"type", "map"},       {"version", "1.10"},   {"orientation", "orthogonal"},
                           {"renderorder", "right-down"}, {"width", 8}, {"height", 8},
                           {"tilewidth", 32},     {"tileheight", 32},    {"infinite", false},
                           {"nextlayerid", 3},    {"nextobjectid", 40},  {"tilesets", engine::Variant::array()},
                           {"layers", layers}};
    // clang-format on
    return map.dump();
}

// Base for tests of a hosting server. Each test gets its own tree, clock, network and temporary
// folders, while the class registry, the resource cache and the data root are shared by the
// process.
class HostingWorld : public ::testing::Test {
protected:
    void SetUp() override {
        register_test_map_classes();
        engine::set_user_dir(user.path);
        // Zone maps of different tests can have the same path, so a cached one from an earlier
        // test must not be served here.
        engine::ResourceCache::shared().clear();
        tree.root()->add_child(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        engine::ResourceCache::shared().clear();
        // The temporary folder goes away with the test, so the shared data root has to point at
        // the real data again.
        engine::set_data_root(VELMORA_DATA_DIR);
    }

    // A zone map in the temporary data root: "Scenes/zone/<name>.tmj".
    void write_zone(const std::string& name, const engine::Variant& objects = engine::Variant::array(),
                    bool limited = false) {
        test::write_raw(data.path / "Scenes" / "zone" / (name + ".tmj"), small_map(objects, limited));
    }
    // Kept apart from SetUp so that a test can stay on the real data. It has to come before
    // host().
    void use_temp_data() { engine::set_data_root(data.path); }

    // Gives the path in the form the dungeon manager uses, to be passed as the zone of players and
    // monsters.
    static std::string zone(const std::string& name) { return game::DungeonManager::zone_path("Scenes/zone/" + name); }

    game::NetworkManager& manager() {
        if (!_manager) {
            game::GameAssembly::Setup setup;
            // The game reads the same clock as the tree, the one that step() advances by hand.
            setup.clock = &tree.clock();
            _game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
            _manager = &_game->network();
        }
        return *_manager;
    }
    // Plays the dedicated server's start: every zone hosted, then the sleeper last.
    void host(bool with_sleeper = true) {
        // Set before the zones are loaded, so that the loading already runs as a dedicated server.
        manager().is_dedicated_server = true;
        manager().zones().preload_all_zones();
        // Without a sleeper the pointer stays null, so such a test must not use it.
        if (with_sleeper) sleeper = manager().add_child(std::make_unique<game::ServerZoneSleep>());
    }

    game::PlayerCharacter* add_player(const std::string& zone_path, engine::Vec2 at) {
        // The counter starts at 1 and gives each player a name of its own: Player_1, then
        // Player_2.
        auto made = std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(++_players));
        made->current_zone = zone_path;
        made->set_position(at);
        made->add_to_group("player");
        // Zone, position and group are set before the node joins the tree, so whatever runs on
        // entering finds them in place.
        return manager().players_root->add_child(std::move(made));
    }
    game::Monster* add_monster(const std::string& zone_path, engine::Vec2 at, const std::string& pack = "") {
        auto made = make_monster(zone_path, at, pack);
        return manager().monsters_root->add_child(std::move(made));
    }
    // Returns a monster that is not yet in the tree. The caller owns it and has to add it
    // somewhere, or it is destroyed with the pointer.
    std::unique_ptr<game::Monster> make_monster(const std::string& zone_path, engine::Vec2 at,
                                                const std::string& pack = "") {
        auto made = std::make_unique<game::Monster>("Monster_" + std::to_string(++_monsters));
        made->current_zone = zone_path;
        made->set_position(at);
        made->add_to_group("enemies");
        auto* ai = made->add_child(std::make_unique<game::MonsterAI>());
        // An empty `pack` means a solo monster.
        ai->pack_id = pack;
        return made;
    }
    // Looks the brain up by the node name "AI", so a monster whose brain has another name is not
    // served by this.
    static game::MonsterAI* ai(game::Monster* monster) { return monster->find_as<game::MonsterAI>("AI"); }
    static bool asleep(const engine::Node* node) { return game::ServerZoneSleep::is_asleep(node); }

    // One server frame of 25 ms: the fixed step (the sleeper runs first), then the frame.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the two tree steps so that both see the new time. The 25 ms
            // and both 0.025 have to change together; 40 frames make one second.
            clock.advance_msec(25);
            tree.process_fixed(0.025);
            tree.process_frame(0.025);
        }
    }

    test::TempDir data;
    test::TempDir user;
    engine::ManualClock clock;
    // Members are destroyed in reverse order. The tree comes after the clock it refers to, the
    // factory after its network, and the game assembly after all of them, so it goes first while
    // they still exist.
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{"--test-client"}};
    game::ServerZoneSleep* sleeper = nullptr;

private:
    std::unique_ptr<game::GameAssembly> _game;
    // Points into the assembly held by `_game` and owns nothing; null means that the game is not
    // built yet.
    game::NetworkManager* _manager = nullptr;
    int _players = 0;
    int _monsters = 0;
};

}  // namespace velmora::testing
