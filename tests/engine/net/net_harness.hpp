#pragma once
// One server and several clients, each with its own clock, tree and multiplayer session,
// over either the real WebSocket transports (loopback interface, random port) or the
// in-memory one. step() polls every session and runs one frame of every tree.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/loopback_transport.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/web_socket_client_transport.hpp"
#include "engine/net/web_socket_server_transport.hpp"

namespace velmora::engine::test {

enum class TransportKind { websocket, loopback };

inline std::string kind_name(const testing::TestParamInfo<TransportKind>& info) {
    return info.param == TransportKind::websocket ? "WebSocket" : "Loopback";
}

struct NetPeer {
    ManualClock clock;
    NodeTree tree{clock};
    MultiplayerSession session{tree};
    std::vector<int> connected, disconnected;
    int reached = 0, failed = 0, lost = 0;

    NetPeer() {
        session.peer_connected.connect([this](int p) { connected.push_back(p); });
        session.peer_disconnected.connect([this](int p) { disconnected.push_back(p); });
        session.server_reached.connect([this] { ++reached; });
        session.connection_failed.connect([this] { ++failed; });
        session.server_lost.connect([this] { ++lost; });
    }
};

class NetHarness {
public:
    explicit NetHarness(TransportKind kind, TransportLimits limits = {}) : _kind(kind), _limits(limits) {}

    TransportKind kind() const { return _kind; }
    int port() const { return _port; }

    NetPeer& start_server() {
        server = std::make_unique<NetPeer>();
        if (_kind == TransportKind::websocket) {
            auto t = std::make_unique<WebSocketServerTransport>(_limits);
            NetResult r = t->listen(0, "127.0.0.1");
            EXPECT_TRUE(r.ok()) << r.reason;
            _port = t->port();
            server->session.set_transport(std::move(t));
        } else {
            auto t = std::make_unique<LoopbackTransport>(network, _limits);
            NetResult r = t->listen(0);
            EXPECT_TRUE(r.ok()) << r.reason;
            _port = t->port();
            server->session.set_transport(std::move(t));
        }
        return *server;
    }

    // Starts a client towards the server; it is connected once `reached` counts 1.
    NetPeer& add_client(const std::string& target = "/ws") {
        clients.push_back(std::make_unique<NetPeer>());
        NetPeer& c = *clients.back();
        const std::string url = "ws://127.0.0.1:" + std::to_string(_port) + target;
        if (_kind == TransportKind::websocket) {
            auto t = std::make_unique<WebSocketClientTransport>(_limits);
            EXPECT_TRUE(t->connect(url).ok());
            c.session.set_transport(std::move(t));
        } else {
            auto t = std::make_unique<LoopbackTransport>(network, _limits);
            EXPECT_TRUE(t->connect(url).ok());
            c.session.set_transport(std::move(t));
        }
        return c;
    }

    NetPeer& connected_client(const std::string& target = "/ws") {
        NetPeer& c = add_client(target);
        const size_t before = server->connected.size();
        EXPECT_TRUE(run_until([&] { return c.reached == 1 && server->connected.size() > before; }));
        return c;
    }

    void step() {
        auto one = [](NetPeer& p) {
            p.session.poll();
            p.tree.process_frame(0.016);
        };
        if (server) one(*server);
        for (auto& c : clients) one(*c);
    }

    // Steps until `done` holds. Real sockets need wall time, so past the first steps the
    // loop also waits a little between steps; the in-memory transport never needs it.
    bool run_until(const std::function<bool()>& done, int max_steps = 4000) {
        for (int i = 0; i < max_steps; ++i) {
            if (done()) return true;
            step();
            if (_kind == TransportKind::websocket && i > 20)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    // Runs a few more steps so that anything in flight has arrived.
    void settle(int steps = 30) {
        for (int i = 0; i < steps; ++i) {
            step();
            if (_kind == TransportKind::websocket) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    LoopbackNetwork network{7};
    std::unique_ptr<NetPeer> server;
    std::vector<std::unique_ptr<NetPeer>> clients;

private:
    TransportKind _kind;
    TransportLimits _limits;
    int _port = 0;
};

}  // namespace velmora::engine::test
