#pragma once
// A dedicated server on the loopback network over a small world of its own (a temporary
// data root whose zone folder holds a few tiny maps, every other packaged folder being the
// real one), its clients, and the hosted characters they claim. Avatars reach the world
// through the real road: the client's zone entry asks, the server answers with a spawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_node.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/hosting_fixture.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/zone/map_limit.hpp"
#include "support/loopback_world.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {

inline std::string zone(const std::string& name) { return game::DungeonManager::zone_path("Scenes/zone/" + name); }

class SpawnWorld : public ::testing::Test {
protected:
    static constexpr int PORT = 47931;
    static constexpr engine::Vec2 OLVARIS_SPAWN{100, 80};

    void SetUp() override {
        register_test_map_classes();
        engine::set_user_dir(user.path);
        namespace fs = std::filesystem;
        // Everything packaged but the scenes is the game's own data.
        for (const auto& entry : fs::directory_iterator(VELMORA_DATA_DIR))
            if (entry.path().filename() != "Scenes")
                fs::create_directory_symlink(entry.path(), data.path / entry.path().filename());
        const auto spawner =
            engine::Variant::array({map_object(1, "PlayerSpawner", "", OLVARIS_SPAWN.x, OLVARIS_SPAWN.y)});
        write_zone("olvaris", spawner);
        write_zone("Zone_Morbel", spawner);
        write_zone("plaine");
        write_zone("grotte_varth");
        write_zone("peninsule_gelees");
        write_zone("Zone_test");
        write_zone("sous/caverne");
        write_zone("tuto/entree");
        test::write_raw(data.path / "Scenes/test/familier.json",
                        R"({"version": 1, "root": {"class": "Pet", "name": "Familier"}})");
        test::write_raw(data.path / "Scenes/test/gobelin.json",
                        R"({"version": 1, "root": {"class": "Monster", "name": "Gobelin", "groups": ["enemies"],
                            "children": [{"class": "MonsterAI", "name": "AI"},
                                         {"class": "CharacterStats", "name": "CharacterStats",
                                          "fields": {"max_vitality": 100}}]}})");
        engine::set_data_root(data.path);
        // The class art the build generates (whatever the test runner's environment says).
        _generated_before = engine::generated_data_root();
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        engine::ResourceCache::shared().clear();
    }
    void TearDown() override {
        world.peers.clear();
        engine::ResourceCache::shared().clear();
        engine::set_data_root(VELMORA_DATA_DIR);
        engine::set_generated_data_root(_generated_before);
    }

    void write_zone(const std::string& name, const engine::Variant& objects = engine::Variant::array()) {
        test::write_raw(data.path / "Scenes" / "zone" / (name + ".tmj"), small_map(objects));
    }

    GamePeer& start_server() {
        server = world.add_peer({"--test-client", "--port=" + std::to_string(PORT)});
        EXPECT_EQ(nm().host_dedicated_server(), 0);
        world.step();
        return *server;
    }
    game::NetworkManager& nm() { return *server->manager; }
    GamePeer* connect() {
        GamePeer* c = world.connect_client(PORT);
        EXPECT_GT(c->session.own_peer_id(), 1);
        return c;
    }
    static int peer_of(GamePeer* c) { return c->session.own_peer_id(); }

    // A hosted character saved in `saved_zone` at `position`, claimed by `peer`; its record.
    engine::Variant claim(int peer, const std::string& saved_zone, engine::Vec2 position = {30, 40}) {
        game::SaveManager& saves = nm().save_manager();
        engine::Variant record =
            saves.create_character("Arlette", "brask", "male", game::SaveManager::hosted_save_dir());
        EXPECT_TRUE(record.is_object() && record.contains("id"));
        record["current_scene"] = saved_zone;
        record["position"] = engine::vec2_to_variant(position);
        record["sivres"] = 1234;
        record["owner"] = "alice";
        const std::string id = record["id"].get<std::string>();
        EXPECT_TRUE(saves.save_character_data(id, record, game::SaveManager::hosted_save_dir()));
        nm().set_peer_character(peer, id);
        return record;
    }
    // The client's side of the claim: the record it got at the confirmation, then the zone
    // entry that its zone's avatar spawner announces.
    void enter(GamePeer* c, const engine::Variant& record, const std::string& zone_path,
               engine::Vec2 default_spawn = OLVARIS_SPAWN) {
        c->manager->pending_local_identity = record;
        c->manager->spawning().on_zone_entered(default_spawn, zone_path);
    }
    // A client with its avatar standing in `zone_path` on every peer that sees it.
    GamePeer* player_in(const std::string& zone_path) {
        GamePeer* c = connect();
        enter(c, claim(peer_of(c), zone_path), zone_path);
        world.step(30);
        EXPECT_NE(nm().player_of(peer_of(c)), nullptr);
        return c;
    }
    game::PlayerCharacter* avatar(GamePeer& on, int peer) {
        return dynamic_cast<game::PlayerCharacter*>(
            on.manager->players_root->find_child("Player_" + std::to_string(peer)));
    }

    // A square limit (0, 0)-(size, size) in the hosted zone.
    void add_square_limit(const std::string& zone_path, double size) {
        engine::Node* root = nm().zones().hosted_zone_root(zone_path);
        ASSERT_NE(root, nullptr);
        auto limit = std::make_unique<game::MapLimit>("Map_Limit");
        limit->add_child(std::make_unique<engine::ShapeNode>(
            "Contour", engine::PhysicsShape::polygon({{0, 0}, {size, 0}, {size, size}, {0, size}})));
        root->add_child(std::move(limit));
    }

    test::TempDir data;
    test::TempDir user;
    LoopbackWorld world;
    GamePeer* server = nullptr;

private:
    std::filesystem::path _generated_before;
};

}  // namespace velmora::testing
