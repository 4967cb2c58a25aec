/*
 * Turns the page's socket events into a queue of TransportEvents and sends outgoing packets in
 * bundles. The state moves one way, from connecting through waiting_greeting and open to ended:
 * callbacks and poll() push it forward, deliver() opens it on the greeting, and end() queues at
 * most one final event. Packets go from send() through _outbox to flush(), which poll() runs again
 * until the queue is empty. A local failure calls close_socket() and then end(), without waiting
 * for the page's close event.
 */
#include "engine/net/browser_transport.hpp"

#include <algorithm>

#include "engine/net/close_reason.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/net/peer_greeting.hpp"

namespace velmora::engine {

namespace {
// What one message may carry, as the desktop link bundles it.
constexpr size_t BUNDLE_MAX_BYTES = 256 * 1024;
// A page may only close with 1000 or a code of the 3000-4999 range; any other code the
// game uses goes out as a normal close, its reason still telling why.
int page_close_code(int code) {
    // 4001 goes out unchanged, while 1009 goes out as 1000.
    return code == Transport::CLOSE_NORMAL || (code >= 3000 && code <= 4999) ? code : 1000;
}
}  // namespace

BrowserTransport::BrowserTransport(TransportLimits limits, SecondsNow now) : _limits(limits), _now(std::move(now)) {}

BrowserTransport::~BrowserTransport() { close(); }

void BrowserTransport::attach(std::unique_ptr<BrowserSocket> socket) { _socket = std::move(socket); }

void BrowserTransport::on_open() {
    // A repeated or late open must not restart the greeting deadline.
    if (_state != State::connecting) return;
    _state = State::waiting_greeting;
    _greeting_deadline = _now() + GREETING_TIMEOUT;
}

void BrowserTransport::on_message(std::string data, bool binary) {
    // Text messages are ignored without ending the connection.
    if (_state == State::ended || _state == State::connecting || !binary) return;
    if (data.size() > _limits.inbound_buffer_size) {
        close_socket(CLOSE_TOO_BIG, "Message trop grand.");
        end(CLOSE_TOO_BIG, "Message trop grand.");
        return;
    }
    if (_closing && _state != State::waiting_greeting) return;
    if (!PacketBundle::is_bundle(data)) {
        deliver(std::move(data));
        return;
    }
    const auto split = PacketBundle::split(data, _limits.max_queued_packets,
                                           [this](std::string packet) { deliver(std::move(packet)); });
    // If a bad greeting inside the bundle has already ended the connection, both calls below do
    // nothing.
    if (split == PacketBundle::Split::too_many) {
        close_socket(CLOSE_TOO_BIG, "Trop de paquets dans un message.");
        end(CLOSE_TOO_BIG, "Trop de paquets dans un message.");
    }
}

void BrowserTransport::deliver(std::string data) {
    // The greeting may come bundled with the frame's first calls: it is the first packet,
    // whichever message carries it.
    if (_state == State::waiting_greeting) {
        auto id = PeerGreeting::decode(data);
        // Still waiting_greeting here, so end() reports connection_failed; the game gets a
        // different code from the one passed to the socket.
        if (!id) {
            close_socket(CLOSE_PROTOCOL_ERROR, "");
            end(CLOSE_GOING_AWAY, "Réponse inattendue du serveur.");
            return;
        }
        _own_id = *id;
        _state = State::open;
        TransportEvent e;
        e.kind = TransportEvent::Kind::server_reached;
        e.peer_id = SERVER_PEER;
        _events.push_back(std::move(e));
        return;
    }
    // The rest of a bundle still arrives here after its first packet ended the connection, and is
    // dropped.
    if (_state != State::open || _closing) return;
    TransportEvent e;
    e.kind = TransportEvent::Kind::packet;
    e.peer_id = SERVER_PEER;
    e.data = std::move(data);
    _events.push_back(std::move(e));
}

void BrowserTransport::on_close(int code, std::string reason) {
    if (_state == State::ended) return;
    _socket.reset();
    // The page closed while the outbox was still draining: the code and reason chosen on this side
    // win over the browser's.
    if (_closing) {
        end(_close_code, _close_reason);
        return;
    }
    if (reason.empty() && _state == State::connecting) reason = "Connexion impossible.";
    end(code, std::move(reason));
}

// The page's error event carries no detail and is always followed by its close event.
void BrowserTransport::on_error() {}

// The old state must be read before it changes: it decides between server_lost and
// connection_failed. Events already queued stay, so the game reads the last packets before the
// loss.
void BrowserTransport::end(int code, std::string reason) {
    if (_state == State::ended) return;
    const bool was_open = _state == State::open;
    _state = State::ended;
    _outbox.clear();
    _out_bytes = 0;
    TransportEvent e;
    e.kind = was_open ? TransportEvent::Kind::server_lost : TransportEvent::Kind::connection_failed;
    e.peer_id = SERVER_PEER;
    e.close_code = code;
    e.close_reason = std::move(reason);
    _events.push_back(std::move(e));
}

void BrowserTransport::close_socket(int code, const std::string& reason) {
    if (!_socket) return;
    // Emptying the member first makes any nested or later call find no socket; the object itself
    // is destroyed on return.
    auto socket = std::move(_socket);
    socket->close(page_close_code(code), CloseReason::fit(reason));
}

void BrowserTransport::poll() {
    if (_state == State::waiting_greeting && _now() >= _greeting_deadline) {
        close_socket(CLOSE_NORMAL, "");
        end(CLOSE_GOING_AWAY, "Le serveur ne s'est pas présenté.");
        return;
    }
    flush();
}

void BrowserTransport::flush() {
    // Tests the state and not is_open(), because a closing connection must still drain its queue.
    if (_state != State::open || !_socket) return;
    const size_t cap = std::min({BUNDLE_MAX_BYTES, _limits.inbound_buffer_size, _limits.outbound_buffer_size});
    // The backlog is read again after each message. With 200 KiB unsent one more bundle still
    // goes, and the browser may then hold more than SOCKET_BACKLOG until a later poll. The loop
    // relies on count being at least one to advance.
    while (!_outbox.empty() && _socket->buffered_amount() < SOCKET_BACKLOG) {
        size_t bytes = 0;
        const size_t count = PacketBundle::count_fitting(_outbox, cap, bytes);
        if (!_socket->send_binary(PacketBundle::encode(_outbox, count))) {
            close_socket(CLOSE_NORMAL, "");
            end(CLOSE_GOING_AWAY, "Envoi impossible.");
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            _out_bytes -= _outbox.front()->size();
            _outbox.pop_front();
        }
    }
    // The page gives no word when its own close is done: the loss is told as it starts.
    if (_closing && _outbox.empty()) {
        close_socket(_close_code, _close_reason);
        end(_close_code, _close_reason);
    }
}

bool BrowserTransport::next_event(TransportEvent& out) {
    if (_events.empty()) return false;
    out = std::move(_events.front());
    _events.pop_front();
    return true;
}

std::vector<int> BrowserTransport::peers() const {
    return is_open() ? std::vector<int>{SERVER_PEER} : std::vector<int>{};
}

bool BrowserTransport::send(int peer_id, const SharedPacket& packet, Delivery mode) {
    if (peer_id != SERVER_PEER || !is_open() || !packet) return false;
    if (_outbox.size() >= _limits.max_queued_packets || _out_bytes + packet->size() > _limits.outbound_buffer_size) {
        // The packet that did not fit is never queued, but those already waiting are still sent
        // before the close.
        if (mode == Delivery::reliable) disconnect_peer(SERVER_PEER, CLOSE_OVERLOADED, "File d'envoi pleine.");
        return false;
    }
    // Must be worked out before the push, which makes the outbox non-empty.
    const bool idle = _outbox.empty() && _socket && _socket->buffered_amount() == 0;
    _outbox.push_back(packet);
    _out_bytes += packet->size();
    // A first packet leaves at once; those that follow it within the frame go together.
    if (idle) flush();
    return true;
}

size_t BrowserTransport::bytes_waiting(int peer_id) const {
    if (peer_id != SERVER_PEER) return 0;
    return _out_bytes + (_socket ? _socket->buffered_amount() : 0);
}

void BrowserTransport::disconnect_peer(int peer_id, int code, const std::string& reason) {
    if (peer_id != SERVER_PEER || _state == State::ended || _closing) return;
    // Nothing can be queued before the connection opens, so there is nothing to drain and the loss
    // is told at once, with CLOSE_GOING_AWAY in place of the caller's code.
    if (_state != State::open) {
        close_socket(CLOSE_NORMAL, "");
        end(CLOSE_GOING_AWAY, reason.empty() ? "Connexion abandonnée." : reason);
        return;
    }
    // From here is_open() is false and send() refuses. The code and reason must be stored before
    // flush(), which uses them as soon as the outbox is empty, possibly within this call.
    _closing = true;
    _close_code = code;
    _close_reason = CloseReason::fit(reason);
    flush();
}

// Unlike disconnect_peer(), drops unsent packets and unread events and reports nothing; callbacks
// that come later find the ended state.
void BrowserTransport::close() {
    close_socket(CLOSE_NORMAL, "");
    _state = State::ended;
    _events.clear();
    _outbox.clear();
    _out_bytes = 0;
}

}  // namespace velmora::engine
