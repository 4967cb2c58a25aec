#pragma once
// A parsed "ws://" or "wss://" address: host (IPv6 literals in brackets), port (80 or 443
// when absent) and the request target ("/" when absent). Read by the client transports
// before they connect; the in-memory transport reads the same form to pick its server.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {

struct WebSocketUrl {
    bool secure = false;  // wss
    std::string host;     // without brackets
    int port = 0;
    std::string target = "/";

    // Nothing for another scheme, an empty host, a port that is not 1..65535, or spaces
    // and control characters anywhere.
    static std::optional<WebSocketUrl> parse(std::string_view url);
    // "host:port" as the Host header wants it (brackets kept for IPv6).
    std::string host_header() const;
};

}  // namespace velmora::engine
