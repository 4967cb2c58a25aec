#pragma once
// A small world for ground-item tests: peers (an offline game, or a server and clients on
// the loopback network), avatars made by hand under the players root with an inventory,
// and drops placed by hand or through the item spawner. Avatars and drops are built here
// rather than through the login road so that each test states only what it checks.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/ground_item.hpp"
#include "support/item_test_data.hpp"
#include "support/loopback_world.hpp"

namespace velmora::test {

inline constexpr const char* ZONE = "Scenes/zone/olvaris";
inline constexpr const char* OTHER_ZONE = "Scenes/zone/grotte_varth";
inline constexpr const char* SWORD = "Items/epee_apprenti";
inline constexpr const char* POWDER = "Items/poudres/poudre_mineure";

inline game::ItemData instance_of(const char* path) {
    auto t = game::ItemData::load_template(path);
    EXPECT_TRUE(t) << path;
    return t ? t->create_instance() : game::ItemData();
}

class GroundWorld : public velmora::testing::LoopbackWorld {
public:
    // The peers go before the user folder they save into.
    ~GroundWorld() { peers.clear(); }

    static constexpr int PORT = 47911;

    // An offline game: a manager without a transport.
    velmora::testing::GamePeer& offline() { return *add_peer({"--test-client"}); }

    velmora::testing::GamePeer& start_server() {
        server = add_peer({"--test-client", "--port=" + std::to_string(PORT)});
        server->manager->hooks().load_world = [] { return 0; };
        EXPECT_EQ(server->manager->host_dedicated_server(), 0);
        velmora::testing::pump(clock, all());
        return *server;
    }
    velmora::testing::GamePeer& connect_client() {
        auto* c = add_peer({"--test-client"});
        EXPECT_EQ(c->manager->join_game("ws://localhost:" + std::to_string(PORT)), 0);
        velmora::testing::pump(clock, all(), 3);
        EXPECT_GT(c->session.own_peer_id(), 1);
        return *c;
    }
    void pump(int frames = 1) { step(frames); }

    // An avatar "Player_<peer>" owned by `peer`, with its empty bag and 100 sivres.
    game::PlayerCharacter* add_avatar(velmora::testing::GamePeer& on, int peer, const std::string& zone,
                                      engine::Vec2 position = {}) {
        auto avatar = std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(peer));
        avatar->set_authority_peer(peer);
        avatar->current_zone = zone;
        avatar->set_position(position);
        avatar->inventory().sivres = 100;
        avatar->server_state_ready = true;  // as after its save was loaded
        return on.manager->players_root->add_child(std::move(avatar));
    }
    static game::PlayerInventory& bag(engine::Node* avatar) {
        return *dynamic_cast<game::PlayerInventory*>(avatar->find_child("Inventory"));
    }

    // A drop placed straight under the ground items root (not replicated): the same path
    // on every peer it is made on.
    game::GroundItem* place_drop(velmora::testing::GamePeer& on, const std::string& name, const std::string& zone,
                                 std::vector<int> owners = {}, engine::Vec2 position = {}) {
        auto drop = std::make_unique<game::GroundItem>(name);
        drop->current_zone = zone;
        drop->owners = std::move(owners);
        drop->set_position(position);
        return on.manager->items_root->add_child(std::move(drop));
    }
    static game::GroundItem* drop_named(velmora::testing::GamePeer& on, const std::string& name) {
        return dynamic_cast<game::GroundItem*>(on.manager->items_root->find_child(name));
    }

    FixtureUserDir user_dir;
    velmora::testing::GamePeer* server = nullptr;
};

}  // namespace velmora::test
