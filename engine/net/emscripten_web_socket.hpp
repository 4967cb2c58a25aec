#pragma once
// The page's WebSocket through the Emscripten WebSocket API, for the browser build only:
// connect() opens it towards a "ws://" or "wss://" URL and hands a BrowserTransport whose
// rules it feeds from the page's open, message, error and close events. The events arrive
// on the page's main thread between frames. Made by the browser build's WebSocketFactory;
// on other builds this header declares nothing.
#if defined(__EMSCRIPTEN__)
#include <memory>
#include <string_view>

#include "engine/net/browser_transport.hpp"
#include "engine/net/net_result.hpp"

namespace velmora::engine {

class EmscriptenWebSocket final : public BrowserSocket {
public:
    // A transport already connecting, or nothing (result tells why) when the URL cannot be
    // read or the page refuses the socket.
    static std::unique_ptr<BrowserTransport> connect(std::string_view url, const TransportLimits& limits,
                                                     NetResult& result);

    // A page cannot listen: what a request to host gets.
    static NetResult refuse_listen() {
        return NetResult::failure(NetError::unsupported, "Un navigateur n'héberge pas de serveur.");
    }

    explicit EmscriptenWebSocket(int handle, BrowserTransport& transport);
    ~EmscriptenWebSocket() override;
    EmscriptenWebSocket(const EmscriptenWebSocket&) = delete;
    EmscriptenWebSocket& operator=(const EmscriptenWebSocket&) = delete;

    bool send_binary(std::string_view message) override;
    size_t buffered_amount() const override;
    void close(int code, const std::string& reason) override;

private:
    int _handle;
    bool _closed = false;
};

}  // namespace velmora::engine
#endif
