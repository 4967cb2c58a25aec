#pragma once
// A per-peer filter on the node it is a child of. Closed for every peer until the game
// opens it (set_open_for, or set_open_to_all). On the server it decides two things:
// whether a replicated spawner sends the node to a peer (all gates of a spawned node must
// be open for it) and whether remote calls about the node, or any node below it, are sent
// to that peer. A change takes effect at once: opening sends the spawn to that peer in the
// same frame, closing sends the despawn. It never re-evaluates by itself; refresh() brings
// every peer in line again after the game changed what it decides from. Replicates
// nothing itself. Built on every peer (so paths match) but only the server's matters.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace velmora::engine {

class VisibilityGate : public Node {
public:
    explicit VisibilityGate(std::string name = "VisibilityGate");
    ~VisibilityGate() override;

    void set_open_for(int peer_id, bool open);
    // A peer the gate was just opened for (after its spawn went out): whoever keeps state
    // about the node that a late arrival must be told about listens here.
    Signal<int> opened_for;
    bool is_open_for(int peer_id) const { return _open_to_all || _open.count(peer_id) != 0; }
    void set_open_to_all(bool open);
    bool open_to_all() const { return _open_to_all; }
    // Peers opened one by one (not counting open_to_all), in the transport's order once the
    // gate is in a tree with a session (by id before). Kept up to date by every opening and
    // closing, so a fan-out reads it as it stands.
    const std::vector<int>& open_peers() const { return _open_in_order; }
    // Re-applies the gate for every connected peer (spawns and despawns as needed).
    void refresh();
    // Drops what the gate knew of a peer (it disconnected); sends nothing.
    void forget_peer(int peer_id);

    // The gates standing directly on `node`, nullptr when none (in the tree only).
    static const std::vector<VisibilityGate*>* gates_on(const Node* node);
    // Every gate in the tree, for the session's per-peer clean-up.
    static void forget_peer_in(const NodeTree* tree, int peer_id);

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

private:
    void apply(int peer_id);  // 0 = every peer
    void unregister();
    void insert_in_order(int peer_id);
    void sort_in_order();

    std::unordered_set<int> _open;
    std::vector<int> _open_in_order;
    bool _open_to_all = false;
    const Node* _registered_on = nullptr;
};

}  // namespace velmora::engine
