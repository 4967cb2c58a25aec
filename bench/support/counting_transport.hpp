#pragma once
// CountingTransport: a client's transport wrapped so that a benchmark can tell what it really
// carried. Every packet it hands to the session is tallied (count and bytes) under the
// parent path of the node it addresses and the method, read from the frame itself: routed
// frames through the route names the same connection gave earlier, as the session reads
// them. CountingFactory makes such transports around the loopback ones of a test world and
// keeps the tally of the last one. Main thread of the benchmark.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/net/frame_codec.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/net/transport.hpp"
#include "game/net/transport_factory.hpp"

namespace velmora::bench {

struct PacketTally {
    uint64_t packets = 0;
    uint64_t bytes = 0;
    uint64_t bundled = 0;  // the same with each packet's length in a WebSocket bundle
};

// Bytes one packet takes inside a WebSocket bundle, its length and itself, as the bundle
// codec counts them (a bundle of two copies, less its mark, halved).
inline size_t bundled_bytes(const engine::SharedPacket& packet) {
    const std::deque<engine::SharedPacket> two{packet, packet};
    size_t message = 0;
    engine::PacketBundle::count_fitting(two, SIZE_MAX, message);
    return (message - 1) / 2;
}

// What one connection carried down to its client, by "parent path\nmethod".
class CarriedTally {
public:
    void clear() { _by_route.clear(); }
    PacketTally of(std::string_view parent, std::string_view method) const {
        std::string key(parent);
        key.push_back('\n');
        key.append(method);
        auto it = _by_route.find(key);
        return it == _by_route.end() ? PacketTally{} : it->second;
    }
    PacketTally total() const {
        PacketTally all;
        for (const auto& [key, t] : _by_route) {
            all.packets += t.packets;
            all.bytes += t.bytes;
            all.bundled += t.bundled;
        }
        return all;
    }

    void count(const std::string& bytes) {
        engine::RemoteFrame frame;
        std::string why;
        std::string key = "?";
        if (engine::FrameCodec::decode(bytes, frame, why)) {
            if (frame.route) {
                const uint32_t id = *frame.route;
                if (!frame.path.empty()) {
                    if (_names.size() <= id) _names.resize(id + 1);
                    _names[id] = {frame.path, frame.method};
                } else if (id < _names.size()) {
                    frame.path = _names[id].first;
                    frame.method = _names[id].second;
                }
            }
            const size_t slash = frame.path.rfind('/');
            key = (slash == std::string::npos ? std::string() : frame.path.substr(0, slash)) + "\n" + frame.method;
        }
        PacketTally& t = _by_route[key];
        ++t.packets;
        t.bytes += bytes.size();
        t.bundled += bundled_bytes(std::make_shared<const std::string>(bytes));
    }

private:
    std::unordered_map<std::string, PacketTally> _by_route;
    std::vector<std::pair<std::string, std::string>> _names;
};

class CountingTransport final : public engine::Transport {
public:
    CountingTransport(std::unique_ptr<engine::Transport> inner, std::shared_ptr<CarriedTally> tally)
        : _inner(std::move(inner)), _tally(std::move(tally)) {}

    void poll() override { _inner->poll(); }
    bool next_event(engine::TransportEvent& out) override {
        if (!_inner->next_event(out)) return false;
        if (out.kind == engine::TransportEvent::Kind::packet) _tally->count(out.data);
        return true;
    }
    bool is_server() const override { return _inner->is_server(); }
    int own_peer_id() const override { return _inner->own_peer_id(); }
    bool is_open() const override { return _inner->is_open(); }
    std::string name() const override { return _inner->name(); }
    std::vector<int> peers() const override { return _inner->peers(); }
    void append_peers(std::vector<int>& out) const override { _inner->append_peers(out); }
    bool has_peer(int peer_id) const override { return _inner->has_peer(peer_id); }
    engine::PeerInfo peer_info(int peer_id) const override { return _inner->peer_info(peer_id); }
    bool send(int peer_id, const engine::SharedPacket& packet, engine::Delivery mode) override {
        return _inner->send(peer_id, packet, mode);
    }
    void flush() override { _inner->flush(); }
    void raise_message_limit(int peer_id) override { _inner->raise_message_limit(peer_id); }
    size_t bytes_waiting(int peer_id) const override { return _inner->bytes_waiting(peer_id); }
    void disconnect_peer(int peer_id, int code, const std::string& reason) override {
        _inner->disconnect_peer(peer_id, code, reason);
    }
    void close() override { _inner->close(); }

private:
    std::unique_ptr<engine::Transport> _inner;
    std::shared_ptr<CarriedTally> _tally;
};

// Client connections counted; a server it would listen for is not (the watched end is the
// client's).
class CountingFactory : public game::TransportFactory {
public:
    explicit CountingFactory(game::TransportFactory& inner) : _inner(inner) {}
    std::unique_ptr<engine::Transport> listen(int port, const engine::TransportLimits& limits,
                                              engine::NetResult& result) override {
        return _inner.listen(port, limits, result);
    }
    std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                               engine::NetResult& result) override {
        auto inner = _inner.connect(url, limits, result);
        if (!inner) return nullptr;
        tally = std::make_shared<CarriedTally>();
        return std::make_unique<CountingTransport>(std::move(inner), tally);
    }

    // The tally of the last connection made.
    std::shared_ptr<CarriedTally> tally;

private:
    game::TransportFactory& _inner;
};

}  // namespace velmora::bench
