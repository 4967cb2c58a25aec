/*
 * Holds which peers may see the parent node and tells the parent's spawner when that changes.
 * Gates register under their parent while in the tree, which is how the spawner finds them. Open
 * peers are kept twice, as a set for lookup and as a list in arrival order, and both change
 * together.
 */
#include "engine/net/visibility_gate.hpp"

#include <algorithm>

#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"

namespace velmora::engine {

namespace {
std::unordered_map<const Node*, std::vector<VisibilityGate*>>& registry() {
    static std::unordered_map<const Node*, std::vector<VisibilityGate*>> map;
    return map;
}
}  // namespace

VisibilityGate::VisibilityGate(std::string name) : Node(std::move(name)) {}

VisibilityGate::~VisibilityGate() { unregister(); }

void VisibilityGate::on_enter_tree() {
    // Opened before it had a session to rank the peers by.
    sort_in_order();
    // Clears any earlier registration, so a gate is listed under one parent at a time.
    unregister();
    _registered_on = get_parent();
    if (_registered_on) registry()[_registered_on].push_back(this);
}

void VisibilityGate::on_exit_tree() { unregister(); }

void VisibilityGate::unregister() {
    if (!_registered_on) return;
    auto& map = registry();
    auto it = map.find(_registered_on);
    if (it != map.end()) {
        std::erase(it->second, this);
        // Dropping the empty list makes gates_on return nullptr for a node without gates; it also
        // ends the life of the list a caller got from there.
        if (it->second.empty()) map.erase(it);
    }
    _registered_on = nullptr;
}

const std::vector<VisibilityGate*>* VisibilityGate::gates_on(const Node* node) {
    auto& map = registry();
    auto it = map.find(node);
    return it == map.end() ? nullptr : &it->second;
}

void VisibilityGate::forget_peer_in(const NodeTree* tree, int peer_id) {
    for (auto& [node, gates] : registry())
        for (auto* g : gates)
            if (g->tree() == tree) g->forget_peer(peer_id);
}

void VisibilityGate::set_open_for(int peer_id, bool open) {
    if (peer_id <= 0) return;
    const bool was = _open.count(peer_id) != 0;
    if (was == open) return;
    if (open) {
        _open.insert(peer_id);
        insert_in_order(peer_id);
    } else {
        _open.erase(peer_id);
        std::erase(_open_in_order, peer_id);
    }
    // Runs after both containers are updated, because the spawner reads the gate back during this
    // call. The signal comes last, so calls made from its handlers follow the spawn.
    apply(peer_id);
    if (open) opened_for.emit(peer_id);
}

// Does not call apply, so forgetting a peer sends nothing.
void VisibilityGate::forget_peer(int peer_id) {
    if (_open.erase(peer_id)) std::erase(_open_in_order, peer_id);
}

namespace {
// Rank of arrival, then id: peers the session has not seen (or no session) sort by id.
auto arrival_order(const MultiplayerSession* session) {
    // With ranks 2 for peer 40 and 5 for peer 7, 40 comes first; without a session the ranks tie
    // and 7 does.
    return [session](int a, int b) {
        const uint64_t ra = session ? session->peer_rank(a) : UINT64_MAX;
        const uint64_t rb = session ? session->peer_rank(b) : UINT64_MAX;
        return ra != rb ? ra < rb : a < b;
    };
}
}  // namespace

void VisibilityGate::insert_in_order(int peer_id) {
    auto less = arrival_order(MultiplayerSession::of(tree()));
    // The search needs a list already sorted by this same rule, which on_enter_tree restores once
    // a session can be found.
    _open_in_order.insert(std::upper_bound(_open_in_order.begin(), _open_in_order.end(), peer_id, less), peer_id);
}

void VisibilityGate::sort_in_order() {
    if (_open_in_order.size() < 2) return;
    std::sort(_open_in_order.begin(), _open_in_order.end(), arrival_order(MultiplayerSession::of(tree())));
}

void VisibilityGate::set_open_to_all(bool open) {
    if (_open_to_all == open) return;
    _open_to_all = open;
    // Zero stands for every connected peer; the individually opened ids are left as they were.
    apply(0);
}

void VisibilityGate::refresh() { apply(0); }

void VisibilityGate::apply(int peer_id) {
    Node* parent = get_parent();
    if (!parent || !is_inside_tree()) return;  // the spawner reads the gate when it spawns
    if (auto* spawner = ReplicatedSpawner::spawner_of(parent)) spawner->sync_node(parent, peer_id);
}

}  // namespace velmora::engine
