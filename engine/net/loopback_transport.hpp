#pragma once
// The in-memory transport, for tests and tools that run a server and several clients in
// one process (each with its own NodeTree and MultiplayerSession). It behaves like the
// WebSocket transports seen from the multiplayer layer: the greeting with the peer id,
// request path and query, outbound limits, bytes waiting (packets the other end has not
// polled yet), close codes and reasons. A packet sent now is seen at the receiver's next
// poll, never earlier. Main thread only; the LoopbackNetwork must outlive it.
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/net/loopback_network.hpp"
#include "engine/net/net_result.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::engine {

class LoopbackTransport final : public Transport {
public:
    explicit LoopbackTransport(LoopbackNetwork& network, TransportLimits limits = {});
    ~LoopbackTransport() override;

    // Server role. Port 0 picks a free one; port() reads it back.
    NetResult listen(int port);
    // Client role: "ws://host:port/path?query" (the host is ignored).
    NetResult connect(std::string_view url);
    int port() const { return _port; }

    void poll() override;
    bool next_event(TransportEvent& out) override;
    bool is_server() const override { return _server; }
    int own_peer_id() const override;
    bool is_open() const override;
    std::string name() const override { return "Loopback"; }
    std::vector<int> peers() const override;
    void append_peers(std::vector<int>& out) const override;
    bool has_peer(int peer_id) const override;
    PeerInfo peer_info(int peer_id) const override;
    bool send(int peer_id, const SharedPacket& packet, Delivery mode) override;
    size_t bytes_waiting(int peer_id) const override;
    void disconnect_peer(int peer_id, int code = CLOSE_NORMAL, const std::string& reason = {}) override;
    void close() override;

private:
    void poll_server();
    void poll_client();
    // Queues `packet` on the queue towards the other end, within the limits.
    bool push(LoopbackLink& link, bool to_server, const SharedPacket& packet, Delivery mode);
    void push_event(TransportEvent::Kind kind, int peer, std::string data = {}, int code = 0, std::string reason = {});

    LoopbackNetwork& _network;
    TransportLimits _limits;
    bool _server = false;
    int _port = 0;
    std::deque<TransportEvent> _events;
    // Server side: connected peers in connection order, and those closing.
    std::vector<int> _order;
    std::map<int, std::shared_ptr<LoopbackLink>> _links;
    std::vector<std::shared_ptr<LoopbackLink>> _closing;
    // Client side.
    std::shared_ptr<LoopbackLink> _link;
    int _own_id = 0;
    bool _reached = false;
    bool _ended = false;
};

}  // namespace velmora::engine
