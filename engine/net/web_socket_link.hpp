#pragma once
// One open WebSocket connection as both WebSocket transports use it once the handshake is
// done: binary messages, the outbound queue with its limits and bytes-waiting count, the
// inbound pause while unread packets fill their limits, and the close with a code and
// reason after the queued packets. Internal to engine/net (it includes Boost.Beast, so
// only the two transport sources include it). Runs only on the thread that runs its
// owner's io_context (the client's main thread, the server's network thread); what another
// thread may read of it is in its LinkFigures.
//
// Packets that pile up while a write is in flight leave together in one WebSocket message,
// a bundle (PacketBundle). A busy peer thus costs one write per batch rather than one per
// packet; the receiving link splits bundles back into packets, so users of the transport
// never see them. A bundle of more packets than may wait unread ends the connection.
//
// The read buffer grows with the largest message and is given back after one that was
// large, so an idle connection holds a few kilobytes. A server may share one InboundMeter
// among its links: their unread bytes together stay under its limit (a link pauses reading
// beyond and is resumed by its owner).
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/close_reason.hpp"
#include "engine/net/delivery.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/net/peer_info.hpp"
#include "engine/net/read_proof.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::engine {

// Short names both transport sources use for the Boost libraries they are built on.
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Unread inbound bytes of every link of one owner, against a bound (0: none).
struct InboundMeter {
    size_t held = 0;
    size_t limit = 0;
    bool full() const { return limit != 0 && held >= limit; }
};

// The outbound figures of a link, kept by the link and read from another thread: what its
// queue holds, and what left but is not known to be read. `handed` counts what the other
// thread gave over and the link has not queued yet; only that thread adds to it.
struct LinkFigures {
    std::atomic<size_t> handed_bytes{0};
    std::atomic<size_t> handed_packets{0};
    std::atomic<size_t> queued_bytes{0};
    std::atomic<size_t> queued_packets{0};
    std::atomic<size_t> unread_bytes{0};
};

// What a link tells the transport that owns it.
class WebSocketLinkOwner {
public:
    virtual ~WebSocketLinkOwner() = default;
    virtual void link_packet(int link_id, std::string data) = 0;
    virtual void link_closed(int link_id, int code, std::string reason) = 0;
};

class WebSocketLinkBase : public std::enable_shared_from_this<WebSocketLinkBase> {
public:
    virtual ~WebSocketLinkBase() = default;
    // Starts the read loop; the handshake is done.
    virtual void start() = 0;
    // False when dropped; a reliable packet that does not fit closes the link. Nothing is
    // written until flush(), so everything a frame queues leaves in one message.
    virtual bool enqueue(const SharedPacket& packet, Delivery mode) = 0;
    // Writes what was queued, bundled, unless a write is under way (its end writes the rest).
    virtual void flush() = 0;
    // Closes after what is queued; link_closed follows.
    virtual void request_close(int code, const std::string& reason) = 0;
    // Closes the socket now; nothing is reported.
    virtual void abort() = 0;
    // The owner handed one received packet of `bytes` to its user.
    virtual void packet_consumed(size_t bytes) = 0;
    // Largest message accepted from now on.
    virtual void set_message_limit(size_t bytes) = 0;
    // Reads again when it paused only because the shared meter was full.
    virtual void resume_if_room() = 0;
    // Bytes the read buffer holds on to (tests and benchmarks).
    virtual size_t read_buffer_capacity() const = 0;

    // What waits here, and with prove_reading what left but is not known to be read.
    size_t bytes_waiting() const { return _out_bytes + (_proof ? static_cast<size_t>(_proof->unread()) : 0); }
    bool closing() const { return _closing || _finished; }
    // Before start(): the link pings as it writes, so that bytes_waiting tells a peer that
    // stopped reading however much its kernel buffers take (a server's links).
    void prove_reading() { _proof.emplace(); }
    // Before start(): the link keeps these figures up to date for another thread.
    void publish_to(std::shared_ptr<LinkFigures> figures) { _figures = std::move(figures); }
    const std::shared_ptr<LinkFigures>& figures() const { return _figures; }

    int id = 0;
    PeerInfo info;

protected:
    size_t _out_bytes = 0;
    std::optional<ReadProof> _proof;
    std::shared_ptr<LinkFigures> _figures;
    bool _closing = false;
    bool _finished = false;
};

template <class WS>
class WebSocketLink final : public WebSocketLinkBase {
public:
    static constexpr size_t BUNDLE_MAX_BYTES = 256 * 1024;
    // A read buffer larger than this is given back once its message is handed over.
    static constexpr size_t KEPT_READ_BUFFER = 16 * 1024;

    template <class... Args>
    WebSocketLink(WebSocketLinkOwner& owner, TransportLimits limits, InboundMeter* meter, Args&&... args)
        : ws(std::forward<Args>(args)...),
          _owner(&owner),
          _limits(limits),
          _meter(meter),
          _message_limit(limits.inbound_buffer_size) {}

    WS ws;

    void start() override {
        ws.binary(true);
        ws.auto_fragment(false);
        ws.read_message_max(_message_limit);
        if (_proof)
            ws.control_callback([this](boost::beast::websocket::frame_type kind, boost::beast::string_view payload) {
                if (kind != boost::beast::websocket::frame_type::pong || !_proof) return;
                _proof->pong(std::string_view(payload.data(), payload.size()));
                publish();
                // What was written while the ping was out is asked about now, not at the next write.
                boost::asio::post(ws.get_executor(), [me = self()] { me->ping_if_due(); });
            });
        read();
    }

    void set_message_limit(size_t bytes) override {
        _message_limit = std::min(bytes, _limits.inbound_buffer_size);
        ws.read_message_max(_message_limit);
    }

    void resume_if_room() override {
        if (_paused && !_finished && under_inbound_limits()) {
            _paused = false;
            read();
        }
    }

    size_t read_buffer_capacity() const override { return _read_buffer.capacity(); }

    bool enqueue(const SharedPacket& packet, Delivery mode) override {
        if (_closing || _finished) return false;
        if (_outbox.size() >= _limits.max_queued_packets ||
            _out_bytes + packet->size() > _limits.outbound_buffer_size) {
            if (mode == Delivery::reliable) request_close(Transport::CLOSE_OVERLOADED, "File d'envoi pleine.");
            return false;
        }
        _outbox.push_back(packet);
        _out_bytes += packet->size();
        publish();
        return true;
    }

    void flush() override {
        if (!_writing && !_finished && !_close_started && !_outbox.empty()) write();
    }

    void request_close(int code, const std::string& reason) override {
        if (_closing || _finished) return;
        _closing = true;
        _close_code = code;
        _close_reason = CloseReason::fit(reason);
        if (_writing) return;  // the write's end goes on
        if (_outbox.empty())
            close_now();
        else
            write();
    }

    void abort() override {
        if (_finished) return;
        _finished = true;
        _owner = nullptr;
        boost::beast::error_code ec;
        boost::beast::get_lowest_layer(ws).socket().close(ec);
    }

    void packet_consumed(size_t bytes) override {
        if (_in_packets > 0) --_in_packets;
        const size_t mine = std::min(bytes, _in_bytes);
        _in_bytes -= mine;
        if (_meter) _meter->held -= std::min(mine, _meter->held);
        resume_if_room();
    }

    ~WebSocketLink() override {
        if (_meter) _meter->held -= std::min(_in_bytes, _meter->held);
    }

private:
    bool under_inbound_limits() const {
        return _in_packets < _limits.max_queued_packets && _in_bytes < _limits.inbound_buffer_size &&
               !(_meter && _meter->full());
    }

    void publish() {
        if (!_figures) return;
        _figures->queued_bytes.store(_out_bytes, std::memory_order_relaxed);
        _figures->queued_packets.store(_outbox.size(), std::memory_order_relaxed);
        _figures->unread_bytes.store(_proof ? static_cast<size_t>(_proof->unread()) : 0, std::memory_order_relaxed);
    }

    std::shared_ptr<WebSocketLink> self() { return std::static_pointer_cast<WebSocketLink>(shared_from_this()); }

    void read() {
        ws.async_read(_read_buffer, [me = self()](boost::beast::error_code ec, size_t n) { me->on_read(ec, n); });
    }

    void on_read(boost::beast::error_code ec, size_t) {
        if (_finished) return;
        if (ec) {
            if (ec == boost::beast::websocket::error::message_too_big) {
                finish(Transport::CLOSE_TOO_BIG, "Message trop grand.");
            } else if (ec == boost::beast::websocket::error::closed || (!_closing && peer_closed())) {
                finish_with_peer_reason();
            } else {
                finish(_closing ? _close_code : Transport::CLOSE_GOING_AWAY, _closing ? _close_reason : ec.message());
            }
            return;
        }
        const bool binary = ws.got_binary();
        std::string data = boost::beast::buffers_to_string(_read_buffer.data());
        _read_buffer.consume(_read_buffer.size());
        if (_read_buffer.capacity() > KEPT_READ_BUFFER) _read_buffer.shrink_to_fit();
        if (binary && !_closing) {
            if (PacketBundle::is_bundle(data))
                unbundle(data);
            else
                deliver(std::move(data));
        }
        if (_finished) return;
        if (under_inbound_limits())
            read();
        else
            _paused = true;
    }

    void deliver(std::string data) {
        ++_in_packets;
        _in_bytes += data.size();
        if (_meter) _meter->held += data.size();
        if (_owner) _owner->link_packet(id, std::move(data));
    }

    // A bundle that does not add up is the peer's fault: what follows the damage is dropped.
    // No sender bundles more packets than its peer may hold unread: one that does is hostile.
    void unbundle(const std::string& data) {
        const auto split = PacketBundle::split(data, _limits.max_queued_packets,
                                               [this](std::string packet) { deliver(std::move(packet)); });
        if (split == PacketBundle::Split::too_many)
            finish(Transport::CLOSE_TOO_BIG, "Trop de paquets dans un message.");
    }

    void write() {
        _writing = true;
        // Everything queued, up to the bundle size; a lone packet that begins with the
        // bundle mark is bundled too, so that it reads back unchanged.
        // Both ends share the limits, so a bundle never outgrows what the peer may read.
        const size_t cap = std::min({BUNDLE_MAX_BYTES, _limits.inbound_buffer_size, _limits.outbound_buffer_size});
        const size_t count = PacketBundle::count_fitting(_outbox, cap, _in_flight_bytes);
        _in_flight = count;
        const SharedPacket& first = _outbox.front();
        if (count == 1 && !PacketBundle::is_bundle(*first)) {
            ws.async_write(boost::asio::buffer(*first),
                           [me = self()](boost::beast::error_code ec, size_t) { me->on_write(ec); });
            return;
        }
        PacketBundle::encode_bundle(_outbox, count, _bundle);
        ws.async_write(boost::asio::buffer(_bundle),
                       [me = self()](boost::beast::error_code ec, size_t) { me->on_write(ec); });
    }

    // A ping behind what was just written; its pong proves the peer read all of it.
    void ping_if_due() {
        if (!_proof || _closing || _close_started || _finished) return;
        auto payload = _proof->ping_due();
        if (!payload) return;
        // (Its two-argument assign keeps nothing: the constructor copies.)
        _ping_payload = boost::beast::websocket::ping_data(payload->data(), payload->size());
        ws.async_ping(_ping_payload, [me = self()](boost::beast::error_code ec) {
            if (ec && me->_proof) me->_proof->ping_failed();
        });
    }

    void on_write(boost::beast::error_code ec) {
        _writing = false;
        if (_finished) return;
        for (; _in_flight > 0 && !_outbox.empty(); --_in_flight) {
            _out_bytes -= _outbox.front()->size();
            _outbox.pop_front();
        }
        _in_flight = 0;
        if (ec) {
            // A peer that refused what we sent closes at once; its close frame, read before
            // the write failed, says why.
            if (peer_closed())
                finish_with_peer_reason();
            else
                finish(Transport::CLOSE_GOING_AWAY, ec.message());
            return;
        }
        if (_proof) {
            _proof->wrote(_in_flight_bytes);
            ping_if_due();
        }
        publish();
        if (!_outbox.empty())
            write();
        else if (_closing)
            close_now();
    }

    bool peer_closed() const { return ws.reason().code != boost::beast::websocket::close_code::none; }
    void finish_with_peer_reason() {
        const auto& why = ws.reason();
        finish(why.code, std::string(why.reason.data(), why.reason.size()));
    }

    void close_now() {
        if (_close_started || _finished) return;
        _close_started = true;
        _outbox.clear();
        _out_bytes = 0;
        publish();
        boost::beast::websocket::close_reason why;
        why.code = static_cast<uint16_t>(_close_code);
        why.reason = _close_reason;
        ws.async_close(why,
                       [me = self()](boost::beast::error_code) { me->finish(me->_close_code, me->_close_reason); });
    }

    void finish(int code, std::string reason) {
        if (_finished) return;
        _finished = true;
        boost::beast::error_code ec;
        boost::beast::get_lowest_layer(ws).socket().close(ec);
        _outbox.clear();
        _out_bytes = 0;
        publish();
        WebSocketLinkOwner* owner = _owner;
        _owner = nullptr;
        if (owner) owner->link_closed(id, code, std::move(reason));
    }

    WebSocketLinkOwner* _owner;
    TransportLimits _limits;
    InboundMeter* _meter;
    size_t _message_limit;
    boost::beast::flat_buffer _read_buffer;
    std::deque<SharedPacket> _outbox;
    std::string _bundle;
    size_t _in_flight = 0;
    size_t _in_flight_bytes = 0;
    boost::beast::websocket::ping_data _ping_payload;
    size_t _in_packets = 0;
    size_t _in_bytes = 0;
    bool _writing = false;
    bool _paused = false;
    bool _close_started = false;
    int _close_code = Transport::CLOSE_NORMAL;
    std::string _close_reason;
};

}  // namespace velmora::engine
