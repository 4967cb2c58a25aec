#pragma once
// PeerRole: what this process is on the network (the dedicated server, a client or an
// offline game) and who it plays, asked by the many nodes that need nothing else of the
// network manager: zone nodes, units and pets. The network manager is the one
// implementation; nodes find it under the tree root with `of`, on every peer.
#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"

namespace velmora::game {

class PeerRole {
public:
    // The name of the node that answers, directly under the tree root on every peer.
    static constexpr const char* NODE_NAME = "NetworkManager";

    virtual ~PeerRole() = default;

    // This process hosts every zone and answers every client (set when it starts listening).
    bool is_dedicated_server = false;
    // Client: the own avatar once spawned.
    engine::NodeRef<engine::Node> local_player;

    // A transport is installed (server or client).
    virtual bool is_active() const = 0;
    // The server of an active session.
    virtual bool is_host() const = 0;
    // This process decides state: the server, or the offline game.
    virtual bool is_state_authority() const = 0;
    // The multiplayer peer id of this process (1 on the server); 0 without a session.
    virtual int own_peer_id() const = 0;

    // The role of the tree a node is in, or null.
    static PeerRole* of(const engine::Node* node);
};

}  // namespace velmora::game
