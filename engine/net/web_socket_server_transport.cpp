#include "engine/net/web_socket_server_transport.hpp"

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/net/peer_greeting.hpp"
#include "engine/net/peer_id_allocator.hpp"
#include "engine/net/web_socket_link.hpp"

namespace velmora::engine {

namespace http = beast::http;

namespace {
using ServerStream = websocket::stream<beast::tcp_stream>;
using ServerLink = WebSocketLink<ServerStream>;
constexpr unsigned HTTP_HEADER_LIMIT = 8192;
// After a failed accept for want of descriptors, the listener waits this long before the
// next, so the loop keeps running (and freeing descriptors) instead of spinning.
constexpr auto ACCEPT_BACKOFF = std::chrono::milliseconds(100);
constexpr int64_t ACCEPT_LOG_EVERY_MS = 1000;
// Between two counts of the open descriptors the listener adds what it accepted since.
constexpr auto DESCRIPTOR_RECOUNT = std::chrono::milliseconds(100);

// The process's soft descriptor limit; 0 when unbounded.
size_t descriptor_limit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<size_t>(rl.rlim_cur);
}

// Descriptors open in the process; 0 where the system does not list them, and more than
// any limit when not even the listing could be opened for want of one.
size_t open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return errno == EMFILE || errno == ENFILE ? std::numeric_limits<size_t>::max() / 2 : 0;
    size_t count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count > 0 ? count - 1 : 0;  // the listing's own descriptor
}

// The socket's peer as "host:port" ("[host]:port" for IPv6) and its canonical host.
std::pair<std::string, std::string> remote_of(const tcp::endpoint& ep) {
    asio::ip::address a = ep.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    const std::string host = a.to_string();
    const std::string port = std::to_string(ep.port());
    return {a.is_v6() ? "[" + host + "]:" + port : host + ":" + port, host};
}

// A connection between its TCP accept and the end of its WebSocket handshake.
struct Handshake {
    explicit Handshake(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    std::shared_ptr<ServerLink> link;
    std::string remote;
    std::string host;
    std::string block;  // what the per-address shares count it under
};

// What the main thread asks of the network thread, run there in the order asked. A link is
// named by its peer id and its serial, never reused, so that a command for a connection
// that ended cannot reach a newer one given the same id.
struct Command {
    enum class Kind : uint8_t { send, close, raise_limit, consumed, run };
    Kind kind = Kind::run;
    Delivery mode = Delivery::reliable;
    int peer = 0;
    int code = 0;
    uint64_t serial = 0;
    size_t bytes = 0;
    SharedPacket packet;
    std::string reason;
    std::function<void()> run;
};

// What the network thread tells the main thread: a transport event, and for a newcomer
// what the main thread keeps of it.
struct NetEvent {
    TransportEvent event;
    uint64_t serial = 0;
    PeerInfo info;
    std::shared_ptr<LinkFigures> figures;
};

// A connection as the main thread knows it, from its peer_connected to its peer_disconnected.
struct PeerEntry {
    uint64_t serial = 0;
    PeerInfo info;
    std::shared_ptr<LinkFigures> figures;
    bool closing = false;  // asked to close: out of peers(), and what it sends is dropped
};

struct NetLink {
    std::shared_ptr<WebSocketLinkBase> link;
    uint64_t serial = 0;
    bool to_flush = false;
};
}  // namespace

// Every socket operation runs on the network thread, which runs `io`; the main thread only
// hands it commands and takes its events. What is not marked for the main thread or shared
// belongs to the network thread while it runs; listen() and shut() touch it only while it
// does not.
struct WebSocketServerTransport::Impl final : WebSocketLinkOwner {
    // First, so that links destroyed with the io context's handlers still find it.
    InboundMeter meter;
    asio::io_context io;
    const TransportLimits limits;
    std::unique_ptr<tcp::acceptor> acceptor;
    int port = 0;
    bool closed = false;

    // Main thread.
    std::unordered_map<int, PeerEntry> peer_of;  // connected and closing
    std::vector<int> order;                      // open, in connection order
    std::deque<TransportEvent> events;
    std::vector<Command> outgoing;  // this frame's, handed over by flush()
    std::vector<NetEvent> taken;
    std::thread net_thread;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;

    // Shared by both threads.
    std::mutex ids_mutex;
    PeerIdAllocator ids;  // an id goes back only once the main thread saw its peer leave
    std::mutex commands_mutex;
    std::vector<Command> commands;
    bool drain_posted = false;
    std::mutex net_mutex;
    std::vector<NetEvent> net_events;

    // Network thread.
    std::vector<Command> running;
    std::vector<NetLink*> written;
    uint64_t next_serial = 1;
    std::map<int, NetLink> links;  // open and closing
    std::set<std::shared_ptr<Handshake>> handshakes;
    // Per address block: connections from accept to close, and those still in handshake,
    // oldest first.
    std::map<std::string, size_t> connections_of;
    std::map<std::string, std::deque<std::shared_ptr<Handshake>>> pending_of;
    asio::steady_timer accept_pause{io};
    std::chrono::steady_clock::time_point last_accept_log{};
    size_t accept_failures = 0;
    size_t descriptors_estimate = 0;
    std::chrono::steady_clock::time_point descriptors_counted{};

    explicit Impl(TransportLimits l) : limits(l) { meter.limit = l.total_inbound_bytes; }

    void accept_next() {
        if (!acceptor || closed) return;
        if (short_of_descriptors()) return hold_back();
        acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (closed) return;
            // A connection accepted within the reserve is closed at once, and accepting waits.
            if (!ec && !on_accept(std::move(socket))) return hold_back();
            if (ec == asio::error::operation_aborted) return;
            if (ec == asio::error::no_descriptors || ec == beast::errc::too_many_files_open_in_system ||
                ec == asio::error::no_buffer_space || ec == asio::error::no_memory)
                return back_off(ec);
            accept_next();
        });
    }

    // Whether free descriptors are down to the reserve. Counting lists the process's
    // descriptors, so it runs at most every DESCRIPTOR_RECOUNT unless the estimate (the last
    // count plus what was accepted since) comes near the limit.
    bool short_of_descriptors() {
        if (limits.descriptor_reserve == 0) return false;
        const size_t limit = descriptor_limit();
        if (limit == 0) return false;
        const auto now = std::chrono::steady_clock::now();
        if (descriptors_estimate + limits.descriptor_reserve < limit && now - descriptors_counted < DESCRIPTOR_RECOUNT)
            return false;
        descriptors_counted = now;
        descriptors_estimate = open_descriptors();
        return descriptors_estimate + limits.descriptor_reserve >= limit;
    }

    // Within the reserve: nothing is accepted until descriptors come back.
    void hold_back() {
        note_refusal(format_text("réserve de %zu descripteurs gardée pour les fichiers", limits.descriptor_reserve));
        pause_accepting();
    }

    // Out of descriptors: the waiting connection stays in the kernel's queue; the loop runs on.
    void back_off(const beast::error_code& ec) {
        note_refusal(ec.message());
        pause_accepting();
    }

    void note_refusal(const std::string& cause) {
        ++accept_failures;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_accept_log >= std::chrono::milliseconds(ACCEPT_LOG_EVERY_MS)) {
            last_accept_log = now;
            log_warn(
                format_text("Réseau : connexion entrante refusée faute de ressources (%s) ; %zu fois depuis "
                            "le dernier message.",
                            cause.c_str(), accept_failures));
            accept_failures = 0;
        }
    }

    void pause_accepting() {
        accept_pause.expires_after(ACCEPT_BACKOFF);
        accept_pause.async_wait([this](beast::error_code wec) {
            if (!wec && !closed) accept_next();
        });
    }

    static void count_down(std::map<std::string, size_t>& table, const std::string& block) {
        auto it = table.find(block);
        if (it != table.end() && --it->second == 0) table.erase(it);
    }
    size_t pending_count(const std::string& block) const {
        auto it = pending_of.find(block);
        return it == pending_of.end() ? 0 : it->second.size();
    }

    // The pool is full: the busiest block's oldest handshake gives way to a newcomer whose
    // block has fewer pending (an address with nothing pending always finds a place).
    bool make_room_for(size_t newcomer_pending) {
        const std::deque<std::shared_ptr<Handshake>>* busiest = nullptr;
        for (const auto& [block, queue] : pending_of)
            if (!busiest || queue.size() > busiest->size()) busiest = &queue;
        if (!busiest || busiest->empty() || busiest->size() <= newcomer_pending) return false;
        drop_handshake(std::shared_ptr<Handshake>(busiest->front()));
        return true;
    }

    // False when the connection was closed because descriptors are down to the reserve.
    bool on_accept(tcp::socket socket) {
        beast::error_code ec;
        ++descriptors_estimate;
        if (short_of_descriptors()) {
            socket.close(ec);
            return false;
        }
        auto ep = socket.remote_endpoint(ec);
        auto [remote, host] = ec ? std::pair<std::string, std::string>{} : remote_of(ep);
        std::string block = PeerInfo::address_block(host);
        const size_t pending = pending_count(block);
        const bool refused =
            (limits.connections_per_address != 0 && connections_of.count(block) != 0 &&
             connections_of[block] >= limits.connections_per_address) ||
            (limits.handshakes_per_address != 0 && pending >= limits.handshakes_per_address) ||
            (limits.handshake_pool != 0 && handshakes.size() >= limits.handshake_pool && !make_room_for(pending));
        if (refused) {
            beast::error_code ignored;
            socket.close(ignored);
            return true;
        }
        auto hs = std::make_shared<Handshake>(std::move(socket));
        hs->remote = std::move(remote);
        hs->host = std::move(host);
        hs->block = std::move(block);
        ++connections_of[hs->block];
        pending_of[hs->block].push_back(hs);
        hs->parser.header_limit(HTTP_HEADER_LIMIT);
        hs->parser.body_limit(0);
        handshakes.insert(hs);
        hs->stream.expires_after(HANDSHAKE_TIMEOUT);
        http::async_read(hs->stream, hs->buffer, hs->parser, [this, hs](beast::error_code rec, size_t) {
            if (closed) return;
            if (rec || !handshakes.count(hs) || !websocket::is_upgrade(hs->parser.get())) {
                drop_handshake(hs);
                return;
            }
            upgrade(hs);
        });
        return true;
    }

    // True when the handshake was still pending (its shares are given back here).
    bool forget_pending(const std::shared_ptr<Handshake>& hs) {
        if (!handshakes.erase(hs)) return false;
        auto it = pending_of.find(hs->block);
        if (it != pending_of.end()) {
            std::erase(it->second, hs);
            if (it->second.empty()) pending_of.erase(it);
        }
        return true;
    }

    void drop_handshake(const std::shared_ptr<Handshake>& hs) {
        beast::error_code ignored;
        if (hs->link)
            hs->link->abort();
        else
            hs->stream.socket().close(ignored);
        if (forget_pending(hs)) count_down(connections_of, hs->block);
    }

    void upgrade(const std::shared_ptr<Handshake>& hs) {
        hs->stream.expires_never();
        hs->link = std::make_shared<ServerLink>(*this, limits, &meter, std::move(hs->stream));
        hs->link->prove_reading();
        auto& ws = hs->link->ws;
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.handshake_timeout = HANDSHAKE_TIMEOUT;
        ws.set_option(timeouts);
        // A stranger's messages stay small until the game raises its limit.
        hs->link->set_message_limit(limits.untrusted_message_size != 0 ? limits.untrusted_message_size
                                                                       : limits.inbound_buffer_size);
        const auto& req = hs->parser.get();
        hs->link->info = PeerInfo::from_target(hs->remote, std::string_view(req.target().data(), req.target().size()));
        hs->link->info.remote_host = hs->host;
        ws.async_accept(req, [this, hs](beast::error_code aec) {
            if (closed) return;
            if (aec || !handshakes.count(hs)) {
                drop_handshake(hs);
                return;
            }
            forget_pending(hs);
            auto link = hs->link;
            {
                std::lock_guard lock(ids_mutex);
                link->id = ids.take();
            }
            NetEvent e;
            e.serial = next_serial++;
            e.figures = std::make_shared<LinkFigures>();
            e.info = link->info;
            e.event.kind = TransportEvent::Kind::peer_connected;
            e.event.peer_id = link->id;
            links[link->id] = NetLink{link, e.serial};
            link->publish_to(e.figures);
            link->start();
            link->enqueue(std::make_shared<const std::string>(PeerGreeting::encode(link->id)), Delivery::reliable);
            link->flush();
            tell(std::move(e));
        });
    }

    void tell(NetEvent e) {
        std::lock_guard lock(net_mutex);
        net_events.push_back(std::move(e));
    }

    void link_packet(int link_id, std::string data) override {
        auto it = links.find(link_id);
        NetEvent e;
        e.serial = it == links.end() ? 0 : it->second.serial;
        e.event.kind = TransportEvent::Kind::packet;
        e.event.peer_id = link_id;
        e.event.data = std::move(data);
        tell(std::move(e));
    }

    void link_closed(int link_id, int code, std::string reason) override {
        auto it = links.find(link_id);
        if (it == links.end()) return;
        count_down(connections_of, PeerInfo::address_block(it->second.link->info.remote_host));
        NetEvent e;
        e.serial = it->second.serial;
        links.erase(it);
        if (closed) return;
        e.event.kind = TransportEvent::Kind::peer_disconnected;
        e.event.peer_id = link_id;
        e.event.close_code = code;
        e.event.close_reason = std::move(reason);
        tell(std::move(e));
    }

    // Network thread: runs what the main thread asked, in order, then starts each written
    // link's one write of the frame.
    void drain() {
        {
            std::lock_guard lock(commands_mutex);
            running.swap(commands);
            drain_posted = false;
        }
        for (Command& c : running) {
            if (c.kind == Command::Kind::run) {
                c.run();
                continue;
            }
            auto it = links.find(c.peer);
            if (closed || it == links.end() || it->second.serial != c.serial) continue;
            NetLink& net_link = it->second;
            WebSocketLinkBase& link = *net_link.link;
            switch (c.kind) {
                case Command::Kind::send:
                    link.enqueue(c.packet, c.mode);
                    if (const auto& f = link.figures()) {
                        f->handed_bytes.fetch_sub(c.packet->size(), std::memory_order_relaxed);
                        f->handed_packets.fetch_sub(1, std::memory_order_relaxed);
                    }
                    if (!net_link.to_flush) written.push_back(&net_link);
                    net_link.to_flush = true;
                    break;
                case Command::Kind::close: link.request_close(c.code, c.reason); break;
                case Command::Kind::raise_limit: link.set_message_limit(limits.inbound_buffer_size); break;
                case Command::Kind::consumed: link.packet_consumed(c.bytes); break;
                case Command::Kind::run: break;
            }
        }
        running.clear();
        // The closes above may have ended links, but none was erased: link_closed runs later.
        for (NetLink* net_link : written) {
            net_link->to_flush = false;
            net_link->link->flush();
        }
        written.clear();
        // Links that paused because every link together held too much read on once there is room.
        if (meter.limit != 0 && !meter.full())
            for (auto& [id, net_link] : links) net_link.link->resume_if_room();
    }

    // Main thread.
    void hand_over() {
        if (outgoing.empty()) return;
        bool post = false;
        {
            std::lock_guard lock(commands_mutex);
            if (commands.empty())
                commands.swap(outgoing);
            else
                std::move(outgoing.begin(), outgoing.end(), std::back_inserter(commands));
            post = !drain_posted;
            drain_posted = true;
        }
        outgoing.clear();
        if (post) asio::post(io, [this] { drain(); });
    }

    void command(Command::Kind kind, int peer, const PeerEntry& entry) {
        Command& c = outgoing.emplace_back();
        c.kind = kind;
        c.peer = peer;
        c.serial = entry.serial;
    }

    void consumed(int peer, const PeerEntry& entry, size_t bytes) {
        command(Command::Kind::consumed, peer, entry);
        outgoing.back().bytes = bytes;
    }

    // Main thread: the value `fn` gives on the network thread, after every command before it.
    template <class T>
    T ask(const std::function<T()>& fn) {
        if (!net_thread.joinable()) return fn();
        std::promise<T> answer;
        Command& c = outgoing.emplace_back();
        c.run = [&] { answer.set_value(fn()); };
        hand_over();
        return answer.get_future().get();
    }

    // Main thread: the network thread's events join the queue next_event reads.
    void take_events() {
        {
            std::lock_guard lock(net_mutex);
            taken.swap(net_events);
        }
        for (NetEvent& e : taken) {
            const int id = e.event.peer_id;
            switch (e.event.kind) {
                case TransportEvent::Kind::peer_connected:
                    peer_of[id] = PeerEntry{e.serial, std::move(e.info), std::move(e.figures), false};
                    order.push_back(id);
                    events.push_back(std::move(e.event));
                    break;
                case TransportEvent::Kind::packet: {
                    auto it = peer_of.find(id);
                    if (it == peer_of.end() || it->second.serial != e.serial) break;
                    if (it->second.closing)
                        consumed(id, it->second, e.event.data.size());
                    else
                        events.push_back(std::move(e.event));
                    break;
                }
                case TransportEvent::Kind::peer_disconnected: {
                    auto it = peer_of.find(id);
                    if (it == peer_of.end() || it->second.serial != e.serial) break;
                    peer_of.erase(it);
                    std::erase(order, id);
                    {
                        std::lock_guard lock(ids_mutex);
                        ids.give_back(id);
                    }
                    events.push_back(std::move(e.event));
                    break;
                }
                default: break;
            }
        }
        taken.clear();
    }

    PeerEntry* open_peer(int id) {
        auto it = peer_of.find(id);
        return it == peer_of.end() || it->second.closing ? nullptr : &it->second;
    }

    void ask_close(int id, PeerEntry& entry, int code, const std::string& reason) {
        entry.closing = true;
        std::erase(order, id);
        command(Command::Kind::close, id, entry);
        outgoing.back().code = code;
        outgoing.back().reason = reason;
    }

    void start_thread() {
        io.restart();
        keep_running.emplace(io.get_executor());
        net_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "velmora-net");
            io.run();
        });
    }

    void stop_thread() {
        if (!net_thread.joinable()) return;
        keep_running.reset();
        io.stop();
        net_thread.join();
    }

    // With the network thread stopped, so that everything here runs on the calling thread.
    void shut() {
        stop_thread();
        closed = true;
        beast::error_code ignored;
        if (acceptor) acceptor->close(ignored);
        accept_pause.cancel();
        for (auto& hs : handshakes) {
            if (hs->link)
                hs->link->abort();
            else
                hs->stream.socket().close(ignored);
        }
        handshakes.clear();
        for (auto& [id, net_link] : links) net_link.link->abort();
        links.clear();
        order.clear();
        events.clear();
        peer_of.clear();
        outgoing.clear();
        commands.clear();
        drain_posted = false;
        net_events.clear();
        connections_of.clear();
        pending_of.clear();
        // Let the cancelled operations finish so that nothing they hold outlives us.
        io.restart();
        io.poll();
        acceptor.reset();
    }
};

WebSocketServerTransport::WebSocketServerTransport(TransportLimits limits) : _impl(std::make_unique<Impl>(limits)) {}

WebSocketServerTransport::~WebSocketServerTransport() { _impl->shut(); }

NetResult WebSocketServerTransport::listen(int port, const std::string& address) {
    Impl& s = *_impl;
    if (s.acceptor) return NetResult::failure(NetError::already_active, "Le serveur écoute déjà.");
    if (port < 0 || port > 65535) return NetResult::failure(NetError::invalid_address, "Port invalide.");
    beast::error_code ec;
    std::vector<tcp::endpoint> tries;
    if (address.empty() || address == "*") {
        tries.emplace_back(tcp::v6(), static_cast<unsigned short>(port));
        tries.emplace_back(tcp::v4(), static_cast<unsigned short>(port));
    } else {
        auto addr = asio::ip::make_address(address, ec);
        if (ec) return NetResult::failure(NetError::invalid_address, "Adresse d'écoute invalide : " + address);
        tries.emplace_back(addr, static_cast<unsigned short>(port));
    }
    std::string last_error;
    for (const auto& ep : tries) {
        auto acc = std::make_unique<tcp::acceptor>(s.io);
        acc->open(ep.protocol(), ec);
        if (!ec) acc->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec && ep.address().is_v6() && ep.address().is_unspecified()) acc->set_option(asio::ip::v6_only(false), ec);
        if (!ec) acc->bind(ep, ec);
        if (!ec) acc->listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            s.port = acc->local_endpoint(ec).port();
            s.acceptor = std::move(acc);
            s.closed = false;
            s.accept_next();
            s.start_thread();
            return NetResult::success();
        }
        last_error = ec.message();
    }
    return NetResult::failure(NetError::listen_failed,
                              "Écoute impossible sur le port " + std::to_string(port) + " : " + last_error);
}

int WebSocketServerTransport::port() const { return _impl->acceptor ? _impl->port : 0; }

void WebSocketServerTransport::poll() {
    if (!_impl->net_thread.joinable()) return;
    flush();
    _impl->take_events();
}

void WebSocketServerTransport::flush() { _impl->hand_over(); }

void WebSocketServerTransport::raise_message_limit(int peer_id) {
    if (PeerEntry* entry = _impl->open_peer(peer_id)) _impl->command(Command::Kind::raise_limit, peer_id, *entry);
}

size_t WebSocketServerTransport::inbound_bytes_held() const {
    Impl& s = *_impl;
    return s.ask<size_t>([&s] { return s.meter.held; });
}

size_t WebSocketServerTransport::read_buffer_bytes() const {
    Impl& s = *_impl;
    return s.ask<size_t>([&s] {
        size_t total = 0;
        for (const auto& [id, net_link] : s.links) total += net_link.link->read_buffer_capacity();
        return total;
    });
}

bool WebSocketServerTransport::next_event(TransportEvent& out) {
    auto& q = _impl->events;
    if (q.empty()) return false;
    out = std::move(q.front());
    q.pop_front();
    if (out.kind == TransportEvent::Kind::packet) {
        auto it = _impl->peer_of.find(out.peer_id);
        if (it != _impl->peer_of.end()) _impl->consumed(out.peer_id, it->second, out.data.size());
    }
    return true;
}

bool WebSocketServerTransport::is_open() const { return _impl->acceptor && !_impl->closed; }

std::vector<int> WebSocketServerTransport::peers() const { return _impl->order; }

void WebSocketServerTransport::append_peers(std::vector<int>& out) const {
    out.insert(out.end(), _impl->order.begin(), _impl->order.end());
}

bool WebSocketServerTransport::has_peer(int peer_id) const { return _impl->open_peer(peer_id) != nullptr; }

PeerInfo WebSocketServerTransport::peer_info(int peer_id) const {
    auto it = _impl->peer_of.find(peer_id);
    return it == _impl->peer_of.end() ? PeerInfo{} : it->second.info;
}

// The limits are checked here against what the link holds and what was handed to it since,
// so that the answer is known at once; the link then never refuses what comes through.
bool WebSocketServerTransport::send(int peer_id, const SharedPacket& packet, Delivery mode) {
    PeerEntry* entry = _impl->open_peer(peer_id);
    if (!entry || !packet) return false;
    LinkFigures& f = *entry->figures;
    const TransportLimits& limits = _impl->limits;
    const size_t packets =
        f.handed_packets.load(std::memory_order_relaxed) + f.queued_packets.load(std::memory_order_relaxed);
    const size_t bytes =
        f.handed_bytes.load(std::memory_order_relaxed) + f.queued_bytes.load(std::memory_order_relaxed);
    if (packets >= limits.max_queued_packets || bytes + packet->size() > limits.outbound_buffer_size) {
        if (mode == Delivery::reliable) _impl->ask_close(peer_id, *entry, CLOSE_OVERLOADED, "File d'envoi pleine.");
        return false;
    }
    f.handed_bytes.fetch_add(packet->size(), std::memory_order_relaxed);
    f.handed_packets.fetch_add(1, std::memory_order_relaxed);
    Command& c = _impl->outgoing.emplace_back();
    c.kind = Command::Kind::send;
    c.peer = peer_id;
    c.serial = entry->serial;
    c.mode = mode;
    c.packet = packet;
    return true;
}

size_t WebSocketServerTransport::bytes_waiting(int peer_id) const {
    auto it = _impl->peer_of.find(peer_id);
    if (it == _impl->peer_of.end()) return 0;
    const LinkFigures& f = *it->second.figures;
    return f.handed_bytes.load(std::memory_order_relaxed) + f.queued_bytes.load(std::memory_order_relaxed) +
           f.unread_bytes.load(std::memory_order_relaxed);
}

void WebSocketServerTransport::disconnect_peer(int peer_id, int code, const std::string& reason) {
    Impl& s = *_impl;
    PeerEntry* entry = s.open_peer(peer_id);
    if (!entry) return;
    // What it sent and nobody took yet is never taken now: a flooder that was cut costs no
    // more work, however many packets its last bundles held.
    std::erase_if(s.events, [&](const TransportEvent& e) {
        if (e.kind != TransportEvent::Kind::packet || e.peer_id != peer_id) return false;
        s.consumed(peer_id, *entry, e.data.size());
        return true;
    });
    {
        std::lock_guard lock(s.net_mutex);
        std::erase_if(s.net_events, [&](const NetEvent& e) {
            if (e.event.kind != TransportEvent::Kind::packet || e.event.peer_id != peer_id || e.serial != entry->serial)
                return false;
            s.consumed(peer_id, *entry, e.event.data.size());
            return true;
        });
    }
    s.ask_close(peer_id, *entry, code, reason);
}

void WebSocketServerTransport::close() {
    if (!_impl->acceptor && !_impl->net_thread.joinable()) return;
    _impl->shut();
}

}  // namespace velmora::engine
