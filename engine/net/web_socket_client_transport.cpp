/*
 * Takes one outgoing WebSocket connection through a state machine and turns what happens to it
 * into a queue of events. connect() parses the URL; the steps behind it resolve the host if
 * needed, open TCP and, for secure URLs, TLS, then do the WebSocket handshake and give reading
 * over to the link, which reports back through link_packet and link_closed. The asynchronous
 * handlers run only inside poll() or shut(), on the caller's thread, so the state and the queue
 * need no lock. The caller must therefore keep calling poll() for progress and next_event() to
 * drain the queue.
 */
#include "engine/net/web_socket_client_transport.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>

#include "engine/net/peer_greeting.hpp"
#include "engine/net/web_socket_link.hpp"
#include "engine/net/web_socket_url.hpp"

namespace velmora::engine {

namespace ssl = asio::ssl;

namespace {
using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
// Set once before the TCP connect and not renewed for TLS, so both share it: a connect that takes
// 12 s leaves the TLS handshake 3 s. Name resolution comes before it and is not counted.
constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(15);
constexpr auto GREETING_TIMEOUT = std::chrono::seconds(15);
}  // namespace

struct WebSocketClientTransport::Impl final : WebSocketLinkOwner {
    // Moves forward only. Any failure leads to ended, which nothing leaves, so one object serves
    // one connection.
    enum class State { idle, connecting, waiting_greeting, open, ended };

    // Declared before the timer, the link and the resolver, which are built on it, so that it is
    // destroyed after them.
    asio::io_context io;
    ssl::context tls{ssl::context::tls_client};
    TransportLimits limits;
    WebSocketUrl url;
    std::string source_address;
    State state = State::idle;
    int own_id = 0;
    bool closed_by_us = false;
    std::shared_ptr<WebSocketLinkBase> link;
    std::unique_ptr<tcp::resolver> resolver;
    asio::steady_timer greeting_timer{io};
    std::deque<TransportEvent> events;
    bool tls_ready = false;

    explicit Impl(TransportLimits l) : limits(l) {}

    // Reading the system's authorities costs tens of milliseconds: only secure
    // connections pay for it, once, when they start.
    void prepare_tls() {
        if (tls_ready) return;
        tls_ready = true;
        tls.set_default_verify_paths();
        tls.set_verify_mode(ssl::verify_peer);
    }

    // Ends the connection from our side. abort() reports nothing, so the event is queued here; the
    // first check keeps it to one closing event per connection. The kind depends on the state
    // before the change: server_lost once the greeting was accepted, connection_failed earlier.
    void fail(const std::string& why) {
        if (state == State::ended) return;
        const bool was_open = state == State::open;
        state = State::ended;
        if (link) link->abort();
        TransportEvent e;
        e.kind = was_open ? TransportEvent::Kind::server_lost : TransportEvent::Kind::connection_failed;
        e.peer_id = SERVER_PEER;
        e.close_code = CLOSE_GOING_AWAY;
        e.close_reason = why;
        events.push_back(std::move(e));
    }

    void start() {
        state = State::connecting;
        beast::error_code ec;
        // A numeric address parses without error and skips the resolver; any other host gives an
        // error here, which just means it is a name to look up.
        auto addr = asio::ip::make_address(url.host, ec);
        if (!ec) {
            std::vector<tcp::endpoint> eps{tcp::endpoint(addr, static_cast<unsigned short>(url.port))};
            connect_to(eps);
            return;
        }
        resolver = std::make_unique<tcp::resolver>(io);
        resolver->async_resolve(url.host, std::to_string(url.port),
                                [this](beast::error_code rec, tcp::resolver::results_type results) {
                                    // The lookup may finish after shut() or a failure; its result,
                                    // or the error of its cancellation, must not start a
                                    // connection or queue an event then.
                                    if (state != State::connecting) return;
                                    if (rec) {
                                        fail("Nom d'hôte introuvable : " + rec.message());
                                        return;
                                    }
                                    std::vector<tcp::endpoint> eps;
                                    for (const auto& r : results) eps.push_back(r.endpoint());
                                    connect_to(eps);
                                });
    }

    // Connects the lowest layer to the first endpoint that answers; from a bound source the
    // socket is opened and bound first, and only the first endpoint is tried (another family
    // would need another source).
    template <class Stream, class Handler>
    void connect_lowest(Stream& stream, const std::vector<tcp::endpoint>& eps, Handler&& handler) {
        stream.expires_after(CONNECT_TIMEOUT);
        // An empty list goes this way too, since front() below needs an element; the connect then
        // reports an error to the handler.
        if (source_address.empty() || eps.empty()) {
            stream.async_connect(eps, [h = std::forward<Handler>(handler)](beast::error_code ec,
                                                                           const tcp::endpoint&) mutable { h(ec); });
            return;
        }
        beast::error_code ec;
        const auto source = asio::ip::make_address(source_address, ec);
        auto& socket = stream.socket();
        if (!ec) socket.open(eps.front().protocol(), ec);
        if (!ec) socket.bind(tcp::endpoint(source, 0), ec);
        if (ec) {
            // Posted, not called directly: the handler then runs from poll() as after a real
            // connect, and the failure arrives as an event after connect() has returned.
            asio::post(io, [h = std::forward<Handler>(handler), ec]() mutable { h(ec); });
            return;
        }
        stream.async_connect(eps.front(), std::forward<Handler>(handler));
    }

    void connect_to(const std::vector<tcp::endpoint>& eps) {
        if (url.secure) {
            prepare_tls();
            // No shared meter (nullptr): only the link's own limits pause its reading. The
            // handlers hold `l` with its concrete type, so the stream outlives its pending
            // operations even if `link` is reset.
            auto l = std::make_shared<WebSocketLink<SecureStream>>(*this, limits, nullptr, io, tls);
            link = l;
            auto& ssl_stream = l->ws.next_layer();
            // Server name for virtual hosting, and the name the certificate must carry.
            SSL_set_tlsext_host_name(ssl_stream.native_handle(), url.host.c_str());
            ssl_stream.set_verify_callback(ssl::host_name_verification(url.host));
            connect_lowest(beast::get_lowest_layer(l->ws), eps, [this, l](beast::error_code ec) {
                if (state != State::connecting) return;
                if (ec) return fail("Connexion impossible : " + ec.message());
                l->ws.next_layer().async_handshake(ssl::stream_base::client, [this, l](beast::error_code hec) {
                    if (state != State::connecting) return;
                    if (hec) return fail("Échec de la négociation TLS : " + hec.message());
                    upgrade(*l);
                });
            });
        } else {
            auto l = std::make_shared<WebSocketLink<PlainStream>>(*this, limits, nullptr, io);
            link = l;
            connect_lowest(beast::get_lowest_layer(l->ws), eps, [this, l](beast::error_code ec) {
                if (state != State::connecting) return;
                if (ec) return fail("Connexion impossible : " + ec.message());
                upgrade(*l);
            });
        }
    }

    template <class WS>
    void upgrade(WebSocketLink<WS>& l) {
        // Ends the connect deadline, which would otherwise go on to cut an established connection.
        // The WebSocket layer's own timeouts take over on the next line.
        beast::get_lowest_layer(l.ws).expires_never();
        l.ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        l.ws.read_message_max(limits.inbound_buffer_size);
        // `l` is only a reference; this shared pointer keeps the link alive until the handshake
        // handler has run.
        auto keep = link;
        l.ws.async_handshake(url.host_header(), url.target, [this, keep](beast::error_code ec) {
            if (state != State::connecting) return;
            if (ec) return fail("Échec de la poignée de main WebSocket : " + ec.message());
            // Set before reading starts, so that the first packet is taken as the greeting.
            state = State::waiting_greeting;
            keep->start();
            greeting_timer.expires_after(GREETING_TIMEOUT);
            greeting_timer.async_wait([this](beast::error_code tec) {
                // Cancelling gives an error in `tec`. The state check covers a timer that had
                // already expired when the greeting or a close came in.
                if (tec || state != State::waiting_greeting) return;
                fail("Le serveur ne s'est pas présenté.");
            });
        });
    }

    // The first packet must be the greeting; it becomes server_reached, and later ones become
    // packet events in order of arrival.
    void link_packet(int, std::string data) override {
        if (state == State::waiting_greeting) {
            auto id = PeerGreeting::decode(data);
            // The greeting never reaches next_event(), so it is released here. Left counted, it
            // would hold a place in the inbound limit for good: with max_queued_packets at 1, the
            // link would never read again.
            if (link) link->packet_consumed(data.size());
            if (!id) return fail("Réponse inattendue du serveur.");
            own_id = *id;
            state = State::open;
            greeting_timer.cancel();
            TransportEvent e;
            e.kind = TransportEvent::Kind::server_reached;
            e.peer_id = SERVER_PEER;
            events.push_back(std::move(e));
            return;
        }
        if (state != State::open) return;
        TransportEvent e;
        e.kind = TransportEvent::Kind::packet;
        e.peer_id = SERVER_PEER;
        e.data = std::move(data);
        events.push_back(std::move(e));
    }

    // The link ended by itself or after request_close(). The event goes behind the packets already
    // queued, so the caller still reads those first. A server that closes before its greeting
    // gives connection_failed, with the code and reason the link reports.
    void link_closed(int, int code, std::string reason) override {
        if (state == State::ended) return;
        const bool was_open = state == State::open;
        state = State::ended;
        greeting_timer.cancel();
        TransportEvent e;
        e.kind = was_open ? TransportEvent::Kind::server_lost : TransportEvent::Kind::connection_failed;
        e.peer_id = SERVER_PEER;
        e.close_code = code;
        e.close_reason = std::move(reason);
        events.push_back(std::move(e));
    }

    void shut() {
        // Set first, so that the handlers run by the poll below find the connection ended and
        // queue nothing.
        state = State::ended;
        greeting_timer.cancel();
        if (resolver) resolver->cancel();
        if (link) link->abort();
        events.clear();
        // A stopped io_context runs nothing until restarted. The poll lets cancelled handlers
        // finish and drop their hold on the link before it is released. Running all this twice, by
        // close() and then the destructor, does no harm.
        io.restart();
        io.poll();
        link.reset();
        resolver.reset();
    }
};

WebSocketClientTransport::WebSocketClientTransport(TransportLimits limits) : _impl(std::make_unique<Impl>(limits)) {}

WebSocketClientTransport::~WebSocketClientTransport() { _impl->shut(); }

NetResult WebSocketClientTransport::connect(std::string_view url) {
    // Refused after a failure or close() too: another attempt needs a new transport. An unreadable
    // URL leaves the state idle, so connect() may be called again.
    if (_impl->state != Impl::State::idle)
        return NetResult::failure(NetError::already_active, "Connexion déjà engagée.");
    auto parsed = WebSocketUrl::parse(url);
    if (!parsed) return NetResult::failure(NetError::invalid_address, "Adresse invalide.");
    _impl->url = *parsed;
    _impl->start();
    return NetResult::success();
}

void WebSocketClientTransport::set_source_address(std::string address) { _impl->source_address = std::move(address); }

void WebSocketClientTransport::flush() {
    if (_impl->link) _impl->link->flush();
}

void WebSocketClientTransport::poll() {
    // Sends what was queued since the last call; send() itself only queues.
    flush();
    // The io_context stops whenever it runs out of work, and poll() would then return without
    // running later handlers.
    if (_impl->io.stopped()) _impl->io.restart();
    _impl->io.poll();
}

bool WebSocketClientTransport::next_event(TransportEvent& out) {
    auto& q = _impl->events;
    if (q.empty()) return false;
    out = std::move(q.front());
    q.pop_front();
    // Only now does the packet stop counting against the inbound limits, which may resume a paused
    // read. A caller that stops taking events thus slows the server down instead of growing the
    // queue without bound.
    if (out.kind == TransportEvent::Kind::packet && _impl->link) _impl->link->packet_consumed(out.data.size());
    return true;
}

// 0 until the greeting is accepted; kept after the connection ends.
int WebSocketClientTransport::own_peer_id() const { return _impl->own_id; }

bool WebSocketClientTransport::is_open() const {
    // Turns false as soon as a close is requested, while the state is still open and queued
    // packets are leaving, so nothing new is accepted behind them.
    return _impl->state == Impl::State::open && _impl->link && !_impl->link->closing();
}

std::vector<int> WebSocketClientTransport::peers() const {
    return is_open() ? std::vector<int>{SERVER_PEER} : std::vector<int>{};
}

bool WebSocketClientTransport::has_peer(int peer_id) const { return peer_id == SERVER_PEER && is_open(); }

bool WebSocketClientTransport::send(int peer_id, const SharedPacket& packet, Delivery mode) {
    if (peer_id != SERVER_PEER || !is_open() || !packet) return false;
    // False means the packet was dropped. A reliable packet that does not fit also makes the link
    // close.
    return _impl->link->enqueue(packet, mode);
}

size_t WebSocketClientTransport::bytes_waiting(int peer_id) const {
    // Does not ask for is_open(), so the bytes still leaving during a close are counted.
    return peer_id == SERVER_PEER && _impl->link ? _impl->link->bytes_waiting() : 0;
}

void WebSocketClientTransport::disconnect_peer(int peer_id, int code, const std::string& reason) {
    if (peer_id != SERVER_PEER || !_impl->link || _impl->state == Impl::State::ended) return;
    // Before the greeting there is no session to close politely: the socket is cut and
    // connection_failed is queued, with the reason but not `code`. Once open, the link sends its
    // queue first and server_lost follows through link_closed.
    if (_impl->state != Impl::State::open) {
        _impl->fail(reason.empty() ? "Connexion abandonnée." : reason);
        return;
    }
    _impl->link->request_close(code, reason);
}

// Discards unread events and queues none of its own, so the caller gets no server_lost for it.
void WebSocketClientTransport::close() { _impl->shut(); }

}  // namespace velmora::engine
