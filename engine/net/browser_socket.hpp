#pragma once
// The page's WebSocket as the browser transport sees it: send one binary message, tell
// how many bytes the browser still holds unsent, close with a code and reason. The
// browser build's EmscriptenWebSocket implements it over the Emscripten WebSocket API;
// tests give the transport a recording one. Main thread of the page.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::engine {

class BrowserSocket {
public:
    virtual ~BrowserSocket() = default;
    // False when the browser refused the message (the socket is closing or gone).
    virtual bool send_binary(std::string_view message) = 0;
    virtual size_t buffered_amount() const = 0;
    virtual void close(int code, const std::string& reason) = 0;
};

}  // namespace velmora::engine
