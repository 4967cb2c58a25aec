#pragma once
// The game client's transport in a browser: the page's WebSocket (through a BrowserSocket)
// carrying the same frames as the desktop client, with the same greeting, bundles and
// TransportLimits. The browser reads and writes by itself; this class keeps the rules: the
// server's greeting must come first and within GREETING_TIMEOUT seconds, a message larger
// than the inbound buffer or a bundle of more packets than may wait closes the
// connection, and packets wait in an outbound queue (bundled once per poll, as the
// desktop link bundles what piles up during a write) whose overflow drops unreliable
// packets and closes on reliable ones. Unlike the desktop link it cannot pause reading:
// the page has no such control.
//
// The socket's callbacks (open, message, close, error) call the on_* members; they arrive
// on the page's main thread between frames. Made by the browser build's WebSocketFactory
// (see EmscriptenWebSocket::connect) and installed in the MultiplayerSession; the rules run
// on the desktop too, in tests, over a recording socket.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/browser_socket.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::engine {

class BrowserTransport final : public Transport {
public:
    static constexpr double GREETING_TIMEOUT = 15.0;
    // The browser's own unsent bytes above which the queue waits for the next poll.
    static constexpr size_t SOCKET_BACKLOG = 256u * 1024u;
    using SecondsNow = std::function<double()>;

    BrowserTransport(TransportLimits limits, SecondsNow now);
    ~BrowserTransport() override;

    // The socket being opened; its callbacks are wired to the on_* members by its maker.
    void attach(std::unique_ptr<BrowserSocket> socket);

    void on_open();
    void on_message(std::string data, bool binary);
    // The socket closed (code and reason as the browser tells them) or failed.
    void on_close(int code, std::string reason);
    void on_error();

    void poll() override;
    bool next_event(TransportEvent& out) override;
    bool is_server() const override { return false; }
    int own_peer_id() const override { return _own_id; }
    bool is_open() const override { return _state == State::open && !_closing; }
    std::string name() const override { return "WebSocket"; }
    std::vector<int> peers() const override;
    bool has_peer(int peer_id) const override { return peer_id == SERVER_PEER && is_open(); }
    PeerInfo peer_info(int) const override { return {}; }
    bool send(int peer_id, const SharedPacket& packet, Delivery mode) override;
    size_t bytes_waiting(int peer_id) const override;
    void disconnect_peer(int peer_id, int code = CLOSE_NORMAL, const std::string& reason = {}) override;
    void close() override;

private:
    enum class State { connecting, waiting_greeting, open, ended };

    void end(int code, std::string reason);
    void close_socket(int code, const std::string& reason);
    void flush();
    void deliver(std::string data);

    TransportLimits _limits;
    SecondsNow _now;
    std::unique_ptr<BrowserSocket> _socket;
    State _state = State::connecting;
    int _own_id = 0;
    double _greeting_deadline = 0.0;
    std::deque<SharedPacket> _outbox;
    size_t _out_bytes = 0;
    std::deque<TransportEvent> _events;
    bool _closing = false;
    int _close_code = CLOSE_NORMAL;
    std::string _close_reason;
};

}  // namespace velmora::engine
