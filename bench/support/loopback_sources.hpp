#pragma once
// LoopbackSources: the transports of a load driver whose clients each leave from their own
// loopback address (127.1.0.1, 127.1.0.2, ... in turn, all routed to this machine), so the
// server's shares per address (slots, queue places, handshakes, connections) see as many
// players as there are clients, as they would on the internet. Listening is the game's own.
// Main thread of the benchmark process.
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/web_socket_client_transport.hpp"
#include "game/net/web_socket_factory.hpp"

namespace velmora::bench {

class LoopbackSources : public game::WebSocketFactory {
public:
    std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                               engine::NetResult& result) override {
        auto transport = std::make_unique<engine::WebSocketClientTransport>(limits);
        transport->set_source_address(next_source());
        result = transport->connect(url);
        if (!result.ok()) return nullptr;
        return transport;
    }

    // The address the next client leaves from; 250 per third byte, never .0 or .255.
    std::string next_source() {
        const int n = _given++;
        return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
    }

private:
    int _given = 0;
};

}  // namespace velmora::bench
