#pragma once
// HostedArenaWorld: the arena's view of the hosted world on the server: the avatars and
// bags of the network manager's players, the arena characters near them, the hosted zones
// (their spawners, limits, ground and walls), the dungeon layouts and the monster spawner.
// The game assembly installs it into the arena; server, main thread.
#include "game/world/arena_world.hpp"

namespace velmora::game {

class DungeonManager;
class NetworkManager;
class PlayerCharacter;

class HostedArenaWorld : public ArenaWorld {
public:
    HostedArenaWorld(NetworkManager& network, DungeonManager& dungeons) : _network(network), _dungeons(dungeons) {}

    bool has_avatar(int peer, bool ready) const override;
    std::optional<engine::Vec2> avatar_position(int peer) const override;
    bool npc_near(int peer, const std::string& npc_name, bool entrance) const override;
    bool take_token(int peer) override;
    std::vector<std::string> give(int peer, int64_t sivres, const std::vector<std::string>& templates) override;
    void save_character(int peer) override;
    void tell(int peer, const std::string& text) override;
    bool send_to_zone(int peer, const std::string& zone) override;
    std::vector<PoolSource> pool_sources() const override;
    int scene_level(const std::string& scene) const override;
    std::vector<engine::Vec2> zone_outline(const std::string& zone) const override;
    engine::Vec2 zone_spawn(const std::string& zone) const override;
    bool is_open_ground(const std::string& zone, engine::Vec2 point, double clearance) const override;
    engine::Node* spawn_monster(engine::Variant payload) override;
    bool is_dead(engine::Node& unit) const override;
    void engage(engine::Node& monster) override;

private:
    PlayerCharacter* avatar(int peer, bool ready) const;

    NetworkManager& _network;
    DungeonManager& _dungeons;
};

}  // namespace velmora::game
