#include "game/net/web_socket_factory.hpp"

#include "engine/net/web_socket_client_transport.hpp"
#include "engine/net/web_socket_server_transport.hpp"

namespace velmora::game {

std::unique_ptr<engine::Transport> WebSocketFactory::listen(int port, const engine::TransportLimits& limits,
                                                            engine::NetResult& result) {
    auto transport = std::make_unique<engine::WebSocketServerTransport>(limits);
    result = transport->listen(port);
    if (!result.ok()) return nullptr;
    return transport;
}

std::unique_ptr<engine::Transport> WebSocketFactory::connect(std::string_view url,
                                                             const engine::TransportLimits& limits,
                                                             engine::NetResult& result) {
    auto transport = std::make_unique<engine::WebSocketClientTransport>(limits);
    result = transport->connect(url);
    if (!result.ok()) return nullptr;
    return transport;
}

}  // namespace velmora::game
