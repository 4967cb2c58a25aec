#pragma once
// HostedCombatWorld: the CombatWorld of a real game, answered from the tree of one
// NetworkManager: the dedicated server, or the offline game where the local process is
// the authority. Owners come from the units' metadata and network authority, avatars from
// the players root, zones, families and packs from the unit classes, item templates from
// the checked loader, and ground drops go out through the manager's item spawner.
//
// Parties, heroes and dungeon instance counts come from the manager's doors (neutral until
// their subsystems exist); pet feeding answers neutrally here: no feeding. The manager is held by reference id and
// every node handed back is one that still lives and is not being freed. Main thread, authority side.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "game/combat/combat_world.hpp"

namespace velmora::game {

class NetworkManager;

class HostedCombatWorld : public CombatWorld {
public:
    // The arena token every monster kill may drop.
    static constexpr const char* ARENA_TOKEN_PATH = "Items/jeton_arene";

    explicit HostedCombatWorld(NetworkManager& network);

    bool is_host() const override;
    engine::Node* summoner_of(engine::Node* unit) override;
    int64_t owner_peer_of(engine::Node* unit) override;
    std::vector<engine::Node*> characters_of(int64_t peer) override;
    std::vector<int64_t> party_members(int64_t peer) override;
    engine::Node* player_avatar(int64_t peer) override;
    std::string zone_of(engine::Node* unit) override;
    std::string family_of(engine::Node* unit) override;
    void feed_pet(engine::Node* character, const std::string& family) override;
    void note_hero_interaction(engine::Node* actor, engine::Node* target) override;
    std::string pack_id(engine::Node* monster) override;
    std::vector<engine::Node*> pack_mates(engine::Node* monster) override;
    int64_t instance_character_count(const std::string& zone) override;
    std::shared_ptr<const ItemData> item_template(const std::string& path) override;
    std::shared_ptr<const ItemData> arena_token_template() override;
    void drop_item(ItemData item, engine::Vec2 position, const std::string& zone,
                   const std::vector<int64_t>& owners) override;
    void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                     const std::vector<int64_t>& owners) override;

    // The manager this world answers for; null once it is gone or being freed.
    NetworkManager* network() const;
    // Whether this world answers for that very manager (alive or not).
    bool serves(const NetworkManager& network) const;
    bool network_alive() const { return _network.alive(); }

private:
    engine::NodeRef<NetworkManager> _network;
};

}  // namespace velmora::game
