#pragma once
// The packet transport under the multiplayer layer: one server (peer 1) and its clients,
// each given a unique random positive id by the server. A transport is polled once per
// frame on the main thread (poll, then next_event until it returns false); it never blocks,
// and only the WebSocket server runs its sockets on a thread of its own. Sending never blocks either: packets wait in a
// per-peer outbound queue whose size bytes_waiting reports. Implemented by
// WebSocketServerTransport, WebSocketClientTransport and the in-memory LoopbackTransport;
// owned by the MultiplayerSession it is installed in.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/delivery.hpp"
#include "engine/net/peer_info.hpp"
#include "engine/net/transport_event.hpp"

namespace velmora::engine {

// One encoded packet shared by every peer it goes to, so that a fan-out costs no copies.
using SharedPacket = std::shared_ptr<const std::string>;

class Transport {
public:
    // WebSocket close codes the transports use.
    static constexpr int CLOSE_NORMAL = 1000;
    static constexpr int CLOSE_GOING_AWAY = 1001;
    static constexpr int CLOSE_PROTOCOL_ERROR = 1002;
    static constexpr int CLOSE_TOO_BIG = 1009;
    static constexpr int CLOSE_OVERLOADED = 1013;
    // Peer id of the server, on every transport.
    static constexpr int SERVER_PEER = 1;

    virtual ~Transport() = default;

    // Moves I/O forward and queues the events it produced. Never blocks.
    virtual void poll() = 0;
    // Takes the oldest queued event; false when there is none.
    virtual bool next_event(TransportEvent& out) = 0;

    virtual bool is_server() const = 0;
    // 1 for a server; the id the server assigned for a client, 0 until it is known.
    virtual int own_peer_id() const = 0;
    // Server: listening. Client: connected (server reached and not lost).
    virtual bool is_open() const = 0;
    // Short name for logs ("WebSocket", "Loopback").
    virtual std::string name() const = 0;

    // Peers one can send to, in the order they connected (a client has only 1).
    virtual std::vector<int> peers() const = 0;
    // The same appended to `out`, so that a caller can reuse one buffer from call to call.
    virtual void append_peers(std::vector<int>& out) const {
        const std::vector<int> all = peers();
        out.insert(out.end(), all.begin(), all.end());
    }
    virtual bool has_peer(int peer_id) const = 0;
    // What the peer sent when it connected, while it is connected; empty for a client's
    // view of the server.
    virtual PeerInfo peer_info(int peer_id) const = 0;

    // Queues the packet for the peer; false when the peer is unknown or it was dropped (an
    // unreliable one past the outbound limits; a reliable one ends that connection). Once
    // accepted it arrives in order with all the peer's packets, or the connection ends.
    virtual bool send(int peer_id, const SharedPacket& packet, Delivery mode) = 0;
    // Starts writing every peer's queued packets, each peer's as one message where the
    // transport bundles. poll() flushes first too; the session flushes at the end of every
    // frame that sent something, so a frame's calls leave together and without delay.
    virtual void flush() {}
    // Lets the peer send messages up to the full inbound buffer, where a server holds
    // strangers to a smaller size (TransportLimits::untrusted_message_size).
    virtual void raise_message_limit(int /*peer_id*/) {}
    // Bytes queued for the peer and not yet written out; 0 for an unknown peer.
    virtual size_t bytes_waiting(int peer_id) const = 0;

    // Ends one connection after its queued packets, with a WebSocket close code and reason.
    // The peer leaves peers() now; its peer_disconnected (or, on a client, server_lost)
    // event follows. A client closes its one connection with peer 1. A server may drop the
    // packets it received from the peer and had not handed over yet.
    virtual void disconnect_peer(int peer_id, int code = CLOSE_NORMAL, const std::string& reason = {}) = 0;
    // Stops listening and ends every connection at once; no event follows.
    virtual void close() = 0;
};

}  // namespace velmora::engine
