#pragma once
// WebSocketFactory: the transports of the real game, over WebSocket (ws:// and wss://);
// in the browser build, the page's WebSocket (connect only).
// Made by the app and handed to the network manager; main thread only.
#include "game/net/transport_factory.hpp"

namespace velmora::game {

class WebSocketFactory : public TransportFactory {
public:
    std::unique_ptr<engine::Transport> listen(int port, const engine::TransportLimits& limits,
                                              engine::NetResult& result) override;
    std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                               engine::NetResult& result) override;
};

}  // namespace velmora::game
