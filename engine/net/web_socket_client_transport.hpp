#pragma once
// The WebSocket client of a game client: connects to a "ws://" or "wss://" URL (TLS through
// OpenSSL, with the server's certificate and host name checked against the system's
// authorities), waits for the server's greeting that carries the own peer id, then
// carries binary messages within the TransportLimits. Name resolution, connection and
// handshakes all run asynchronously in an io_context of its own that poll() runs without
// blocking. Made by the game's join step and installed in the MultiplayerSession.
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/net_result.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::engine {

class WebSocketClientTransport final : public Transport {
public:
    explicit WebSocketClientTransport(TransportLimits limits = {});
    ~WebSocketClientTransport() override;

    // Starts connecting; an unreadable URL fails at once. The outcome comes later as a
    // server_reached or connection_failed event.
    NetResult connect(std::string_view url);
    // The local address the connection leaves from, set before connect(): a load driver
    // gives each of its clients its own loopback source so the server's per-address shares
    // see many players. Empty (the default) lets the system pick; an address the system
    // cannot bind fails the connection.
    void set_source_address(std::string address);

    void poll() override;
    void flush() override;
    bool next_event(TransportEvent& out) override;
    bool is_server() const override { return false; }
    int own_peer_id() const override;
    bool is_open() const override;
    std::string name() const override { return "WebSocket"; }
    std::vector<int> peers() const override;
    bool has_peer(int peer_id) const override;
    PeerInfo peer_info(int) const override { return {}; }
    bool send(int peer_id, const SharedPacket& packet, Delivery mode) override;
    size_t bytes_waiting(int peer_id) const override;
    void disconnect_peer(int peer_id, int code = CLOSE_NORMAL, const std::string& reason = {}) override;
    void close() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace velmora::engine
