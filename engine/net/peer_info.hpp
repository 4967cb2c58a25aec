#pragma once
// What a server knows of one connected peer beyond its id: the address the connection
// came from and the request path and query string of its upgrade request (a front proxy
// appends "?ip=" with the client's own address). Filled by server transports, read by the
// game on the server. The query is whatever the connecting side sent: only trust "ip"
// when every client has to come through the proxy.
#include <string>
#include <string_view>

namespace velmora::engine {

struct PeerInfo {
    std::string remote_address;  // "127.0.0.1:51234" or "[::1]:51234" for TCP, "loopback" in memory
    std::string remote_host;     // "127.0.0.1" (an IPv4 client of a dual-stack listener too), "::1"
    std::string request_target;  // "/ws?ip=1.2.3.4" as sent
    std::string path;            // "/ws"
    std::string query;           // "ip=1.2.3.4" (no '?')

    // Splits a request target into path and query.
    static PeerInfo from_target(std::string remote, std::string_view target);
    // The host of "1.2.3.4:5678", "[::1]:5678" or a bare host, in canonical form: an
    // IPv4-mapped IPv6 address ("::ffff:127.0.0.1") is the IPv4 address it carries.
    static std::string host_of(std::string_view address);
    // What per-address shares count a canonical host under: an IPv4 address (or any name
    // that is no IPv6 address) is itself, an IPv6 address is its /64 ("2001:db8:1:2::/64"),
    // since one subscriber is handed a whole /64 and picks any address in it.
    static std::string address_block(std::string_view host);
    // The first value of `key` in the query, percent-decoded ('+' is a space); empty when
    // absent or when the decoded value is not valid UTF-8.
    std::string query_value(std::string_view key) const;
};

}  // namespace velmora::engine
