/*
 * Keeps a record of each node made through the spawn function and, on the server, of which peers
 * hold a copy of it. Server-side changes to that record meet in sync_node, which compares what the
 * gates allow with the stored peer list and sends only the difference through the two remote
 * handlers. Clients run those handlers, which build or remove the node and keep the same kind of
 * record without peers. A record ends when its node leaves the tree, whatever the cause. Records
 * are also indexed by name, for the handlers, and by node across all spawners, for the gates.
 */
#include "engine/net/replicated_spawner.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/visibility_gate.hpp"

namespace velmora::engine {

namespace {
// Function-local statics are built on first use, so a spawner constructed during static
// initialisation still finds them ready.
std::unordered_map<const Node*, ReplicatedSpawner*>& owners() {
    static std::unordered_map<const Node*, ReplicatedSpawner*> map;
    return map;
}
std::vector<ReplicatedSpawner*>& all_spawners() {
    static std::vector<ReplicatedSpawner*> list;
    return list;
}
}  // namespace

ReplicatedSpawner::ReplicatedSpawner(std::string name) : Node(std::move(name)) { all_spawners().push_back(this); }

ReplicatedSpawner::~ReplicatedSpawner() {
    // The nodes belong to the spawn root and may outlive the spawner, so their exit signals are
    // cut and their owner entries erased here; otherwise either would lead back to a destroyed
    // object.
    for (auto& [node, entry] : _entries) {
        entry->exit_connection.disconnect();
        owners().erase(node);
    }
    std::erase(all_spawners(), this);
}

const RemoteMethodTable& ReplicatedSpawner::remote_methods() const {
    static const RemoteMethodTable table =
        RemoteMethodTable::build<ReplicatedSpawner>()
            .add("_receive_spawn", &ReplicatedSpawner::_receive_spawn, RemoteAccess::server_only)
            .add("_receive_despawn", &ReplicatedSpawner::_receive_despawn, RemoteAccess::server_only);
    return table;
}

ReplicatedSpawner* ReplicatedSpawner::spawner_of(const Node* node) {
    auto& map = owners();
    auto it = map.find(node);
    return it == map.end() ? nullptr : it->second;
}

std::vector<ReplicatedSpawner*> ReplicatedSpawner::spawners_in(const NodeTree* tree) {
    std::vector<ReplicatedSpawner*> out;
    for (auto* s : all_spawners())
        if (s->tree() == tree) out.push_back(s);
    return out;
}

ReplicatedSpawner::Entry* ReplicatedSpawner::find_entry(const Node* node) const {
    auto it = _entries.find(node);
    return it == _entries.end() ? nullptr : it->second.get();
}

// Stores the name as it is now, since that is the name peers learn with the spawn: a later rename
// on the server does not change what the despawn asks for. The exit handler captures the address
// as a plain lookup key.
ReplicatedSpawner::Entry* ReplicatedSpawner::track(Node* node, const Variant& payload) {
    auto entry = std::make_unique<Entry>();
    entry->node = node;
    entry->name = node->name();
    entry->payload = payload;
    entry->order = _next_order++;
    const Node* key = node;
    entry->exit_connection = node->tree_exiting.connect(this, [this, key] { on_node_exiting(key); });
    Entry* raw = entry.get();
    _by_name[raw->name] = key;
    _entries[key] = std::move(entry);
    owners()[key] = this;
    return raw;
}

Node* ReplicatedSpawner::spawn(const Variant& payload) {
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (session && !session->is_server()) {
        log_error(format_text("Réseau : %s : seul le serveur fait apparaître des nœuds.", name().c_str()));
        return nullptr;
    }
    Node* root = _root.get();
    if (!root || !_spawn_function) {
        log_error(format_text("Réseau : %s sans racine ou sans fonction d'apparition.", name().c_str()));
        return nullptr;
    }
    std::unique_ptr<Node> made;
    try {
        made = _spawn_function(payload);
    } catch (const std::exception& ex) {
        log_error(format_text("Réseau : %s : échec de la fonction d'apparition : %s", name().c_str(), ex.what()));
        return nullptr;
    }
    if (!made) return nullptr;
    Node* node = root->add_child(std::move(made));
    // Entering the tree can run game code that removes the node again, and a root outside the tree
    // leaves its child outside too. Such a node is returned without a record, so it is not sent to
    // peers and spawned is not emitted.
    if (!node->is_inside_tree() || node->is_queued_for_deletion()) return node;
    track(node, payload);
    // Sent before anyone hears of it, so that calls made from the signal arrive after it.
    sync_node(node, 0);
    spawned.emit(node, payload);
    return node;
}

std::vector<Node*> ReplicatedSpawner::spawned_nodes() const {
    std::vector<const Entry*> list;
    for (auto& [node, e] : _entries)
        if (e->node.valid()) list.push_back(e.get());
    std::sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<Node*> out;
    for (auto* e : list) out.push_back(e->node.get());
    return out;
}

std::vector<int> ReplicatedSpawner::peers_having(const Node* node) const {
    const Entry* e = find_entry(node);
    return e ? e->present_on : std::vector<int>{};
}

bool ReplicatedSpawner::is_spawned_on(const Node* node, int peer_id) const {
    const Entry* e = find_entry(node);
    return e && std::binary_search(e->present_on.begin(), e->present_on.end(), peer_id);
}

// Gates combine with a logical and: one closed gate hides the node, and a node with none is
// visible.
bool ReplicatedSpawner::may_see(Node* node, int peer_id) const {
    if (auto* gates = VisibilityGate::gates_on(node))
        for (auto* g : *gates)
            if (!g->is_open_for(peer_id)) return false;
    return true;
}

void ReplicatedSpawner::sync_node(Node* node, int peer_id) {
    Entry* e = find_entry(node);
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (!e || !session || !session->has_transport() || !session->is_server()) return;
    if (!e->node.valid()) return;
    std::vector<int> candidates = peer_id > 0 ? std::vector<int>{peer_id} : session->peers();
    std::vector<int> add, remove;
    // Only differences are sent, so repeated calls are harmless. With present_on {2, 5}, connected
    // peers 2, 5 and 7, and a gate open for 2 and 7, peer 7 gets the spawn, peer 5 the despawn,
    // and peer 2 nothing.
    for (int p : candidates) {
        if (!session->is_peer_connected(p)) continue;
        const bool has = std::binary_search(e->present_on.begin(), e->present_on.end(), p);
        const bool want = may_see(node, p);
        if (want && !has) add.push_back(p);
        if (!want && has) remove.push_back(p);
    }
    if (!add.empty()) send_spawn(*e, add);
    if (!remove.empty()) send_despawn(*e, remove);
}

void ReplicatedSpawner::send_spawn(Entry& e, const std::vector<int>& peers) {
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (!session) return;
    session->call_remote_many(peers, this, "_receive_spawn", e.name, e.payload);
    // Inserting at the lower bound keeps the list sorted, which the binary searches rely on:
    // adding 7 to {3, 9} finds 9 and gives {3, 7, 9}.
    for (int p : peers) e.present_on.insert(std::lower_bound(e.present_on.begin(), e.present_on.end(), p), p);
}

void ReplicatedSpawner::send_despawn(Entry& e, const std::vector<int>& peers) {
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (!session) return;
    session->call_remote_many(peers, this, "_receive_despawn", e.name);
    for (int p : peers) {
        auto it = std::lower_bound(e.present_on.begin(), e.present_on.end(), p);
        if (it != e.present_on.end() && *it == p) e.present_on.erase(it);
    }
}

void ReplicatedSpawner::on_node_exiting(const Node* node) {
    auto it = _entries.find(node);
    if (it == _entries.end()) return;
    // The record leaves the maps before anything is sent, so a second call for the same node finds
    // nothing and returns. The local pointer keeps the name and peer list alive for the despawn
    // below.
    std::unique_ptr<Entry> e = std::move(it->second);
    _entries.erase(it);
    owners().erase(node);
    auto by = _by_name.find(e->name);
    // The name may already point to a newer node, because track overwrites it; only the mapping
    // that still belongs to this node is dropped.
    if (by != _by_name.end() && by->second == node) _by_name.erase(by);
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (session && session->has_transport() && session->is_server() && !e->present_on.empty()) {
        std::vector<int> still;
        for (int p : e->present_on)
            if (session->is_peer_connected(p)) still.push_back(p);
        if (!still.empty()) session->call_remote_many(still, this, "_receive_despawn", e->name);
    }
}

void ReplicatedSpawner::on_peer_connected(int peer_id) {
    std::vector<Entry*> list;
    for (auto& [node, e] : _entries) list.push_back(e.get());
    // The map has no useful order, so records are sorted by spawn number; a late peer then gets
    // the spawns in the order the server made them.
    std::sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (Entry* e : list)
        if (Node* n = e->node.get()) sync_node(n, peer_id);
}

// Only the bookkeeping changes, as there is nobody left to send to. If the id stayed listed,
// sync_node would take the node as already present and skip its spawn should that id connect
// again.
void ReplicatedSpawner::on_peer_disconnected(int peer_id) {
    for (auto& [node, e] : _entries) {
        auto it = std::lower_bound(e->present_on.begin(), e->present_on.end(), peer_id);
        if (it != e->present_on.end() && *it == peer_id) e->present_on.erase(it);
    }
}

void ReplicatedSpawner::forget_all_peers() {
    // The records themselves stay, so peers that connect afterwards are sent the nodes that are
    // still alive.
    for (auto& [node, e] : _entries) e->present_on.clear();
}

void ReplicatedSpawner::_receive_spawn(const std::string& name, const Variant& payload) {
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (!session || session->is_server()) return;
    Node* root = _root.get();
    if (!root || !_spawn_function) {
        log_error(format_text("Réseau : %s reçoit une apparition sans racine ou fonction.", this->name().c_str()));
        return;
    }
    // The name becomes one step of a node path, so an empty one or one with a slash is refused
    // before anything is built.
    if (name.empty() || name.find('/') != std::string::npos) return;
    // A node of that name that we spawned earlier is stale: the new spawn replaces it.
    auto by = _by_name.find(name);
    if (by != _by_name.end()) {
        if (Entry* old = find_entry(by->second))
            if (Node* n = old->node.get()) _receive_despawn(n->name());
    }
    // What still holds the name here was not removed as an earlier spawn, so it is left alone and
    // the incoming node is dropped.
    if (root->find_child(name)) {
        log_error(format_text("Réseau : %s : un nœud %s existe déjà, apparition ignorée.", this->name().c_str(),
                              name.c_str()));
        return;
    }
    std::unique_ptr<Node> made;
    try {
        made = _spawn_function(payload);
    } catch (const std::exception& ex) {
        log_error(format_text("Réseau : %s : échec de la fonction d'apparition : %s", this->name().c_str(), ex.what()));
        return;
    }
    if (!made) return;
    // Named before it enters the tree, so code that runs on entry already sees the path the server
    // uses, and track records the right name.
    made->set_name(name);
    Node* node = root->add_child(std::move(made));
    if (!node->is_inside_tree() || node->is_queued_for_deletion()) return;
    track(node, payload);
    spawned.emit(node, payload);
}

void ReplicatedSpawner::_receive_despawn(const std::string& name) {
    MultiplayerSession* session = MultiplayerSession::of(this);
    if (!session || session->is_server()) return;
    auto by = _by_name.find(name);
    if (by == _by_name.end()) return;
    Entry* e = find_entry(by->second);
    Node* node = e ? e->node.get() : nullptr;
    if (!e) return;
    if (!node) {  // already queued for deletion by the game: let it go
        on_node_exiting(by->second);
        return;
    }
    Node* parent = node->get_parent();
    // Drops the record first, while the node is still in place; the exit signal raised by
    // remove_child then finds no record to handle.
    on_node_exiting(node);
    // Out of the tree now, so that a spawn of the same name in this frame finds the place
    // free; destroyed at the end of the frame, as delete_later would.
    std::unique_ptr<Node> owned = parent ? parent->remove_child(node) : nullptr;
    if (!owned) return;
    owned->delete_later();
    // The empty lambda exists for its capture: the node lives until the tree lets go of the
    // closure. A shared pointer keeps the lambda copyable, which a captured unique_ptr would not.
    auto holder = std::shared_ptr<Node>(std::move(owned));
    if (NodeTree* t = tree()) t->call_deferred([holder] {});
}

}  // namespace velmora::engine
