#pragma once
// A dedicated server on the in-memory transport with its own user folder, accounts that
// log in cheaply, hosted character records written by hand, and avatars placed by hand
// under Players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/account/password_hasher.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "support/loopback_world.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {

class WorldServer : public ::testing::Test, public LoopbackWorld {
protected:
    static constexpr int PORT = 47811;

    void SetUp() override { engine::set_user_dir(user.path); }
    void TearDown() override {
        peers.clear();
        if (_own_data) {
            engine::ResourceCache::shared().clear();
            engine::set_data_root(VELMORA_DATA_DIR);
        }
    }

    // Hosts this data root's zones, one empty map per name, instead of none.
    void host_zones(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // clang-format off
            const engine::Variant map = {{"type", "map"}, {"orientation", "orthogonal"}, {"width", 4}, {"height", 4},
                                         {"tilewidth", 32}, {"tileheight", 32}, {"infinite", false},
                                         {"tilesets", engine::Variant::array()}, {"layers", engine::Variant::array()}};
            // clang-format on
            test::write_raw(data.path / "Scenes" / "zone" / (name + ".tmj"), map.dump());
        }
        engine::ResourceCache::shared().clear();
        engine::set_data_root(data.path);
        _own_data = true;
    }

    void add_account(const std::string& name, const std::string& password) {
        const auto file = user.path / "accounts.json";
        engine::Variant table = engine::read_json(file, true).value_or(engine::Variant::object());
        const std::string salt = "0123456789abcdef0123456789abcdef";
        table[name] = {
            {"salt", salt}, {"created", 1700000000}, {"hash", game::PasswordHasher::hash_password(password, salt)}};
        test::write_raw(file, table.dump());
    }
    // A hosted character record with the fields the roster reads.
    void write_character(const std::string& id, const std::string& owner, const std::string& name,
                         const std::string& class_id, engine::Variant level, engine::Variant xp) {
        engine::Variant record = {
            {"owner", owner}, {"character_name", name}, {"class_id", class_id}, {"level", level}, {"xp", xp}};
        test::write_raw(user.path / "hosted_saves" / (id + ".json"), record.dump());
    }

    // The accounts "Alice" and "Bob" (password "pw") exist from the start.
    GamePeer& start_server() {
        add_account("Alice", "pw");
        add_account("Bob", "pw");
        server = add_peer({"--test-client", "--port=" + std::to_string(PORT)});
        // Without zones of its own the test hosts none (the real world takes long to build).
        if (!_own_data) server->manager->hooks().load_world = [] { return 0; };
        step();
        EXPECT_EQ(server->manager->host_dedicated_server(), 0);
        step();
        return *server;
    }
    game::NetworkManager& nm() { return *server->manager; }

    GamePeer* connect() { return connect_client(PORT); }
    // A connected client logged in to `account`.
    GamePeer* logged_in(const std::string& account) {
        GamePeer* c = connect();
        c->manager->request_login(account, "pw");
        step(4);
        EXPECT_TRUE(c->manager->logged_in) << account;
        return c;
    }
    int peer_of(GamePeer* c) const { return c->session.own_peer_id(); }

    // An avatar under Players: a player's (authority its peer) or a hero (the server's).
    game::PlayerCharacter* add_avatar(const std::string& node_name, const std::string& name, int authority_peer,
                                      const std::string& zone = "") {
        auto made = std::make_unique<game::PlayerCharacter>(node_name);
        made->character_name = name;
        made->current_zone = zone;
        if (authority_peer > 1) made->set_authority_peer(authority_peer);
        return nm().players_root->add_child(std::move(made));
    }

    test::TempDir user;
    test::TempDir data;
    GamePeer* server = nullptr;
    bool _own_data = false;
};

}  // namespace velmora::testing
