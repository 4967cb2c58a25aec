// Per-zone visibility, the staged reveal, the fan-out helpers, retained art and the state
// resync: see entity_visibility.hpp.
#include "game/net/entity_visibility.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/world_node.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/retained_art_source.hpp"
#include "game/net/service_host.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"
#include "game/net/zone_host.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Node;
using engine::NodeRef;
using engine::Variant;
using engine::VisibilityGate;

namespace {

// Far above any zone's squared size: avatars, heroes and pets always rank before the rest.
constexpr double LATER_GROUP_RANK = 1e12;

// Gives back a reference, so a node that is no zone entity needs an empty string that outlives the
// call; the static one serves for that.
const std::string& zone_of(const Node* node) {
    static const std::string none;
    const ZoneEntity* z = ZoneEntity::of(node);
    return z ? z->current_zone : none;
}

// A node queued for deletion can still be a child of its root, so the scans of Players have to
// leave it out themselves.
bool being_freed(const Node* node) { return node->is_queued_for_deletion(); }

// Visits parents before their children and leaves out `node` itself. The walk goes by index, so
// `fn` must not add or remove children on the way.
template <class F>
void for_each_descendant(Node* node, const F& fn) {
    for (int i = 0; i < node->child_count(); ++i) {
        Node* c = node->child(i);
        fn(c);
        for_each_descendant(c, fn);
    }
}

// The leader peer a hero's meta names; 0 for a value that is no peer id.
int hero_owner_of(const Node* entity) {
    const Variant owner = entity->get_meta(EntityVisibility::HERO_OWNER_META);
    if (!owner.is_number_integer()) return 0;
    // Read as 64 bits and range-checked before the cast: 4294967297 would otherwise narrow to 1
    // and make the hero belong to peer 1.
    const int64_t peer = owner.get<int64_t>();
    return peer > 0 && peer <= INT32_MAX ? static_cast<int>(peer) : 0;
}

}  // namespace

EntityVisibility::EntityVisibility(ServiceHost& network) : _network(network) {}

// ---------------------------------------------------------------------------------------
// Gates and the visibility rule
// ---------------------------------------------------------------------------------------

void EntityVisibility::attach_zone_visibility(Node* entity) {
    // An existing gate ends the call, which also keeps the root-change handlers below from being
    // connected twice to the same entity.
    if (!entity || zone_gate_of(entity)) return;
    auto gate = std::make_unique<VisibilityGate>(ZONE_VISIBILITY_NODE);
    gate->set_authority_peer(engine::Transport::SERVER_PEER);
    entity->add_child(std::move(gate));
    hook_entity_root_changes(entity);
    // The gate has to be a child by now, since the refresh looks it up by name. Clients get the
    // gate node too, but its openings are decided on the host.
    if (_network.is_host()) refresh_entity_zone_visibility(entity);
}

VisibilityGate* EntityVisibility::zone_gate_of(const Node* entity) const {
    return entity ? dynamic_cast<VisibilityGate*>(entity->find_child(ZONE_VISIBILITY_NODE)) : nullptr;
}

int EntityVisibility::zone_owner_peer(const Node* entity) const {
    if (!entity) return 0;
    // The hero meta is asked first and its answer is final: a hero whose meta holds no usable peer
    // id has owner 0 and does not fall through to the tests below. Owner 0 matches no viewer,
    // because zone_visible_to turns away ids of 0 and less.
    if (entity->has_meta(HERO_OWNER_META)) return hero_owner_of(entity);
    if (entity->is_in_group("player")) return entity->authority_peer();
    if (const ZoneEntity* z = ZoneEntity::of(entity))
        if (int peer = z->owner_field_peer(); peer > 0) return peer;
    return 0;
}

bool EntityVisibility::zone_visible_to(const Node* entity, int peer_id) const {
    if (!entity || peer_id <= 0) return false;
    // The owner comes before any zone test, so a pet still in the old zone stays visible to its
    // owner who has already moved on. For everyone else the entity needs a zone, must not be
    // hidden from them, and their own avatar must stand in that same zone.
    if (zone_owner_peer(entity) == peer_id) return true;
    const ZoneEntity* z = ZoneEntity::of(entity);
    // An empty zone means not placed yet. Without this test, two unplaced entities would compare
    // equal below and count as sharing a zone.
    if (!z || z->current_zone.empty()) return false;
    // A drop kept for its owners stays hidden from everyone else in the zone.
    if (z->hidden_from(peer_id)) return false;
    const Node* viewer = avatar_of(peer_id);
    return viewer && zone_of(viewer) == z->current_zone;
}

void EntityVisibility::set_zone_visibility(Node* entity, int peer_id, bool visible) {
    VisibilityGate* gate = zone_gate_of(entity);
    // Nothing happens when the gate already stands as wanted, so the bookkeeping in close_gate
    // runs on a real change from open to closed.
    if (!gate || gate->is_open_for(peer_id) == visible) return;
    if (visible)
        gate->set_open_for(peer_id, true);
    else
        close_gate(gate, entity, peer_id);
}

void EntityVisibility::close_gate(VisibilityGate* gate, const Node* entity, int peer_id) {
    // Closings from both refresh paths come through here. If the record of the last sent snapshot
    // stayed, answer_avatar_states would find an unchanged snapshot after the next reveal and hold
    // it back from a peer whose new copy has no state yet.
    gate->set_open_for(peer_id, false);
    // The peer drops its copy: the next one it gets starts from nothing known.
    if (auto sent = _avatar_state_sent.find(peer_id); sent != _avatar_state_sent.end())
        sent->second.erase(entity->name());
}

void EntityVisibility::forget_peer(int peer_id) {
    // Drops what is kept under the peer's id: its waiting reveals, the snapshots it was sent and
    // its unanswered requests. The gates themselves are not touched.
    _reveal_queue.erase(peer_id);
    _avatar_state_sent.erase(peer_id);
    std::erase_if(_avatar_state_requests, [peer_id](const AvatarStateRequest& r) { return r.peer == peer_id; });
}

// Checks one entity against the connected peers; refresh_peer_zone_visibility does the reverse,
// one peer against the entities. A zone change of an avatar needs both.
void EntityVisibility::refresh_entity_zone_visibility(Node* entity) {
    if (!entity || !_network.is_host()) return;
    auto* s = _network.session();
    VisibilityGate* gate = zone_gate_of(entity);
    const bool under_players = _network.players_root && entity->get_parent() == _network.players_root;
    const int owner = zone_owner_peer(entity);
    for (int peer : s->peers()) {
        if (!s->is_peer_connected(peer)) continue;
        const bool visible = zone_visible_to(entity, peer);
        // Only an opening for somebody else's monster, pet or drop is staged. Avatars and heroes
        // under Players open at once here, as does whatever the peer owns, and a closing does not
        // wait either.
        if (visible && gate && !gate->is_open_for(peer) && !under_players && owner != peer)
            queue_reveal(peer, entity);
        else
            set_zone_visibility(entity, peer, visible);
    }
}

void EntityVisibility::refresh_peer_zone_visibility(int peer_id) {
    if (!_network.is_host()) return;
    // A peer that has gone has no gates worth computing, so the call turns into a cleanup of its
    // records.
    if (!_network.peer_connected(peer_id)) {
        forget_peer(peer_id);
        return;
    }
    std::vector<Node*> show;
    for (Node* root : {_network.players_root, _network.monsters_root, _network.pets_root, _network.items_root}) {
        if (!root) continue;
        for (int i = 0; i < root->child_count(); ++i) {
            Node* entity = root->child(i);
            VisibilityGate* gate = zone_gate_of(entity);
            if (!gate) continue;
            const bool visible = zone_visible_to(entity, peer_id);
            if (!visible) {
                // Closing happens right away while openings are collected in `show`, so the peer
                // is rid of the zone it left before the new one starts to arrive.
                if (gate->is_open_for(peer_id)) close_gate(gate, entity, peer_id);
            } else if (!gate->is_open_for(peer_id)) {
                // The peer's own avatar, heroes and pet skip the queue. Unlike in
                // refresh_entity_zone_visibility, other players' avatars are staged here, since a
                // whole zone may open at once.
                if (zone_owner_peer(entity) == peer_id)
                    gate->set_open_for(peer_id, true);
                else
                    show.push_back(entity);
            }
        }
    }
    // Nothing is left to open, so entries still waiting from an earlier zone are stale and go with
    // the queue.
    if (show.empty()) {
        _reveal_queue.erase(peer_id);
        return;
    }
    engine::Vec2 origin;
    if (auto* viewer = dynamic_cast<engine::WorldNode*>(avatar_of(peer_id))) origin = viewer->global_position();
    std::vector<std::pair<double, Node*>> ranked;
    ranked.reserve(show.size());
    for (Node* entity : show) {
        const Node* parent = entity->get_parent();
        // The squared distance is added to the group rank. An avatar 300 units away ranks 90000
        // and a monster 10 units away ranks 1e12 + 100, so the avatar still comes first; within a
        // group the nearest leads.
        double rank = (parent == _network.players_root || parent == _network.pets_root) ? 0.0 : LATER_GROUP_RANK;
        if (auto* w = dynamic_cast<engine::WorldNode*>(entity))
            rank += origin.distance_squared_to(w->global_position());
        ranked.emplace_back(rank, entity);
    }
    // The sort is stable, so entities of equal rank keep the order of the roots and of their
    // children.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    RevealQueue queue;
    queue.at = _network.now_msec() + REVEAL_DELAY_MS;
    // References are queued instead of pointers, because an entity may be freed before its turn
    // comes; reveal_step then finds null and skips it.
    for (auto& [rank, entity] : ranked) queue.list.emplace_back(entity);
    // Replaces any queue the peer had. Nothing is lost by that: `show` was built from the gates as
    // they stand and holds whatever is visible and still closed.
    _reveal_queue[peer_id] = std::move(queue);
}

void EntityVisibility::queue_reveal(int peer_id, Node* entity) {
    auto [it, made] = _reveal_queue.try_emplace(peer_id);
    // A new queue is due at once, while an existing one keeps its time: an entity that appears
    // during the delay after a zone change waits along with the rest. It goes to the end of the
    // list, without a rank.
    if (made) it->second.at = _network.now_msec();
    NodeRef<Node> ref(entity);
    auto& list = it->second.list;
    // Several refreshes can ask for the same entity before its gate opens; one entry is enough.
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(std::move(ref));
}

size_t EntityVisibility::reveal_pending(int peer_id) const {
    auto it = _reveal_queue.find(peer_id);
    return it == _reveal_queue.end() ? 0 : it->second.list.size();
}

void EntityVisibility::reveal_step() {
    const int64_t now = _network.now_msec();
    // The ids are copied first because the loop below erases entries from the map.
    std::vector<int> peers;
    for (const auto& [peer, queue] : _reveal_queue) peers.push_back(peer);
    for (int peer : peers) {
        auto it = _reveal_queue.find(peer);
        if (it == _reveal_queue.end()) continue;
        if (!_network.peer_connected(peer)) {
            _reveal_queue.erase(it);
            continue;
        }
        if (now < it->second.at) continue;
        // Opening a gate sends a spawn and nothing else, so the list stays ours meanwhile;
        // it is still taken out first in case a later change makes a spawn call back.
        std::vector<NodeRef<Node>> list = std::move(it->second.list);
        it->second.list.clear();
        int shown = 0;
        size_t taken = 0;
        while (shown < REVEAL_PER_FRAME && taken < list.size()) {
            Node* entity = list[taken++].get();
            // Visibility is asked again, as the entity or the viewer may have moved since it was
            // queued. Skipped entries do not count towards the frame's limit, so dead ones do not
            // slow the reveal.
            if (!entity || !zone_visible_to(entity, peer)) continue;
            set_zone_visibility(entity, peer, true);
            ++shown;
        }
        it = _reveal_queue.find(peer);
        if (it == _reveal_queue.end()) continue;  // refreshed to nothing meanwhile
        auto& now_list = it->second.list;
        // The rest goes back ahead of anything queued meanwhile, which keeps the ranking. With a
        // limit of 4 and 10 entries of which two among the first six are gone, `taken` ends at 6
        // and the last four wait for the next frame.
        now_list.insert(now_list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken), list.end());
        // An empty queue must not linger: queue_reveal would take its old entry for a running one,
        // and frame_step would keep calling for nothing.
        if (now_list.empty()) _reveal_queue.erase(it);
    }
}

void EntityVisibility::on_avatar_zone_changed(Node* avatar) {
    // The cached lists still file the avatar under its old zone, so they are dropped before
    // anything reads them. The two refreshes then settle who sees this avatar and what its own
    // peer sees.
    _zone_peers_valid = false;
    if (!avatar) return;
    refresh_entity_zone_visibility(avatar);
    refresh_peer_zone_visibility(avatar->authority_peer());
}

// ---------------------------------------------------------------------------------------
// Fan-out
// ---------------------------------------------------------------------------------------

const std::vector<int>& EntityVisibility::zone_viewers(const Node* entity) const {
    // A gated entity goes to the peers its gate is open for, an ungated zone entity to the
    // reachable players of its zone, anything else to the peers with an avatar. The result may be
    // the shared list `_in_world`, which a later call refills, so copy it before asking for
    // another entity's viewers.
    static const std::vector<int> none;
    if (!entity) return none;
    auto* s = _network.session();
    const bool active = s && s->has_transport();
    if (VisibilityGate* gate = zone_gate_of(entity)) {
        if (!active) return none;
        if (!gate->open_to_all()) return gate->open_peers();
        _in_world.clear();
        for (int peer : s->peers())
            if (s->is_peer_connected(peer)) _in_world.push_back(peer);
        return _in_world;
    }
    if (const ZoneEntity* z = ZoneEntity::of(entity)) return peers_in_zone(z->current_zone);
    // Neither gated nor placed in a zone: only peers in the game, never a connection that
    // still waits in the queue or has not logged in.
    if (!active) return none;
    _in_world.clear();
    for (int peer : s->peers())
        if (s->is_peer_connected(peer) && avatar_of(peer)) _in_world.push_back(peer);
    return _in_world;
}

const std::unordered_map<std::string, EntityVisibility::ZoneMembers>& EntityVisibility::zone_members() const {
    const uint64_t frame = _network.tree() ? _network.tree()->frame_count() : 0;
    // The lists hold for one frame, unless a change of Players or of an avatar's zone invalidates
    // them earlier. Without a tree there is no frame to go by and each call rebuilds.
    if (_zone_peers_valid && _network.tree() && frame == _zone_peers_frame) return _zone_members;
    // Zones that stayed empty a whole rebuild go; the others keep their place, so a list
    // handed out earlier in the frame stays a list (of the new members).
    std::erase_if(_zone_members, [](const auto& entry) { return entry.second.units.empty(); });
    for (auto& [zone, members] : _zone_members) {
        members.peers.clear();
        members.units.clear();
        members.reachable.clear();
    }
    _avatar_by_peer.clear();
    _heroes_by_leader.clear();
    if (_network.players_root)
        for (int i = 0; i < _network.players_root->child_count(); ++i) {
            Node* unit = _network.players_root->child(i);
            // Leaving out an avatar that is being freed lets its replacement take the peer's
            // place: emplace below keeps the first avatar it meets for a peer.
            if (being_freed(unit)) continue;
            const ZoneEntity* z = ZoneEntity::of(unit);
            const bool player = unit->is_in_group("player");
            if (player)
                _avatar_by_peer.emplace(unit->authority_peer(), unit);
            else if (int leader = hero_owner_of(unit); leader > 0)
                _heroes_by_leader[leader].emplace_back(unit);
            // A unit without a zone is still found by peer or by leader; it is merely missing from
            // the zone lists. There, `units` holds avatars and heroes, `peers` just the players'
            // ids.
            if (!z) continue;
            ZoneMembers& members = _zone_members[z->current_zone];
            members.units.emplace_back(unit);
            if (player) members.peers.push_back(unit->authority_peer());
        }
    _zone_peers_frame = frame;
    _zone_peers_valid = true;
    return _zone_members;
}

Node* EntityVisibility::avatar_of(int peer_id) const {
    if (!_network.players_root || peer_id <= 0) return nullptr;
    // Called for its side effect of refreshing the maps. It may rebuild the lists, so contents
    // read from them earlier can change under a caller.
    zone_members();
    auto it = _avatar_by_peer.find(peer_id);
    Node* avatar = it == _avatar_by_peer.end() ? nullptr : it->second.get();
    // The cached reference can go stale within the frame, when the avatar leaves Players or is
    // queued for deletion, so it is checked again before use.
    if (avatar && avatar->get_parent() == _network.players_root && !being_freed(avatar)) return avatar;
    // Something that changed Players without telling (a node added by hand this frame).
    return _network.player_of(peer_id);
}

const std::vector<int>& EntityVisibility::peers_in_zone(const std::string& zone_path) const {
    static const std::vector<int> none;
    zone_members();
    auto it = _zone_members.find(zone_path);
    if (it == _zone_members.end()) return none;
    ZoneMembers& zone = it->second;
    auto reachable = [this](int peer) { return _network.peer_connected(peer) && !_network.peer_congested(peer); };
    // In the usual case the member list is handed out as it is, without a copy. Otherwise a
    // filtered one is built: of peers 2, 5 and 9 with 5 congested, the result is 2 and 9, and 5
    // misses this fan-out.
    if (std::all_of(zone.peers.begin(), zone.peers.end(), reachable)) return zone.peers;
    zone.reachable.clear();
    for (int peer : zone.peers)
        if (reachable(peer)) zone.reachable.push_back(peer);
    return zone.reachable;
}

bool EntityVisibility::zone_has_player(const std::string& zone_path) const {
    const auto& members = zone_members();
    auto it = members.find(zone_path);
    // Asks for players and not for units, so a zone holding just heroes counts as empty. A
    // congested player still counts, unlike in peers_in_zone.
    return it != members.end() && !it->second.peers.empty();
}

// ---------------------------------------------------------------------------------------
// Entities entering and leaving the roots
// ---------------------------------------------------------------------------------------

void EntityVisibility::hook_entity_root_changes(Node* entity) {
    // The handlers run on the entity's own signals, so the entity is alive whenever they do.
    entity->tree_entered.connect(&_network.node(), [this, entity] {
        // The parent is tested when the signal fires, because the handler is connected to gated
        // entities of every root and only those under Players change the zone lists.
        if (!_network.players_root || entity->get_parent() != _network.players_root) return;
        _zone_peers_valid = false;
        if (entity->is_in_group("player")) queue_online_count();
    });
    entity->tree_exiting.connect(&_network.node(), [this, entity] {
        // This relies on the entity still having its parent and children at this signal: the root
        // decides what is cleaned up, and retain_resources walks the sprites.
        const Node* parent = entity->get_parent();
        if (!parent) return;
        if (parent == _network.players_root) {
            _zone_peers_valid = false;
            // A successor may carry the same name, as a respawned hero does. Its first snapshot
            // must not be compared with one sent for the departed node.
            for (auto& [viewer, sent] : _avatar_state_sent) sent.erase(entity->name());
            if (entity->is_in_group("player")) queue_online_count();
            retain_resources(entity);
        } else if (parent == _network.pets_root) {
            retain_resources(entity);
        }
    });
}

std::optional<bool> EntityVisibility::drawn_here(const std::string& zone_path) const {
    // No value means that this rule does not apply: the host and the offline game have to decide
    // otherwise. A client whose own avatar does not exist yet gets false for any zone.
    if (!_network.is_active() || _network.is_host()) return std::nullopt;
    const ZoneEntity* own = ZoneEntity::of(_network.local_player.get());
    return own && own->current_zone == zone_path;
}

void EntityVisibility::refresh_all_visibility() {
    auto* s = _network.session();
    const Node* own = s ? _network.player_of(s->own_peer_id()) : nullptr;
    auto refresh_children = [own](Node* root) {
        if (!root) return;
        for (int i = 0; i < root->child_count(); ++i) {
            Node* entity = root->child(i);
            // The own avatar is left out; the other entities are refreshed against it.
            if (entity == own) continue;
            if (ZoneEntity* z = ZoneEntity::of(entity)) z->refresh_visibility();
        }
    };
    refresh_children(_network.players_root);
    refresh_children(_network.monsters_root);
    refresh_children(_network.items_root);
    refresh_children(_network.pets_root);
}

// ---------------------------------------------------------------------------------------
// Retention of departed art (clients and the offline game)
// ---------------------------------------------------------------------------------------

void EntityVisibility::retain_resources(Node* node) {
    if (_network.is_dedicated_server || !node) return;
    const bool avatar = _network.players_root && node->get_parent() == _network.players_root;
    if (avatar && !node->is_in_group("player")) return;  // heroes come back with their leader
    auto& cache = engine::ResourceCache::shared();
    // Shared pointers in this list keep the art loaded after the node has gone, so a player or pet
    // that soon returns finds it in memory.
    std::vector<std::shared_ptr<const engine::Resource>> held;
    auto texture_of = [&](const engine::SpriteNode* sprite) {
        if (!sprite->has_texture()) return;
        if (auto texture = cache.cached<engine::Texture>(sprite->texture())) held.push_back(std::move(texture));
    };
    // for_each_descendant does not visit the node itself, so its own sprite is taken separately.
    if (auto* own = dynamic_cast<const engine::SpriteNode*>(node)) texture_of(own);
    for_each_descendant(node, [&](Node* n) {
        if (auto* sprite = dynamic_cast<engine::SpriteNode*>(n))
            texture_of(sprite);
        else if (auto* animated = dynamic_cast<engine::AnimatedSpriteNode*>(n); animated && animated->frames())
            held.push_back(animated->frames());
    });
    if (const RetainedArtSource* source = RetainedArtSource::of(node))
        for (auto& r : source->retained_art())
            if (r) held.push_back(r);
    const auto scene_path = engine::SceneFile::scene_path_of(*node);
    if (scene_path)
        if (auto scene = cache.cached<engine::SceneFile>(*scene_path)) held.push_back(std::move(scene));
    // Avatars are kept by name. Other nodes go by scene path when they have one, so two pets of
    // the same scene share a single entry.
    const std::string key = avatar || !scene_path ? node->name() : *scene_path;
    retain_for_a_while(key, std::move(held));
}

void EntityVisibility::retain_for_a_while(const std::string& key,
                                          std::vector<std::shared_ptr<const engine::Resource>> res) {
    // An existing entry is overwritten: its time starts anew and its old resources are let go
    // unless the new list holds them too.
    _retained[key] = RetainedResources{_network.now_msec() + RETAIN_MS, std::move(res)};
}

void EntityVisibility::collect_adopted_loads() {
    std::vector<AdoptedLoad> still;
    for (auto& load : _adopted_loads) {
        // A path the cache forgot (or never started) reads as waiting forever; with nothing
        // in flight at all it cannot be running.
        if (load.progress() < 1.0 && engine::ResourceCache::shared().loads_in_flight() > 0) {
            still.push_back(std::move(load));
            continue;
        }
        // A load that yields nothing is dropped without an entry. The prefix keeps these keys
        // apart from the node names and scene paths that retain_resources uses.
        if (auto resource = load.take()) retain_for_a_while("chargement " + load.path, {std::move(resource)});
    }
    _adopted_loads = std::move(still);
}

void EntityVisibility::purge_retained() {
    const int64_t now = _network.now_msec();
    // The sweep runs at intervals and not each frame, so an entry can outlive its deadline by up
    // to about RETAIN_PURGE_MS.
    if (now < _retain_purge_at) return;
    _retain_purge_at = now + RETAIN_PURGE_MS;
    std::erase_if(_retained, [now](const auto& entry) { return entry.second.until <= now; });
}

// ---------------------------------------------------------------------------------------
// The per-frame step
// ---------------------------------------------------------------------------------------

void EntityVisibility::frame_step() {
    // Reveals go before the answers, so an avatar shown in this frame has its spawn issued ahead
    // of its first snapshot.
    if (!_reveal_queue.empty()) reveal_step();
    if (!_avatar_state_requests.empty()) answer_avatar_states();
    if (!_adopted_loads.empty()) collect_adopted_loads();
    if (!_retained.empty()) purge_retained();
}

void EntityVisibility::forget_state() {
    if (Node* timer = _avatar_resync_timer.get()) timer->delete_later();
    // Once this reference is empty, start_avatar_resync can set up a new timer for the next
    // session. Retained art and adopted loads are not cleared here; they run out by their own
    // rules.
    _avatar_resync_timer.reset();
    _avatar_state_queued = false;
    _monster_state_wanted.clear();
    _reveal_queue.clear();
    _avatar_state_requests.clear();
    _avatar_state_sent.clear();
    _zone_peers_valid = false;
}

// ---------------------------------------------------------------------------------------
// State resync: the client's requests
// ---------------------------------------------------------------------------------------

void EntityVisibility::start_avatar_resync() {
    auto* s = _network.session();
    if (_network.is_dedicated_server || !s || !s->has_transport() || s->is_server()) return;
    // A second call while the timer lives changes nothing, so the early requests below are not
    // repeated either.
    if (_avatar_resync_timer.valid()) return;
    auto timer = std::make_unique<engine::Timer>("");
    timer->set_wait_time(jittered(AVATAR_RESYNC_INTERVAL, resync_jitter, _resync_random));
    engine::Timer* t = _network.node().add_child(std::move(timer));
    t->timeout.connect(&_network.node(), [this, t] {
        // A new draw for a later period, so two peers that drew alike drift apart again.
        t->set_wait_time(jittered(AVATAR_RESYNC_INTERVAL, resync_jitter, _resync_random));
        request_avatar_states();
    });
    t->start();
    _avatar_resync_timer = t;
    // Two early requests with a draw of their own come on top of the periodic timer, so a newly
    // arrived client need not wait a whole interval.
    request_avatar_states_in(jittered(AVATAR_RESYNC_FIRST, resync_jitter, _resync_random));
    request_avatar_states_in(jittered(AVATAR_RESYNC_SECOND, resync_jitter, _resync_random));
}

double EntityVisibility::jittered(double seconds, double fraction, engine::Random& random) {
    // A fraction of 0 gives the exact time and uses up no random number. With 10 seconds and a
    // fraction of 0.2 the result lies between 8 and 12.
    if (fraction <= 0.0) return seconds;
    return seconds * random.range_real(1.0 - fraction, 1.0 + fraction);
}

void EntityVisibility::request_avatar_states_soon(double delay) {
    request_avatar_states_in(jittered(delay, resync_jitter, _resync_random));
}

void EntityVisibility::request_avatar_states_in(double seconds) {
    if (!_network.tree()) return;
    // The session is not checked here but when the timer fires, since the connection may have
    // ended by then.
    _network.tree()->create_timer(seconds)->timeout.connect(&_network.node(), [this] { request_avatar_states(); });
}

void EntityVisibility::request_avatar_states() {
    auto* s = _network.session();
    if (!s || !s->has_transport() || s->is_server()) return;
    // The server finds the zone to report through this client's avatar, so a request before it
    // exists would bring little or nothing.
    if (!_network.player_of(s->own_peer_id())) return;
    s->call_remote_to(engine::Transport::SERVER_PEER, &_network.node(), "_request_avatar_states");
}

void EntityVisibility::queue_avatar_state_request() {
    auto* s = _network.session();
    if (_avatar_state_queued || !s || !s->has_transport() || s->is_server() || !_network.tree()) return;
    // Further calls within the batch time join the request already scheduled. The flag falls
    // before the request goes out, so a later need schedules a new one.
    _avatar_state_queued = true;
    _network.tree()->create_timer(MONSTER_STATE_BATCH)->timeout.connect(&_network.node(), [this] {
        _avatar_state_queued = false;
        request_avatar_states();
    });
}

void EntityVisibility::want_monster_state(Node* monster) {
    auto* s = _network.session();
    if (!monster || !s || !s->has_transport() || s->is_server() || !_network.tree()) return;
    // The name is kept, not the node, so the monster may go before the batch is sent. The first
    // name starts the timer and later ones ride along: three monsters within the batch time make
    // one call with three names.
    _monster_state_wanted.push_back(monster->name());
    if (_monster_state_wanted.size() == 1)
        _network.tree()->create_timer(MONSTER_STATE_BATCH)->timeout.connect(&_network.node(), [this] {
            flush_monster_state_wanted();
        });
}

void EntityVisibility::flush_monster_state_wanted() {
    auto* s = _network.session();
    if (_monster_state_wanted.empty() || !s || !s->has_transport()) {
        // The list has to be emptied even when nothing can be sent: a name left behind would keep
        // the next one from being the first, and no timer would start again.
        _monster_state_wanted.clear();
        return;
    }
    Variant names = Variant::array();
    for (auto& name : _monster_state_wanted) names.push_back(std::move(name));
    _monster_state_wanted.clear();
    s->call_remote_to(engine::Transport::SERVER_PEER, &_network.node(), "_request_monster_states", names);
}

// ---------------------------------------------------------------------------------------
// State resync: the server's answers
// ---------------------------------------------------------------------------------------

void EntityVisibility::send_avatar_states(int peer) {
    auto* s = _network.session();
    if (!s || !_network.players_root || !s->is_peer_connected(peer)) return;
    // One request per peer waits at a time, so repeated calls from a peer do not lengthen the
    // queue.
    for (const AvatarStateRequest& waiting : _avatar_state_requests)
        if (waiting.peer == peer) return;  // its answer is on the way
    _avatar_state_requests.push_back(AvatarStateRequest{peer, false, {}});
    answer_avatar_states();
}

void EntityVisibility::list_avatar_states(AvatarStateRequest& request) {
    // The maps must be fresh, which the caller sees to by calling zone_members first. The
    // references are copied into the request, as it may take several frames and the lists are
    // rebuilt in between.
    request.listed = true;
    const Node* viewer = avatar_of(request.peer);
    if (viewer)
        if (auto zone = _zone_members.find(zone_of(viewer)); zone != _zone_members.end())
            request.left = zone->second.units;
    // Own heroes follow their leader into every zone.
    if (auto heroes = _heroes_by_leader.find(request.peer); heroes != _heroes_by_leader.end())
        for (const auto& hero : heroes->second)
            if (std::find(request.left.begin(), request.left.end(), hero) == request.left.end())
                request.left.push_back(hero);
}

void EntityVisibility::answer_avatar_states() {
    auto* s = _network.session();
    if (!s) return;
    const uint64_t frame = _network.tree() ? _network.tree()->frame_count() : 0;
    // The budget belongs to the frame, not to the call: direct calls from send_avatar_states and
    // the one from frame_step share the same count.
    if (frame != _snapshot_frame) {
        _snapshot_frame = frame;
        _snapshots_built = 0;
    }
    // Requests are served in order of arrival. With a budget of 8 and requests of 5 and 6 avatars,
    // the first is finished and the second gets 3; its other 3 follow in the next frame.
    while (!_avatar_state_requests.empty() && _snapshots_built < AVATAR_SNAPSHOTS_PER_FRAME) {
        AvatarStateRequest& request = _avatar_state_requests.front();
        const int peer = request.peer;
        if (!s->is_peer_connected(peer)) {
            _avatar_state_requests.pop_front();
            continue;
        }
        if (!request.listed) {
            zone_members();
            list_avatar_states(request);
        }
        auto& sent = _avatar_state_sent[peer];
        while (!request.left.empty() && _snapshots_built < AVATAR_SNAPSHOTS_PER_FRAME) {
            Node* avatar = request.left.back().get();
            request.left.pop_back();
            const StateSnapshotSource* source = StateSnapshotSource::of(avatar);
            // Avatars may have left the zone since they were listed, so visibility is asked again.
            // The peer's own avatar is left out, and skipped entries cost nothing of the budget.
            if (!source || being_freed(avatar) || avatar->authority_peer() == peer || !zone_visible_to(avatar, peer))
                continue;
            Variant snapshot = source->build_state_snapshot();
            // Counted before the comparison, because the cost lies in building the snapshot,
            // whether or not it is sent.
            ++_snapshots_built;
            auto [last, made] = sent.try_emplace(avatar->name());
            // `made` tells a first snapshot from an unchanged one, so the first is sent whatever
            // it holds.
            if (!made && last->second == snapshot) continue;
            s->call_remote_to(peer, &_network.node(), "_receive_avatar_state", avatar->name(), snapshot);
            last->second = std::move(snapshot);
        }
        if (request.left.empty()) _avatar_state_requests.pop_front();
    }
}

void EntityVisibility::send_monster_states(int peer, const std::vector<std::string>& names) {
    auto* s = _network.session();
    if (!s || !_network.monsters_root || !s->is_peer_connected(peer)) return;
    Variant states = Variant::array();
    for (const auto& name : names) {
        Node* monster = _network.monsters_root->find_child(name);
        const StateSnapshotSource* source = StateSnapshotSource::of(monster);
        // Monsters that the peer may not see are passed over silently, so the answer can hold
        // fewer states than names asked for. If none is left, no answer is sent at all.
        if (!source || !zone_visible_to(monster, peer)) continue;
        states.push_back(source->build_state_snapshot());
    }
    if (!states.empty()) s->call_remote_to(peer, &_network.node(), "_receive_monster_states", states);
}

void EntityVisibility::apply_avatar_state(const std::string& avatar_name, const Variant& snapshot) {
    if (!_network.players_root) return;
    if (auto* target = StateSnapshotSource::of(_network.players_root->find_child(avatar_name)))
        target->apply_state_snapshot(snapshot);
}

void EntityVisibility::apply_monster_states(const Variant& states) {
    if (!_network.monsters_root || !states.is_array()) return;
    for (const auto& state : states) {
        // An entry of the wrong shape is skipped by itself and the others are still applied.
        if (!state.is_object()) continue;
        auto name = state.find("name");
        if (name == state.end() || !name->is_string()) continue;
        if (auto* target = StateSnapshotSource::of(_network.monsters_root->find_child(name->get<std::string>())))
            target->apply_state_snapshot(state);
    }
}

// ---------------------------------------------------------------------------------------
// The online count
// ---------------------------------------------------------------------------------------

void EntityVisibility::queue_online_count() {
    if (_online_count_queued || !_network.is_host() || !_network.tree()) return;
    _online_count_queued = true;
    // Put off for two reasons: several arrivals and departures make one message, and at
    // tree_exiting the leaving avatar is still a child of Players and could be counted.
    _network.tree()->call_deferred([this, ref = NodeRef<Node>(&_network.node())] {
        if (ref.valid()) send_online_count();
    });
}

void EntityVisibility::send_online_count() {
    // Cleared before the host check, so that an early return does not block later counts.
    _online_count_queued = false;
    if (!_network.is_host()) return;
    int count = 0;
    if (_network.players_root)
        for (int i = 0; i < _network.players_root->child_count(); ++i) {
            const Node* avatar = _network.players_root->child(i);
            // Heroes live under Players as well, hence the group test.
            if (avatar->is_in_group("player") && !being_freed(avatar)) ++count;
        }
    _network.session()->call_remote(&_network.node(), "_receive_online_count", count);
}

}  // namespace velmora::game
