#pragma once
// ServerZoneSleep: the dedicated server's zone sleeper, the child "ServerZoneSleep" of the
// network manager, added last at start-up once every zone is hosted. The server runs every
// zone at once, so whatever no player can see is switched off here: area detection in the
// zone scenes once (server-side interaction tests measure distances instead), the
// processing of every hosted zone root without a player, and monsters far from every player
// of their own zone, a whole pack at a time. A sleeping node keeps its state and resumes
// where it stopped: the metadata it carries while asleep is the processing switch to give
// back. Runs first in every fixed-rate frame; navigation finds it by its name. Server only,
// main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;

class ServerZoneSleep : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "ServerZoneSleep";
    static constexpr double WAKE_RADIUS = 1400.0;
    static constexpr double SLEEP_RADIUS = 1700.0;
    static constexpr double PASS_INTERVAL = 0.25;
    static constexpr int FIXED_PRIORITY = -1000;
    static constexpr const char* META_MODE = "zone_sleep_mode";
    static constexpr const char* META_ROOT_MODE = "zone_root_sleep_mode";

    ServerZoneSleep();

    // Whether a node sleeps by this sleeper's hand (root or monster).
    static bool is_asleep(const engine::Node* node);
    // Puts a node to sleep under `meta` (keeping its processing switch), or wakes it;
    // nothing when it already is in the wanted state.
    static void put_to_sleep(engine::Node& node, const char* meta);
    static void wake(engine::Node& node, const char* meta);

    // Whether the hosted root of that base zone sleeps now; false for a zone not hosted.
    // Zone navigation holds its graph building while this is true.
    bool is_zone_root_asleep(const std::string& base_zone) const;

    // A zone root hosted after start: its areas stop detecting, and once the roots follow
    // the players it sleeps or runs by the same rule as the others.
    void zone_hosted(engine::Node* zone_root);
    // A monster that arrived under Monsters: decided alone at the end of this frame.
    void monster_arrived(engine::Node* monster);

protected:
    void on_enter_tree() override;
    void fixed_update(double delta) override;

private:
    // Zone path to the positions of the player avatars standing in it.
    using PlayerPositions = std::map<std::string, std::vector<engine::Vec2>>;

    NetworkManager* manager() const;
    PlayerPositions player_positions() const;
    int switch_off_areas(engine::Node& below);
    void apply_zone_roots();
    void apply_zone_root(const std::string& base, engine::Node& root, const std::vector<std::string>& occupied_bases);
    std::vector<std::string> occupied_bases() const;
    void monster_pass();
    // A unit of the enemy or ally groups that the zone host names a monster, as one pass reads it.
    struct Candidate {
        engine::Node* node = nullptr;
        std::string zone;
        engine::Vec2 position;
        std::string pack_key;  // zone + "#" + pack, "" outside a pack
        bool held_awake = false;
    };
    std::optional<Candidate> candidate_of(engine::Node* node) const;
    // The single-monster rule: whether it wants to be awake, given whether it sleeps now
    // and where the players stand.
    bool wants_awake(const Candidate& monster, bool asleep_now, const PlayerPositions& occupied) const;

    // The zone paths with players at the last pass, with their avatars' positions, and
    // those paths joined: a change of the joined text is a change of the occupied zones.
    PlayerPositions _occupied;
    std::string _key;
    double _since_pass = 0.0;
    // The roots follow the players from the first change of the occupied zones on.
    bool _roots_follow = false;
};

}  // namespace velmora::game
