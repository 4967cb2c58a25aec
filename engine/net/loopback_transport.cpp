/*
 * Plays either end of an in-memory connection. A client's connect leaves a shared LoopbackLink
 * with the network; the server's next poll picks it up, takes a peer id and queues the greeting,
 * and the client becomes open when its own poll decodes that greeting. From then on send only
 * fills the link's queues, and each side's poll turns what it finds there into events that
 * next_event hands out one at a time. Either side ends the link by setting its own closed flag,
 * which the other side discovers by polling.
 */
#include "engine/net/loopback_transport.hpp"

#include <algorithm>

#include "engine/net/peer_greeting.hpp"
#include "engine/net/web_socket_url.hpp"

namespace velmora::engine {

LoopbackTransport::LoopbackTransport(LoopbackNetwork& network, TransportLimits limits)
    : _network(network), _limits(limits) {}

// The network holds a bare pointer to a listening server, so the port has to be given up before
// the object goes.
LoopbackTransport::~LoopbackTransport() { close(); }

NetResult LoopbackTransport::listen(int port) {
    if (_port != 0 || _link) return NetResult::failure(NetError::already_active, "Transport déjà actif.");
    if (port < 0 || port > 65535) return NetResult::failure(NetError::invalid_address, "Port invalide.");
    const int got = _network.add_listener(port, this);
    if (got == 0) return NetResult::failure(NetError::listen_failed, "Port déjà utilisé.");
    _server = true;
    // Zero means inactive in this class, so the number really given is stored, not the 0 that may
    // have been asked for.
    _port = got;
    return NetResult::success();
}

NetResult LoopbackTransport::connect(std::string_view url) {
    if (_port != 0 || _link) return NetResult::failure(NetError::already_active, "Transport déjà actif.");
    auto parsed = WebSocketUrl::parse(url);
    if (!parsed) return NetResult::failure(NetError::invalid_address, "Adresse invalide.");
    _link = std::make_shared<LoopbackLink>();
    _link->port = parsed->port;
    _link->info = PeerInfo::from_target("loopback", parsed->target);
    // The server need not be listening yet: the link waits under its port, and poll_client fails
    // it if nobody listens there by then.
    _network.add_pending(_link);
    return NetResult::success();
}

void LoopbackTransport::push_event(TransportEvent::Kind kind, int peer, std::string data, int code,
                                   std::string reason) {
    TransportEvent e;
    e.kind = kind;
    e.peer_id = peer;
    e.data = std::move(data);
    e.close_code = code;
    e.close_reason = std::move(reason);
    _events.push_back(std::move(e));
}

void LoopbackTransport::poll() {
    if (_server)
        poll_server();
    else if (_link)
        poll_client();
}

void LoopbackTransport::poll_server() {
    if (_port == 0) return;
    for (auto& link : _network.take_pending(_port)) {
        // A client that gave up before being accepted gets no id and causes no event.
        if (link->client_closed) continue;
        link->accepted = true;
        link->peer_id = _network._ids.take();
        auto hello = std::make_shared<const std::string>(PeerGreeting::encode(link->peer_id));
        // The greeting does not go through push, so the limits do not apply to it, but its bytes
        // are counted because the client subtracts them on reading.
        link->to_client.push_back(hello);
        link->bytes_to_client += hello->size();
        _links[link->peer_id] = link;
        _order.push_back(link->peer_id);
        push_event(TransportEvent::Kind::peer_connected, link->peer_id);
    }
    // Links closed by this side: their end is reported once, after what was queued before.
    for (auto& link : _closing) {
        push_event(TransportEvent::Kind::peer_disconnected, link->peer_id, {}, link->close_code, link->close_reason);
        // The id goes back only once the end is queued, so no new peer can take it while the old
        // one's end is unreported.
        _network._ids.give_back(link->peer_id);
    }
    _closing.clear();
    std::vector<int> gone;
    for (int id : _order) {
        LoopbackLink& link = *_links[id];
        size_t taken = 0;
        // One poll takes a bounded share from each peer: with a limit of 3 and 5 packets waiting,
        // 3 come now and 2 at the next poll.
        while (!link.to_server.empty() && taken < _limits.max_queued_packets) {
            SharedPacket p = std::move(link.to_server.front());
            link.to_server.pop_front();
            link.bytes_to_server -= p->size();
            push_event(TransportEvent::Kind::packet, id, *p);
            ++taken;
        }
        // A client that has closed stays listed until its queue is empty, so what it sent before
        // closing still arrives ahead of its disconnection.
        if (link.client_closed && link.to_server.empty()) gone.push_back(id);
    }
    // Removal waits for the end of the loop above, since erasing from _order would invalidate the
    // iteration over it.
    for (int id : gone) {
        auto link = _links[id];
        push_event(TransportEvent::Kind::peer_disconnected, id, {}, link->close_code, link->close_reason);
        _links.erase(id);
        std::erase(_order, id);
        _network._ids.give_back(id);
    }
}

void LoopbackTransport::poll_client() {
    if (_ended) return;
    LoopbackLink& link = *_link;
    // Tested before the queue is read: once this side has closed, packets still in to_client are
    // left unread.
    if (link.client_closed) {
        // Closed by this side with disconnect_peer: report the end as the server would.
        _ended = true;
        push_event(_reached ? TransportEvent::Kind::server_lost : TransportEvent::Kind::connection_failed, SERVER_PEER,
                   {}, link.close_code, link.close_reason);
        return;
    }
    // Covers a link that no server has accepted or refused. After remove_listener, server_closed
    // is set and the end is reported further down with its close code.
    if (!link.accepted && !link.server_closed && !_network.has_listener(link.port)) {
        link.client_closed = true;
        _ended = true;
        push_event(TransportEvent::Kind::connection_failed, 0, {}, 0, "Aucun serveur sur ce port.");
        return;
    }
    size_t taken = 0;
    while (!link.to_client.empty() && taken < _limits.max_queued_packets) {
        SharedPacket p = std::move(link.to_client.front());
        link.to_client.pop_front();
        link.bytes_to_client -= p->size();
        ++taken;
        // The first packet has to be the greeting. It becomes server_reached instead of a packet
        // event and supplies the id that own_peer_id returns.
        if (!_reached) {
            auto id = PeerGreeting::decode(*p);
            if (!id) {
                link.client_closed = true;
                link.close_code = CLOSE_PROTOCOL_ERROR;
                _ended = true;
                push_event(TransportEvent::Kind::connection_failed, 0, {}, CLOSE_PROTOCOL_ERROR,
                           "Réponse inattendue du serveur.");
                return;
            }
            _own_id = *id;
            _reached = true;
            push_event(TransportEvent::Kind::server_reached, SERVER_PEER);
            continue;
        }
        push_event(TransportEvent::Kind::packet, SERVER_PEER, *p);
    }
    // The server's close waits for an empty queue, so a client accepted and dropped between two of
    // its polls still reports server_reached, then server_lost.
    if (link.server_closed && link.to_client.empty()) {
        _ended = true;
        push_event(_reached ? TransportEvent::Kind::server_lost : TransportEvent::Kind::connection_failed, SERVER_PEER,
                   {}, link.close_code, link.close_reason);
    }
}

bool LoopbackTransport::next_event(TransportEvent& out) {
    if (_events.empty()) return false;
    out = std::move(_events.front());
    _events.pop_front();
    return true;
}

int LoopbackTransport::own_peer_id() const { return _server ? SERVER_PEER : _own_id; }

bool LoopbackTransport::is_open() const {
    if (_server) return _port != 0;
    // The closed flags are read from the shared link, so a client stops being open as soon as
    // either end closes, before a poll reports it.
    return _link && _reached && !_ended && !_link->client_closed && !_link->server_closed;
}

std::vector<int> LoopbackTransport::peers() const {
    if (_server) return _order;
    if (is_open()) return {SERVER_PEER};
    return {};
}

void LoopbackTransport::append_peers(std::vector<int>& out) const {
    if (_server)
        out.insert(out.end(), _order.begin(), _order.end());
    else if (is_open())
        out.push_back(SERVER_PEER);
}

bool LoopbackTransport::has_peer(int peer_id) const {
    if (_server) return _links.count(peer_id) != 0;
    return peer_id == SERVER_PEER && is_open();
}

PeerInfo LoopbackTransport::peer_info(int peer_id) const {
    if (!_server) return {};
    auto it = _links.find(peer_id);
    return it == _links.end() ? PeerInfo{} : it->second->info;
}

bool LoopbackTransport::push(LoopbackLink& link, bool to_server, const SharedPacket& packet, Delivery mode) {
    auto& queue = to_server ? link.to_server : link.to_client;
    size_t& bytes = to_server ? link.bytes_to_server : link.bytes_to_client;
    // A packet may fill the buffer exactly: with a size of 100 and 80 bytes waiting, 20 more are
    // accepted and 21 are refused.
    if (queue.size() >= _limits.max_queued_packets || bytes + packet->size() > _limits.outbound_buffer_size) {
        if (mode == Delivery::reliable) {
            // On the server this removes the link from _links but keeps it in _closing, so the
            // reference held here stays valid. In any other mode only this packet is lost.
            if (_server)
                disconnect_peer(link.peer_id, CLOSE_OVERLOADED, "File d'envoi pleine.");
            else
                disconnect_peer(SERVER_PEER, CLOSE_OVERLOADED, "File d'envoi pleine.");
        }
        return false;
    }
    queue.push_back(packet);
    bytes += packet->size();
    return true;
}

bool LoopbackTransport::send(int peer_id, const SharedPacket& packet, Delivery mode) {
    if (!packet) return false;
    if (_server) {
        auto it = _links.find(peer_id);
        if (it == _links.end()) return false;
        return push(*it->second, false, packet, mode);
    }
    if (peer_id != SERVER_PEER || !is_open()) return false;
    return push(*_link, true, packet, mode);
}

size_t LoopbackTransport::bytes_waiting(int peer_id) const {
    if (_server) {
        auto it = _links.find(peer_id);
        return it == _links.end() ? 0 : it->second->bytes_to_client;
    }
    return peer_id == SERVER_PEER && _link ? _link->bytes_to_server : 0;
}

// The peer is gone at once for send and peers, while the event waits for the next poll. A server
// no longer reads what that peer had queued; packets a client queued before disconnecting are
// still drained by poll_server.
void LoopbackTransport::disconnect_peer(int peer_id, int code, const std::string& reason) {
    if (_server) {
        auto it = _links.find(peer_id);
        if (it == _links.end()) return;
        auto link = it->second;
        link->server_closed = true;
        link->close_code = code;
        link->close_reason = reason;
        _links.erase(it);
        std::erase(_order, peer_id);
        _closing.push_back(link);
        return;
    }
    if (peer_id != SERVER_PEER || !_link || _ended || _link->client_closed) return;
    _link->client_closed = true;
    _link->close_code = code;
    _link->close_reason = reason;
}

// Ends without an event, since those not yet read are discarded. A server may listen again
// afterwards; a client keeps its _link, so another connect answers already_active.
void LoopbackTransport::close() {
    if (_server) {
        if (_port == 0) return;
        for (auto& [id, link] : _links) {
            link->server_closed = true;
            link->close_code = CLOSE_GOING_AWAY;
            _network._ids.give_back(id);
        }
        _links.clear();
        _order.clear();
        _closing.clear();
        _network.remove_listener(_port);
        _port = 0;
        _events.clear();
        return;
    }
    if (_link) {
        // Leaves the code and reason of an earlier disconnect_peer in place for the server to
        // report.
        if (!_link->client_closed) {
            _link->client_closed = true;
            _link->close_code = CLOSE_GOING_AWAY;
        }
        _ended = true;
    }
    _events.clear();
}

}  // namespace velmora::engine
