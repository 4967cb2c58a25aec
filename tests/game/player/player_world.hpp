#pragma once
// A small world for avatar state tests: an offline game or a server with clients on the
// loopback network, avatars made by hand under the players root (statistics and inventory
// included), and item instances of the packaged catalogue.
#include <memory>
#include <string>

#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "support/item_test_data.hpp"
#include "support/loopback_world.hpp"

namespace velmora::test {

inline constexpr const char* RUBY_RING = "Items/anneau_rubis";
inline constexpr const char* SAPPHIRE_RING = "Items/anneau_saphir";
inline constexpr const char* AMULET = "Items/amulette_veilleur";
inline constexpr const char* APPRENTICE_HAT = "Items/chapeau_apprenti";
inline constexpr const char* APPRENTICE_CAPE = "Items/cape_apprenti";
inline constexpr const char* PARTY_HAT = "Items/Cosmetiques/chapeau_fete";
inline constexpr const char* WOLF_PET = "Items/Familiers/familier_loup";
inline constexpr const char* LIFE_POTION = "Items/Potions/potion_vie_mineure";
inline constexpr const char* MANA_POTION = "Items/Potions/potion_mana_mineure";
inline constexpr const char* POWDER = "Items/poudres/poudre_mineure";
inline constexpr const char* AMETHYST_GEM = "Items/Gems/gemme_amethyste_03";

inline game::ItemData make_item(const char* path, int64_t quantity = 1) {
    auto t = game::ItemData::load_template(path);
    EXPECT_TRUE(t) << path;
    game::ItemData item = t ? t->create_instance() : game::ItemData();
    item.quantity = quantity;
    return item;
}

class PlayerWorld : public velmora::testing::LoopbackWorld {
public:
    ~PlayerWorld() { peers.clear(); }

    static constexpr int PORT = 47931;

    velmora::testing::GamePeer& offline() { return *add_peer({"--test-client"}); }
    velmora::testing::GamePeer& start_server() {
        server = add_peer({"--test-client", "--port=" + std::to_string(PORT)});
        server->manager->hooks().load_world = [] { return 0; };
        EXPECT_EQ(server->manager->host_dedicated_server(), 0);
        step();
        return *server;
    }
    velmora::testing::GamePeer& join() { return *connect_client(PORT); }

    // An avatar "Player_<peer>" owned by `peer`, level 20, 10 of 1000 vitality, its state
    // loaded (as the server marks it once the full save is in).
    game::PlayerCharacter* add_avatar(velmora::testing::GamePeer& on, int peer) {
        auto avatar = std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(peer));
        avatar->set_authority_peer(peer);
        avatar->current_zone = "Scenes/zone/olvaris";
        avatar->server_state_ready = true;
        game::PlayerCharacter* placed = on.manager->players_root->add_child(std::move(avatar));
        // Known by its identity, as a spawned avatar is: what the server says of it applies.
        placed->apply_network_identity(engine::Variant{{"id", "test_" + std::to_string(peer)}});
        game::CharacterStats* s = placed->stats();
        s->level = 20;
        s->max_vitality = 1000.0;
        s->vitality = 10.0;
        s->max_mana = 1000.0;
        s->mana = 5.0;
        s->vitality_regen = 0.0;
        s->mana_regen = 0.0;
        return placed;
    }
    // Puts an item in the bag and gives back its uid.
    static int64_t give(game::PlayerCharacter* avatar, const char* path, int64_t quantity = 1) {
        game::PlayerInventory& bag = avatar->inventory();
        EXPECT_TRUE(bag.add_item(make_item(path, quantity))) << path;
        return bag.items.back().uid;
    }

    velmora::testing::GamePeer* server = nullptr;
    FixtureUserDir user_dir;
};

// A server and one player on it: the player's avatar on the server at (500, 500), where the
// server's searches near the avatar look, and its mirror on the player's client.
class OnlinePlayerWorld : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override {
        start_server();
        owner = &join();
        owner_peer = owner->session.own_peer_id();
        on_server = add_avatar(*server, owner_peer);
        on_server->set_position({500, 500});
        mirror = add_avatar(*owner, owner_peer);
        step(2);
    }

    velmora::testing::GamePeer* owner = nullptr;
    int owner_peer = 0;
    game::PlayerCharacter* on_server = nullptr;
    game::PlayerCharacter* mirror = nullptr;
};

}  // namespace velmora::test
