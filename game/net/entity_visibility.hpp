#pragma once
// EntityVisibility: who sees which spawned entity. Every spawned entity carries a per-peer
// gate, the child "ZoneVisibility": the server opens it for a peer while the peer owns the
// entity or its player avatar stands in the entity's very zone path (instance key
// included). A zone entry reveals the zone's entities staged: nothing for REVEAL_DELAY_MS,
// then REVEAL_PER_FRAME a frame, avatars and pets first, nearest first. Clients only build
// the gates (so node paths match), redraw what stands in their own zone, keep the art of
// departed avatars and pets for RETAIN_MS so a quick return does not load it again, and
// resync avatar and monster states with the server (on timers jittered by RESYNC_JITTER,
// so peers that entered together do not ask together). The server answers from the
// asker's zone, builds at most AVATAR_SNAPSHOTS_PER_FRAME avatar snapshots a frame (the
// rest waits for the next frames) and leaves out a snapshot equal to the last one that
// peer got of that avatar. The server also tells every peer the online count.
//
// Owned by NetworkManager (`manager.visibility()`), on every peer; called by the spawn
// functions, the avatars, monsters and pets, the combat fan-out and the manager's remote
// handlers, which check role and sender before they hand a request over.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/visibility_gate.hpp"
#include "game/net/relay_pace.hpp"

namespace velmora::game {

class ServiceHost;

class EntityVisibility {
public:
    static constexpr const char* ZONE_VISIBILITY_NODE = "ZoneVisibility";
    static constexpr int REVEAL_PER_FRAME = 8;
    static constexpr int64_t REVEAL_DELAY_MS = 400;
    static constexpr int64_t RETAIN_MS = 90000;
    static constexpr int64_t RETAIN_PURGE_MS = 5000;
    static constexpr double AVATAR_RESYNC_INTERVAL = 10.0;
    static constexpr double AVATAR_RESYNC_FIRST = 1.0;
    static constexpr double AVATAR_RESYNC_SECOND = 4.0;
    // Each resync delay is drawn within this fraction of its nominal value, either way.
    static constexpr double RESYNC_JITTER = 0.2;
    static constexpr int AVATAR_SNAPSHOTS_PER_FRAME = 64;
    static constexpr double MONSTER_STATE_BATCH = 0.25;
    static constexpr int MONSTER_STATE_MAX = 300;
    // The meta that makes an avatar a hero of the peer it holds.
    static constexpr const char* HERO_OWNER_META = "hero_owner_peer";

    explicit EntityVisibility(ServiceHost& network);

    // --- gates and the rule (server decides, every peer builds) ----------------------------
    // Called by every spawn function, on every peer, before the spawner places the entity.
    void attach_zone_visibility(engine::Node* entity);
    // The entity's own gate, or null (anything not built by the four spawn functions).
    engine::VisibilityGate* zone_gate_of(const engine::Node* entity) const;
    // The peer owning the entity (hero owner, player, pet owner), 0 for none.
    int zone_owner_peer(const engine::Node* entity) const;
    bool zone_visible_to(const engine::Node* entity, int peer_id) const;
    // Server: who sees this entity now / what this peer sees now.
    void refresh_entity_zone_visibility(engine::Node* entity);
    void refresh_peer_zone_visibility(int peer_id);
    // Server: a player avatar's accepted zone change, or a hero following its leader.
    void on_avatar_zone_changed(engine::Node* avatar);
    // Entities still waiting in a peer's staged reveal (server).
    size_t reveal_pending(int peer_id) const;

    // --- fan-out ----------------------------------------------------------------------------
    // The peers any per-entity message goes to: a gated entity's open gates, in transport
    // order; an ungated one's zone watchers (peers_in_zone); anything else, the connected
    // peers whose avatar is in the world. Nothing for a missing entity. The list is kept by
    // the gate or the zone, not built for the call: read it (or copy it) before anything
    // opens or closes gates or moves avatars, and never keep it across frames.
    const std::vector<int>& zone_viewers(const engine::Node* entity) const;
    // Connected, non-congested peers whose player avatar stands in exactly this zone (same
    // lifetime as zone_viewers').
    const std::vector<int>& peers_in_zone(const std::string& zone_path) const;
    // The peer's player avatar (in the tree, not being freed), or null; server and clients.
    engine::Node* avatar_of(int peer_id) const;
    // The pace of the avatars' movement relays to their viewers, by distance (server).
    RelayPace& relay_pace() { return _relay_pace; }
    // Whether a player avatar stands in exactly this zone, congested or not.
    bool zone_has_player(const std::string& zone_path) const;

    // --- the client's drawing ---------------------------------------------------------------
    // Every entity redraws whether it stands in the own avatar's zone.
    void refresh_all_visibility();
    // Networked client: whether an entity of that zone is drawn here (the own avatar stands
    // in it); nothing on the server, offline or without a network.
    std::optional<bool> drawn_here(const std::string& zone_path) const;

    // --- retention of departed art (clients and the offline game) ---------------------------
    // Background loads (of resources of type T) that an avatar leaving the tree started:
    // taken over and kept RETAIN_MS under "chargement <path>" once done.
    template <class T>
    void adopt_threaded_loads(const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            _adopted_loads.push_back(
                AdoptedLoad{path, [path] { return engine::ResourceCache::shared().background_progress<T>(path); },
                            [path] {
                                return std::static_pointer_cast<const engine::Resource>(
                                    engine::ResourceCache::shared().cached<T>(path));
                            }});
    }
    // Keeps resources under a key for RETAIN_MS (a later call with the same key replaces it).
    void retain_for_a_while(const std::string& key, std::vector<std::shared_ptr<const engine::Resource>> res);
    bool is_retained(const std::string& key) const { return _retained.count(key) > 0; }

    // --- state resync -------------------------------------------------------------------------
    // Client: avatar states every AVATAR_RESYNC_INTERVAL once the own avatar exists, after
    // zone entries and as avatars appear; monster states in batches.
    void start_avatar_resync();
    // A resync delay: `seconds` moved by up to `fraction` of itself, either way.
    static double jittered(double seconds, double fraction, engine::Random& random);
    // The fraction this client's resync delays move by; 0 keeps the nominal ones.
    double resync_jitter = RESYNC_JITTER;
    void request_avatar_states_soon(double delay);
    void request_avatar_states();
    void queue_avatar_state_request();
    void want_monster_state(engine::Node* monster);
    // Server: the answers to a checked peer (names at most MONSTER_STATE_MAX, already read).
    // Avatar states are queued behind the frame's snapshot budget; a peer already waiting
    // for its answer is not queued twice.
    void send_avatar_states(int peer);
    // Peers whose avatar states are still being answered (server).
    size_t avatar_state_requests_pending() const { return _avatar_state_requests.size(); }
    void send_monster_states(int peer, const std::vector<std::string>& names);
    // Client: the server's answers.
    void apply_avatar_state(const std::string& avatar_name, const engine::Variant& snapshot);
    void apply_monster_states(const engine::Variant& states);

    // --- frame and connection -----------------------------------------------------------------
    // The per-frame step: staged reveals, adopted loads, purge of retained art.
    void frame_step();
    // Forgets the resync and reveal state of the connection (leave_game).
    void forget_state();

private:
    RelayPace _relay_pace;
    struct RevealQueue {
        int64_t at = 0;
        std::vector<engine::NodeRef<engine::Node>> list;
    };
    struct RetainedResources {
        int64_t until = 0;
        std::vector<std::shared_ptr<const engine::Resource>> res;
    };
    // Players and heroes of one zone path, rebuilt from Players once a frame (or after an
    // avatar came, left or changed zone). `reachable` is `peers` without the connected but
    // congested or gone ones, filled only when they differ.
    struct ZoneMembers {
        std::vector<int> peers;
        std::vector<engine::NodeRef<engine::Node>> units;
        std::vector<int> reachable;
    };
    struct AvatarStateRequest {
        int peer = 0;
        bool listed = false;
        std::vector<engine::NodeRef<engine::Node>> left;
    };
    struct AdoptedLoad {
        std::string path;
        std::function<double()> progress;
        std::function<std::shared_ptr<const engine::Resource>()> take;
    };

    void queue_reveal(int peer_id, engine::Node* entity);
    void set_zone_visibility(engine::Node* entity, int peer_id, bool visible);
    void reveal_step();
    void collect_adopted_loads();
    void purge_retained();
    void flush_monster_state_wanted();
    void hook_entity_root_changes(engine::Node* entity);
    void retain_resources(engine::Node* node);
    void queue_online_count();
    void send_online_count();
    const std::unordered_map<std::string, ZoneMembers>& zone_members() const;
    void close_gate(engine::VisibilityGate* gate, const engine::Node* entity, int peer_id);
    void forget_peer(int peer_id);
    void list_avatar_states(AvatarStateRequest& request);
    void answer_avatar_states();
    void request_avatar_states_in(double seconds);

    ServiceHost& _network;
    std::map<int, RevealQueue> _reveal_queue;
    // Per-frame scan of Players: zone path to its members (connected or not), peer to
    // avatar, leader to heroes.
    mutable std::unordered_map<std::string, ZoneMembers> _zone_members;
    mutable std::unordered_map<int, engine::NodeRef<engine::Node>> _avatar_by_peer;
    mutable std::unordered_map<int, std::vector<engine::NodeRef<engine::Node>>> _heroes_by_leader;
    mutable uint64_t _zone_peers_frame = 0;
    mutable bool _zone_peers_valid = false;
    mutable std::vector<int> _in_world;
    std::deque<AvatarStateRequest> _avatar_state_requests;
    // Per viewer, the last snapshot it got of each avatar while that avatar stayed shown.
    std::unordered_map<int, std::unordered_map<std::string, engine::Variant>> _avatar_state_sent;
    uint64_t _snapshot_frame = UINT64_MAX;
    int _snapshots_built = 0;
    engine::Random _resync_random;
    std::map<std::string, RetainedResources> _retained;
    int64_t _retain_purge_at = 0;
    std::vector<AdoptedLoad> _adopted_loads;
    engine::NodeRef<engine::Timer> _avatar_resync_timer;
    bool _avatar_state_queued = false;
    std::vector<std::string> _monster_state_wanted;
    bool _online_count_queued = false;
};

}  // namespace velmora::game
