/*
 * Makes WebSocket transports, with the implementation chosen at compile time: the page's socket
 * under Emscripten, separate server and client classes elsewhere. In the native build each method
 * constructs the transport, starts it and hands ownership to the caller only if the start
 * succeeded. Either way the outcome is written to `result`, which is where a caller that gets null
 * finds the reason.
 */
#include "game/net/web_socket_factory.hpp"

#if defined(__EMSCRIPTEN__)
#include "engine/net/emscripten_web_socket.hpp"
#else
#include "engine/net/web_socket_client_transport.hpp"
#include "engine/net/web_socket_server_transport.hpp"
#endif

namespace velmora::game {

#if defined(__EMSCRIPTEN__)
// A page can only connect: the browser build never hosts.
std::unique_ptr<engine::Transport> WebSocketFactory::listen(int, const engine::TransportLimits&,
                                                            engine::NetResult& result) {
    result = engine::EmscriptenWebSocket::refuse_listen();
    return nullptr;
}

std::unique_ptr<engine::Transport> WebSocketFactory::connect(std::string_view url,
                                                             const engine::TransportLimits& limits,
                                                             engine::NetResult& result) {
    return engine::EmscriptenWebSocket::connect(url, limits, result);
}
#else
std::unique_ptr<engine::Transport> WebSocketFactory::listen(int port, const engine::TransportLimits& limits,
                                                            engine::NetResult& result) {
    auto transport = std::make_unique<engine::WebSocketServerTransport>(limits);
    result = transport->listen(port);
    // Returning here destroys the transport that could not listen, so the caller never holds a
    // half-started one.
    if (!result.ok()) return nullptr;
    return transport;
}

std::unique_ptr<engine::Transport> WebSocketFactory::connect(std::string_view url,
                                                             const engine::TransportLimits& limits,
                                                             engine::NetResult& result) {
    auto transport = std::make_unique<engine::WebSocketClientTransport>(limits);
    // Must come before `connect`, as the local address has to be known when the connection is
    // opened.
    if (!_source_address.empty()) transport->set_source_address(_source_address);
    result = transport->connect(url);
    if (!result.ok()) return nullptr;
    return transport;
}
#endif

}  // namespace velmora::game
