#pragma once
// TravelService: the server's decisions on the avatar's travel requests (ferry, labyrinth
// door, Travik and boat journeys) and on reward totems. The avatar's and the inventory's
// remote handlers check role and sender, then hand over here through their travel hooks;
// offline the same rules run on the local avatar, with the local process as authority.
// It finds the object a request names again near the avatar, in its zone, and decides with
// its own copy of the avatar's position, zone, level and purse. It keeps the per-avatar
// door cooldown and the per-peer, per-totem reward cooldown. A child node of the network
// manager, made by the assembly; main thread.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class TravelService : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "TravelService";
    static constexpr size_t MAX_NAME_BYTES = 128;
    // Extra reach of a door beyond its radius, px.
    static constexpr double DOOR_TOLERANCE = 80.0;
    static constexpr int64_t DOOR_COOLDOWN_MSEC = 1200;
    // One reward of a totem per peer in this time.
    static constexpr int64_t TOTEM_COOLDOWN_MSEC = 30000;

    static constexpr const char* FERRY_TOO_FAR = "Approche-toi du passeur pour traverser.";
    static constexpr const char* FERRY_TOO_POOR = "Il te faut %d sivres pour traverser.";
    static constexpr const char* FERRY_DONE = "Le passeur t'emmène vers %s (-%d sivres).";
    static constexpr const char* TRAVEL_REFUSED = "Voyage impossible d'ici.";

    explicit TravelService(NetworkManager& network);

    // The service of the avatar's network manager, or null.
    static TravelService* of(const engine::Node& avatar);
    // Points the avatar's and the inventory's travel hooks at the service of each avatar's
    // own network manager (the same hooks serve every process of a test).
    static void install_hooks();

    void ferry(PlayerCharacter& avatar, const std::string& ferryman, int64_t choice);
    void door(PlayerCharacter& avatar, const std::string& door_name);
    void travel(PlayerCharacter& avatar, const std::string& kind, const std::string& target);
    void totem(PlayerCharacter& avatar, const std::string& totem_name);
    // The peer's cooldowns go with its character.
    void forget(int peer);

private:
    // The French line to the owner (online), nothing offline.
    void tell(PlayerCharacter& avatar, const std::string& text, bool error = false);
    bool online() const;
    int64_t now_msec() const;
    // Moves the avatar inside its zone: the server's forced position online, a plain stop
    // and place offline.
    void move_within_zone(PlayerCharacter& avatar, engine::Vec2 to);

    NetworkManager& _network;
    std::map<int, int64_t> _door_msec;
    std::map<std::pair<int, std::string>, int64_t> _totem_msec;
};

}  // namespace velmora::game
