#pragma once
// WebSocketFactory: the transports of the real game, over WebSocket (ws:// and wss://);
// in the browser build, the page's WebSocket (connect only).
// Made by the app and handed to the network manager; main thread only.
#include <string>

#include "game/net/transport_factory.hpp"

namespace velmora::game {

class WebSocketFactory : public TransportFactory {
public:
    std::unique_ptr<engine::Transport> listen(int port, const engine::TransportLimits& limits,
                                              engine::NetResult& result) override;
    std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                               engine::NetResult& result) override;
    // Connections leave from this local address (empty: the system's choice), so that many
    // test clients on one machine count as many addresses. Ignored in the browser.
    void set_source_address(std::string address) { _source_address = std::move(address); }

private:
    std::string _source_address;
};

}  // namespace velmora::game
