#pragma once
// The WebSocket server of the dedicated server: listens on an address and port, takes the
// HTTP upgrade of each client (keeping its request path and query string for the game),
// gives it a random peer id and greets it with that id, then carries binary messages both
// ways within the TransportLimits (per-address shares of connections and handshakes counted
// by address block: the canonical IPv4 host, so an IPv4 client of the dual-stack listener is
// its IPv4 address, or an IPv6 /64). When the handshake pool is full, a newcomer whose
// address has fewer handshakes pending than the busiest one takes the place of that
// address's oldest, so a few addresses cannot keep everyone out. Near the end of the
// process's descriptors (within the reserve, or out of them) the listener pauses briefly
// instead of spinning, and the reserve stays free for files.
// Plain ws only: a front proxy terminates TLS. Boost.Beast over an io_context of its own,
// run by a network thread of the transport from listen() to close(): every socket operation
// happens there, so that a frame's writes to hundreds of peers cost the main thread no
// system call. The main thread's calls keep their answers at once: send() checks the
// outbound limits against figures the links keep up to date, flush() hands the frame's
// packets over in one batch (still one write per peer), and poll() takes the events the
// network thread queued, in the order they happened. Made by the game's server start-up
// and installed in the MultiplayerSession.
#include <chrono>
#include <memory>
#include <string>

#include "engine/net/net_result.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::engine {

class WebSocketServerTransport final : public Transport {
public:
    // Time from the TCP accept to the end of the HTTP request, and for the upgrade after it.
    static constexpr std::chrono::seconds HANDSHAKE_TIMEOUT{5};

    explicit WebSocketServerTransport(TransportLimits limits = {});
    ~WebSocketServerTransport() override;

    // Address "*" (or empty) listens on every interface; port 0 picks a free port, which
    // port() reads back. A failure comes back with its reason and leaves nothing open.
    NetResult listen(int port, const std::string& address = "*");
    int port() const;

    void poll() override;
    void flush() override;
    bool next_event(TransportEvent& out) override;
    bool is_server() const override { return true; }
    int own_peer_id() const override { return SERVER_PEER; }
    bool is_open() const override;
    std::string name() const override { return "WebSocket"; }
    std::vector<int> peers() const override;
    void append_peers(std::vector<int>& out) const override;
    bool has_peer(int peer_id) const override;
    PeerInfo peer_info(int peer_id) const override;
    bool send(int peer_id, const SharedPacket& packet, Delivery mode) override;
    size_t bytes_waiting(int peer_id) const override;
    void raise_message_limit(int peer_id) override;
    // Unread packet bytes of every peer together, and the read buffers they hold.
    size_t inbound_bytes_held() const;
    size_t read_buffer_bytes() const;
    void disconnect_peer(int peer_id, int code = CLOSE_NORMAL, const std::string& reason = {}) override;
    void close() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace velmora::engine
