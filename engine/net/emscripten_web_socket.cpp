/*
 * Connects the page's WebSocket events to a BrowserTransport and carries its sends and closes back
 * to the page. connect() makes the transport, then the socket, whose constructor registers the
 * callbacks with the transport's address as user pointer. The transport owns the socket, so
 * destroying either one also ends the callbacks. The whole file compiles to nothing outside
 * Emscripten.
 */
#include "engine/net/emscripten_web_socket.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <string>

#include "engine/net/web_socket_url.hpp"

namespace velmora::engine {

namespace {
EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    static_cast<BrowserTransport*>(user)->on_open();
    return EM_TRUE;
}
EM_BOOL received(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    // The bytes are copied by length, so zeros inside a binary message are kept.
    static_cast<BrowserTransport*>(user)->on_message(std::string(reinterpret_cast<const char*>(e->data), e->numBytes),
                                                     !e->isText);
    return EM_TRUE;
}
EM_BOOL failed(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    static_cast<BrowserTransport*>(user)->on_error();
    return EM_TRUE;
}
EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    static_cast<BrowserTransport*>(user)->on_close(e->code, std::string(e->reason));
    return EM_TRUE;
}
}  // namespace

std::unique_ptr<BrowserTransport> EmscriptenWebSocket::connect(std::string_view url, const TransportLimits& limits,
                                                               NetResult& result) {
    if (!WebSocketUrl::parse(url)) {
        result = NetResult::failure(NetError::invalid_address, "Adresse invalide.");
        return nullptr;
    }
    // The API reads a zero-terminated string, which a string_view does not promise; this copy must
    // outlive the creation call below.
    const std::string text(url);
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = text.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T handle = emscripten_websocket_new(&attributes);
    if (handle <= 0) {
        result = NetResult::failure(NetError::invalid_address, "Connexion refusée par la page.");
        return nullptr;
    }
    // emscripten_get_now() counts milliseconds, while the transport's deadlines are in seconds.
    auto transport = std::make_unique<BrowserTransport>(limits, [] { return emscripten_get_now() / 1000.0; });
    // The callbacks keep the transport's raw address. It lives on the heap, so handing the
    // unique_ptr to the caller does not move it.
    transport->attach(std::make_unique<EmscriptenWebSocket>(handle, *transport));
    result = NetResult::success();
    return transport;
}

EmscriptenWebSocket::EmscriptenWebSocket(int handle, BrowserTransport& transport) : _handle(handle) {
    emscripten_websocket_set_onopen_callback(_handle, &transport, opened);
    emscripten_websocket_set_onmessage_callback(_handle, &transport, received);
    emscripten_websocket_set_onerror_callback(_handle, &transport, failed);
    emscripten_websocket_set_onclose_callback(_handle, &transport, closed);
}

// The page's callbacks point at the transport: deleting the socket unhooks them.
EmscriptenWebSocket::~EmscriptenWebSocket() {
    // _closed records a close asked for through close(), not one that came from the page. Deletion
    // must come last, as closing still needs the handle.
    if (!_closed) emscripten_websocket_close(_handle, 1000, "");
    emscripten_websocket_delete(_handle);
}

bool EmscriptenWebSocket::send_binary(std::string_view message) {
    if (_closed) return false;
    return emscripten_websocket_send_binary(_handle, const_cast<char*>(message.data()),
                                            static_cast<uint32_t>(message.size())) == EMSCRIPTEN_RESULT_SUCCESS;
}

size_t EmscriptenWebSocket::buffered_amount() const {
    // Starts at zero so that a failed query reads as nothing waiting.
    unsigned long long amount = 0;
    emscripten_websocket_get_buffered_amount(_handle, &amount);
    return static_cast<size_t>(amount);
}

void EmscriptenWebSocket::close(int code, const std::string& reason) {
    if (_closed) return;
    // From here send_binary() refuses, and neither a second close() nor the destructor closes the
    // handle again.
    _closed = true;
    emscripten_websocket_close(_handle, static_cast<unsigned short>(code), reason.c_str());
}

}  // namespace velmora::engine
#endif
