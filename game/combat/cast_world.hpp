#pragma once
// CastWorld: what the spell casters of one tree ask of the world they cast in: whether the
// network is active (zone filters, replay messages), whether this process draws effects,
// the units a group scan may touch, the zone limit and navigation for landings, charges and
// knockbacks, the peers that see a unit, and the local player for the client's side of a
// cast. Online the group scans read per-zone candidate lists built once a frame from the
// two faction groups, so an area spell costs what its zone holds, never what the server
// hosts. One node per tree under the root ("CastWorld"): the game assembly adds it; a tree
// without one (a test, a tool) gets one on the first cast. Main thread, every peer.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;

class CastWorld : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "CastWorld";
    static constexpr std::string_view ENEMIES = "enemies";
    static constexpr std::string_view ALLIES = "allies";
    static constexpr int64_t INDEX_REFRESH_MS = 250;

    CastWorld();

    // The tree's node, added under the root when it has none; null outside a tree.
    static CastWorld* of(const engine::Node* node);

    // Tests and benchmarks without a network manager set the role by hand; unset, the tree's
    // NetworkManager answers (offline without one).
    void force_online(bool online) { force_role(online, true); }
    void force_role(bool online, bool authority) {
        _forced_online = online ? 1 : 0;
        _forced_authority = authority ? 1 : 0;
    }

    // Network active (a connected client or the server).
    bool online() const;
    // The state authority (the server, or any process offline).
    bool is_authority() const;
    // Effects, sounds and visuals are shown here (everything but the dedicated server).
    bool shows_effects() const;
    // This process is an online client.
    bool is_remote_client() const { return online() && !is_authority(); }

    // The units of one faction a scan may touch, in tree order: online those listed for
    // `zone`, offline the whole group. Units that arrive join at once; the lists are built
    // again from the faction groups when a unit left them, and at least every
    // INDEX_REFRESH_MS so that zone changes show; what it hands out is checked now (alive,
    // still in that zone). A copy: hits may kill and spawn while the caller walks it.
    std::vector<engine::NodeRef<engine::Node>> candidates(bool enemy_side, const std::string& zone);

    // The zone path a unit stands in ("" for none).
    static std::string zone_of(const engine::Node* unit);
    // A point moved inside the zone's limit; unchanged without a limit.
    engine::Vec2 clamp_to_limit(const std::string& zone, engine::Vec2 point) const;
    // Where a displacement puts `unit` going from `from` toward `to` (walkable and reachable;
    // the point itself without navigation).
    engine::Vec2 landing_point(engine::Node* unit, engine::Vec2 from, engine::Vec2 to) const;
    // The last walkable point on the straight line (the point itself without navigation).
    engine::Vec2 forced_move_target(engine::Node* unit, engine::Vec2 from, engine::Vec2 to) const;

    // The peers that see `unit`, this process left out; empty offline.
    std::vector<int> viewers(const engine::Node* unit) const;
    // The peer that sent the remote call running now (0 for a local call).
    int sender_id() const;
    int own_peer_id() const;
    // The local player's unit: the network manager's, offline the first of group "player".
    engine::Node* local_player() const;
    std::string local_zone() const { return zone_of(local_player()); }
    // The peer owning a player avatar (its authority peer), 0 for the server's own units.
    static int owner_peer(const engine::Node* unit);
    void mark_active(int peer) const;

    NetworkManager* network() const;

private:
    struct Bucket {
        std::vector<engine::NodeRef<engine::Node>> units[2];
    };
    void rebuild_index();
    void on_enter_tree() override;

    int _forced_online = -1;
    int _forced_authority = -1;
    void add_to_index(engine::Node* unit);
    int64_t _index_built_msec = 0;
    int _index_sizes[2] = {-1, -1};
    bool _index_dirty = true;
    std::unordered_map<std::string, Bucket> _by_zone;
    std::vector<engine::NodeRef<engine::Node>> _group_units[2];
};

}  // namespace velmora::game
