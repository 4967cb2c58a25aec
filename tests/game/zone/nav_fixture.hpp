#pragma once
// What the navigation tests share: a tree with its physics world, zone maps written into
// a private data root (small square and isometric maps made here, and copies of the real
// zone maps), and the two ways a zone reaches the tree: as a client's current scene, or
// hosted by a network manager playing the dedicated server.
//
// The real maps are copied with their zone limit layer and outline object naming the
// zone limit classes, which is how the zone code finds them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/rect.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/map_shape_receiver.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/world/world_map_classes.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_nav.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"

namespace velmora::nav_test {

using engine::Cell;
using engine::Node;
using engine::Variant;
using engine::Vec2;

// A wall drawn as a rectangle on a square map's object layer, on physics layer 1.
class NavTestWall : public engine::StaticBody, public engine::MapShapeReceiver {
public:
    void receive_map_shape(const engine::MapShape& shape) override {
        add_shape(engine::PhysicsShape::rectangle(shape.size),
                  engine::Transform::from_parts(shape.size * 0.5, 0.0, {1.0, 1.0}));
    }
};

// A walking unit: its body point (collision shape child) sits `body` below its origin.
class NavTestMover : public engine::WorldNode, public game::ZoneEntity {
public:
    explicit NavTestMover(std::string name = "Mover", Vec2 body = {0, 10}) : engine::WorldNode(std::move(name)) {
        auto shape = std::make_unique<engine::ShapeNode>("Shape");
        shape->set_position(body);
        add_child(std::move(shape));
    }
};

inline void register_nav_classes() {
    auto& registry = engine::ClassRegistry::shared();
    game::WorldMapClasses::register_into(registry);
    // The real town and forest maps place talking characters.
    game::NpcClasses::register_into(registry);
    if (!registry.has("NavTestWall")) registry.add_class<NavTestWall>("NavTestWall", "StaticBody");
}

inline Variant polygon_object(int id, Vec2 at, const std::vector<Vec2>& points) {
    Variant poly = Variant::array();
    for (Vec2 p : points) poly.push_back({{"x", p.x}, {"y", p.y}});
    return {{"id", id},   {"name", "Contour"}, {"type", "ZoneOutline"}, {"x", at.x},       {"y", at.y},
            {"width", 0}, {"height", 0},       {"rotation", 0},         {"visible", true}, {"polygon", poly}};
}

inline Variant limit_layer(int id, const Variant& contour) {
    // clang-format off
    return {{"type", "objectgroup"}, {"id", id}, {"name", "Map_Limit"}, {"class", "MapLimit"},
            {"visible", true},       {"opacity", 1}, {"x", 0}, {"y", 0}, {"draworder", "index"},
            {"objects", Variant::array({contour})}};
    // clang-format on
}

// A square zone of `size` px whose outline is the rectangle `outline` (an empty list: no
// limit layer) and whose walls are the given rectangles (x, y, w, h).
inline Variant square_map(Vec2 size, const std::vector<Vec2>& outline, const std::vector<engine::Rect>& walls = {}) {
    Variant layers = Variant::array();
    if (!outline.empty()) layers.push_back(limit_layer(1, polygon_object(1, {0, 0}, outline)));
    Variant objects = Variant::array();
    int id = 10;
    // clang-format off
    for (const engine::Rect& r : walls)
        objects.push_back({{"id", id++},           {"name", "Mur"},      {"type", "NavTestWall"},
                           {"x", r.position.x},    {"y", r.position.y},  {"width", r.size.x},
                           {"height", r.size.y},   {"rotation", 0},      {"visible", true}});
    layers.push_back({{"type", "objectgroup"}, {"id", 2}, {"name", "Murs"}, {"visible", true}, {"opacity", 1},
                      {"x", 0}, {"y", 0}, {"draworder", "index"}, {"objects", objects}});
    return {{"type", "map"},          {"version", "1.10"},   {"orientation", "orthogonal"},
            {"renderorder", "right-down"}, {"width", static_cast<int>(size.x / 32)},
            {"height", static_cast<int>(size.y / 32)}, {"tilewidth", 32}, {"tileheight", 32},
            {"infinite", false},      {"nextlayerid", 3},    {"nextobjectid", 100},
            {"tilesets", Variant::array()}, {"layers", layers}};
    // clang-format on
}

// An isometric zone of `rows` (strings of '#' wall and '.' floor, one per cell row y, one
// character per cell x) on the real collision tile set, its outline around every cell.
inline Variant iso_map(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    Variant data = Variant::array();
    for (const std::string& row : rows)
        for (char c : row) data.push_back(c == '#' ? 1 : 0);
    const double th = 32;
    Variant contour = polygon_object(1, {0, 0}, {{0, 0}, {w * th, 0}, {w * th, h * th}, {0, h * th}});
    // clang-format off
    Variant collision = {{"type", "tilelayer"}, {"id", 1}, {"name", "Collision"}, {"visible", true},
                         {"opacity", 1},       {"x", 0},  {"y", 0},              {"width", w},
                         {"height", h},        {"data", data}};
    return {{"type", "map"},          {"version", "1.10"},  {"orientation", "isometric"},
            {"renderorder", "right-down"}, {"width", w}, {"height", h}, {"tilewidth", 64},
            {"tileheight", 32},       {"infinite", false},  {"nextlayerid", 3}, {"nextobjectid", 100},
            {"tilesets", Variant::array({{{"firstgid", 1}, {"source", "tilesets/collision_iso.tsj"}}})},
            {"layers", Variant::array({collision, limit_layer(2, contour)})}};
    // clang-format on
}

// A 480 x 480 zone cut by WALL, a wall from x 220 to 260, from the top down to y 350: the
// left and right halves meet only below it.
inline const engine::Rect WALL(220, 0, 40, 350);
inline Variant walled_square() { return square_map({480, 480}, {{0, 0}, {480, 0}, {480, 480}, {0, 480}}, {WALL}); }

// Whether the worker answered the request within 10 s; false for no request.
inline bool wait_done(game::ZoneNav& nav, const std::shared_ptr<game::ZoneNav::PathRequest>& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (request && !nav.is_request_done(request)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return request != nullptr;
}

class NavWorld : public ::testing::Test {
protected:
    void SetUp() override {
        register_nav_classes();
        engine::set_user_dir(user.path);
        engine::ResourceCache::shared().clear();
        const auto tilesets = data.path / "Scenes" / "zone" / "tilesets";
        std::filesystem::create_directories(tilesets);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(VELMORA_DATA_DIR) / "Scenes/zone/tilesets"))
            std::filesystem::copy_file(entry.path(), tilesets / entry.path().filename());
        engine::set_data_root(data.path);
        tree.root()->add_child(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        engine::ResourceCache::shared().clear();
        engine::set_data_root(VELMORA_DATA_DIR);
    }

    void write_zone(const std::string& name, const Variant& map) {
        test::write_raw(data.path / "Scenes" / "zone" / (name + ".tmj"), map.dump());
    }
    // A real zone map, beside the test's own maps.
    void copy_real_zone(const std::string& name) {
        const std::string file = name + ".tmj";
        std::filesystem::copy_file(std::filesystem::path(VELMORA_DATA_DIR) / "Scenes" / "zone" / file,
                                   data.path / "Scenes" / "zone" / file);
    }
    static std::string zone(const std::string& name) { return game::DungeonManager::zone_path("Scenes/zone/" + name); }

    // --- a client ------------------------------------------------------------------------
    // Builds the zone and makes it the current scene; the zone's readiness runs at once.
    Node* enter_zone(const std::string& name) {
        auto root = engine::ZoneMap::build_path("Scenes/zone/" + name, game::ZoneLoader::zone_cache());
        EXPECT_TRUE(root) << name;
        if (!root) return nullptr;
        Node* scene = game::ZoneLoader::set_current_scene(&tree, std::move(root));
        step();
        return scene;
    }
    game::ZoneNav* client_nav(const std::string& name) {
        game::ZoneNav* nav = game::ZoneNav::for_zone(&tree, zone(name));
        EXPECT_TRUE(nav) << name;
        return nav;
    }
    // The navigation of the current zone, built frame by frame until ready.
    game::ZoneNav* built_client_nav(const std::string& name, int max_frames = 1000) {
        game::ZoneNav* nav = client_nav(name);
        for (int i = 0; nav && !nav->is_ready() && i < max_frames; ++i) step();
        EXPECT_TRUE(nav && nav->is_ready()) << name;
        return nav;
    }

    // --- the dedicated server ------------------------------------------------------------
    game::NetworkManager& server() {
        if (!_manager) {
            game::GameAssembly::Setup setup;
            setup.clock = &tree.clock();
            _game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
            _manager = &_game->network();
            _manager->is_dedicated_server = true;
        }
        return *_manager;
    }
    void host(const std::string& name) { server().zones().ensure_zone_loaded(zone(name)); }

    // One frame of 25 ms: the fixed step, then the frame (deferred calls run at its end).
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock.advance_msec(25);
            tree.process_fixed(0.025);
            tree.process_frame(0.025);
        }
    }

    NavTestMover* add_mover(const std::string& zone_path, Vec2 at, std::string name = "Mover") {
        auto made = std::make_unique<NavTestMover>(std::move(name));
        made->current_zone = zone_path;
        made->set_position(at);
        return tree.root()->add_child(std::move(made));
    }

    test::TempDir data;
    test::TempDir user;
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{"--test-client"}};

private:
    std::unique_ptr<game::GameAssembly> _game;
    game::NetworkManager* _manager = nullptr;
};

}  // namespace velmora::nav_test
