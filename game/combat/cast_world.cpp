/*
 * Answers spell casters' questions about roles, zones, targets and peers, mostly by asking the
 * tree's NetworkManager and falling back to offline answers without one. Target scans go through
 * candidates(), which first lets rebuild_index() decide whether the cached lists still hold. Those
 * lists exist twice, as whole factions for offline scans and per zone for online ones, and both
 * are filled together. Between rebuilds the node_added handler appends newcomers, so lists and
 * recorded sizes must change in step.
 */
#include "game/combat/cast_world.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/net/zone_host.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

CastWorld::CastWorld() : engine::Node(std::string(NODE_NAME)) {}

CastWorld* CastWorld::of(const engine::Node* node) {
    engine::NodeTree* t = node ? node->tree() : nullptr;
    if (!t || !t->root()) return nullptr;
    if (auto* found = dynamic_cast<CastWorld*>(t->root()->find_child(NODE_NAME))) return found;
    return t->root()->add_child(std::make_unique<CastWorld>());
}

NetworkManager* CastWorld::network() const { return NetworkManager::of(this); }

bool CastWorld::online() const {
    // The forced values have three states: -1 leaves the answer to the manager, 0 and 1 override
    // it.
    if (_forced_online >= 0) return _forced_online == 1;
    NetworkManager* nm = network();
    return nm && nm->is_active();
}

bool CastWorld::is_authority() const {
    if (_forced_authority >= 0) return _forced_authority == 1;
    NetworkManager* nm = network();
    // Without a manager nobody else could decide results, so this process does.
    return !nm || nm->is_state_authority();
}

bool CastWorld::shows_effects() const {
    NetworkManager* nm = network();
    return !nm || !nm->is_dedicated_server;
}

std::string CastWorld::zone_of(const engine::Node* unit) {
    const ZoneEntity* entity = ZoneEntity::of(unit);
    return entity ? entity->current_zone : std::string();
}

void CastWorld::on_enter_tree() {
    // A unit that arrives is a target from its first frame on, without a rebuild.
    tree()->node_added.connect(this, [this](engine::Node* node) {
        // While the index is dirty the next rebuild collects the unit from its group anyway;
        // adding it here too would be wasted work.
        if (!_index_dirty && (node->is_in_group(ALLIES) || node->is_in_group(ENEMIES))) add_to_index(node);
    });
}

void CastWorld::add_to_index(engine::Node* unit) {
    for (int side = 0; side < 2; ++side) {
        if (!unit->is_in_group(side ? ENEMIES : ALLIES)) continue;
        _group_units[side].emplace_back(unit);
        _by_zone[zone_of(unit)].units[side].emplace_back(unit);
        // Keeps the recorded size equal to the group's. With 10 allies and one arrival both read
        // 11 and no rebuild follows; when one then leaves, the group reads 10 against 11 and the
        // lists are built again.
        ++_index_sizes[side];
    }
}

void CastWorld::rebuild_index() {
    engine::NodeTree* t = tree();
    const int sizes[2] = {t->group_size(ALLIES), t->group_size(ENEMIES)};
    // The clock is also compared for running backwards: a time before the last build counts as
    // stale, since the age test alone would see a negative age and keep the lists.
    const int64_t now = t->clock().ticks_msec();
    // Departures and late group changes show as a size the lists do not know; zone changes
    // only as time passes.
    if (!_index_dirty && sizes[0] == _index_sizes[0] && sizes[1] == _index_sizes[1] &&
        now - _index_built_msec < INDEX_REFRESH_MS && now >= _index_built_msec)
        return;
    _index_dirty = false;
    _index_built_msec = now;
    _index_sizes[0] = sizes[0];
    _index_sizes[1] = sizes[1];
    // Buckets are emptied rather than erased, so zones that still hold units keep their vectors'
    // memory for refilling.
    for (auto& [zone, bucket] : _by_zone) {
        bucket.units[0].clear();
        bucket.units[1].clear();
    }
    for (int side = 0; side < 2; ++side) {
        _group_units[side].clear();
        for (engine::Node* unit : t->nodes_in_group(side ? ENEMIES : ALLIES)) {
            _group_units[side].emplace_back(unit);
            _by_zone[zone_of(unit)].units[side].emplace_back(unit);
        }
    }
    // Zones left empty would only cost memory; drop them.
    std::erase_if(_by_zone,
                  [](const auto& entry) { return entry.second.units[0].empty() && entry.second.units[1].empty(); });
}

std::vector<engine::NodeRef<engine::Node>> CastWorld::candidates(bool enemy_side, const std::string& zone) {
    std::vector<engine::NodeRef<engine::Node>> out;
    if (!tree()) return out;
    rebuild_index();
    const int side = enemy_side ? 1 : 0;
    // Offline the zone argument is ignored and the whole faction is handed out.
    if (!online()) {
        for (const auto& ref : _group_units[side])
            if (ref.valid()) out.push_back(ref);
        return out;
    }
    auto it = _by_zone.find(zone);
    if (it == _by_zone.end()) return out;
    out.reserve(it->second.units[side].size());
    // The lists may be up to INDEX_REFRESH_MS old, so the zone is asked again: a unit that has
    // walked out since the build is left out here. One that has walked in shows after the next
    // rebuild.
    for (const auto& ref : it->second.units[side])
        if (engine::Node* unit = ref.get(); unit && zone_of(unit) == zone) out.push_back(ref);
    return out;
}

engine::Vec2 CastWorld::clamp_to_limit(const std::string& zone, engine::Vec2 point) const {
    NetworkManager* nm = network();
    if (!nm || zone.empty() || !nm->zones().hooks().clamp_to_limit) return point;
    const engine::Vec2 clamped = nm->zones().hooks().clamp_to_limit(zone, point);
    // A hook result with NaN or infinity is dropped for the point passed in, so it never becomes a
    // position.
    return clamped.is_finite() ? clamped : point;
}

engine::Vec2 CastWorld::landing_point(engine::Node* unit, engine::Vec2 from, engine::Vec2 to) const {
    // Navigation is looked up only with both a unit and a network manager; otherwise the wanted
    // point comes back unchanged.
    ZoneNav* nav = unit && network() ? ZoneNav::for_monster(unit) : nullptr;
    return nav ? nav->landing_point(from, to) : to;
}

engine::Vec2 CastWorld::forced_move_target(engine::Node* unit, engine::Vec2 from, engine::Vec2 to) const {
    ZoneNav* nav = unit && network() ? ZoneNav::for_monster(unit) : nullptr;
    return nav ? nav->forced_move_target(from, to) : to;
}

std::vector<int> CastWorld::viewers(const engine::Node* unit) const {
    NetworkManager* nm = network();
    engine::MultiplayerSession* session = nm ? nm->session() : nullptr;
    if (!nm || !nm->is_host() || !session || !unit) return {};
    std::vector<int> peers = nm->visibility().zone_viewers(unit);
    // The host shows its effects itself and needs no message to its own peer.
    std::erase(peers, session->own_peer_id());
    return peers;
}

int CastWorld::sender_id() const {
    engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    return session ? session->sender_id() : 0;
}

int CastWorld::own_peer_id() const {
    NetworkManager* nm = network();
    // Without a manager the answer is 1, the id a server has in the usual peer numbering.
    return nm ? nm->own_peer_id() : 1;
}

engine::Node* CastWorld::local_player() const {
    NetworkManager* nm = network();
    if (nm && nm->local_player.valid()) return nm->local_player.get();
    // Online the network manager names it; offline (or in a tree without one) the first
    // of group "player".
    if ((nm && online()) || !tree()) return nullptr;
    return tree()->first_in_group("player");
}

int CastWorld::owner_peer(const engine::Node* unit) { return unit ? unit->authority_peer() : 0; }

void CastWorld::mark_active(int peer) const {
    if (NetworkManager* nm = network()) nm->mark_active(peer);
}

}  // namespace velmora::game
