#include "engine/net/web_socket_url.hpp"

#include <charconv>

namespace velmora::engine {

std::optional<WebSocketUrl> WebSocketUrl::parse(std::string_view url) {
    // Without the cast, bytes from 0x80 up would compare as negative where char is signed and be
    // refused as control characters.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    WebSocketUrl out;
    if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else if (url.starts_with("wss://")) {
        out.secure = true;
        url.remove_prefix(6);
    } else {
        return std::nullopt;
    }
    const size_t slash = url.find_first_of("/?");
    std::string_view authority = url.substr(0, slash);
    if (slash != std::string_view::npos) {
        out.target = std::string(url.substr(slash));
        if (out.target.front() == '?') out.target.insert(out.target.begin(), '/');
    }
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view port_text;
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port_text = after.substr(1);
            // A colon with no digits is refused, so an empty port_text further down means that no
            // port was written.
            if (port_text.empty()) return std::nullopt;
        }
    } else {
        const size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            if (port_text.empty()) return std::nullopt;
        }
    }
    if (out.host.empty()) return std::nullopt;
    if (port_text.empty()) {
        out.port = out.secure ? 443 : 80;
    } else {
        int port = 0;
        auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
        // from_chars reports overflow through ec and stops at the first non-digit, so the end
        // check refuses "80x".
        if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 1 || port > 65535)
            return std::nullopt;
        out.port = port;
    }
    return out;
}

std::string WebSocketUrl::host_header() const {
    // parse strips the brackets, so a colon marks an IPv6 literal: ::1 with port 443 gives
    // "[::1]:443".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace velmora::engine
