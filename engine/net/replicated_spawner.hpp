#pragma once
// Replicates the nodes it spawns. On the authority (the server, or offline) spawn(payload)
// runs the spawn function, places the new node under the spawn root and sends the payload
// to every connected peer that may see the node (all its VisibilityGate children open for
// the peer; a node without a gate is seen by all). Every receiving peer runs the same
// spawn function on the same payload and places the node under the same name, so paths
// match. Peers that connect later, and peers whose gate opens later, get the spawn then; a
// gate that closes, or the node leaving the server's tree (freed), removes it on the peers
// that have it. Received spawns are accepted from the server only.
//
// The game makes one spawner per entity root, with the same name and path on every peer,
// and sets the spawn function before the spawner enters the tree. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"

namespace velmora::engine {

class ReplicatedSpawner : public Node, public RemoteCallable {
public:
    // Builds the node from the payload on every peer; nullptr refuses the spawn.
    using SpawnFunction = std::function<std::unique_ptr<Node>(const Variant& payload)>;

    explicit ReplicatedSpawner(std::string name = "ReplicatedSpawner");
    ~ReplicatedSpawner() override;

    void set_spawn_function(SpawnFunction fn) { _spawn_function = std::move(fn); }
    void set_spawn_root(Node* root) { _root = root; }
    Node* spawn_root() const { return _root.get(); }

    // Authority only (a client gets nullptr and an error line). The new node, already
    // under the spawn root and sent to the peers that may see it; nullptr when the spawn
    // function refused or there is no spawn root.
    Node* spawn(const Variant& payload);

    // Nodes of this spawner now alive, in spawn order.
    std::vector<Node*> spawned_nodes() const;
    // Server: the peers the node has been sent to (and not removed from).
    std::vector<int> peers_having(const Node* node) const;
    bool is_spawned_on(const Node* node, int peer_id) const;

    // After a node from a spawn entered the tree, on every peer (payload included).
    Signal<Node*, const Variant&> spawned;

    // Brings one peer (0 = every peer) in line with the node's gates: sends the spawn or
    // the despawn when they differ from what the peer has. Called by the gates.
    void sync_node(Node* node, int peer_id);
    // Session hooks.
    void on_peer_connected(int peer_id);
    void on_peer_disconnected(int peer_id);
    void forget_all_peers();

    // The spawner that spawned `node` (on this peer), nullptr for any other node.
    static ReplicatedSpawner* spawner_of(const Node* node);
    static std::vector<ReplicatedSpawner*> spawners_in(const NodeTree* tree);

    const RemoteMethodTable& remote_methods() const override;

private:
    struct Entry {
        NodeRef<Node> node;
        std::string name;
        Variant payload;
        std::vector<int> present_on;  // sorted
        uint64_t order = 0;
        Connection exit_connection;
    };

    // Wire handlers (server to clients).
    void _receive_spawn(const std::string& name, const Variant& payload);
    void _receive_despawn(const std::string& name);

    Entry* track(Node* node, const Variant& payload);
    void on_node_exiting(const Node* node);
    bool may_see(Node* node, int peer_id) const;
    void send_spawn(Entry& e, const std::vector<int>& peers);
    void send_despawn(Entry& e, const std::vector<int>& peers);
    Entry* find_entry(const Node* node) const;

    SpawnFunction _spawn_function;
    NodeRef<Node> _root;
    std::unordered_map<const Node*, std::unique_ptr<Entry>> _entries;
    std::unordered_map<std::string, const Node*> _by_name;
    uint64_t _next_order = 0;
};

}  // namespace velmora::engine
