/*
 * Breaks down the address and request target of a connection into the fields of PeerInfo.
 * from_target fills them once, taking the host from host_of; query_value then searches the stored
 * query on each call, and address_block reduces a host to the text under which addresses are
 * grouped.
 */
#include "engine/net/peer_info.hpp"

#include <arpa/inet.h>

#include <cstring>

#include "engine/core/files.hpp"
#include "engine/math/hex_digit.hpp"

namespace velmora::engine {

namespace {
// A '%' without two hex digits after it is kept as it stands: "%41" gives "A", while "%4" and
// "%zz" come out unchanged.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
}  // namespace

std::string PeerInfo::host_of(std::string_view address) {
    std::string_view host = address;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        // Without a closing bracket, everything after the opening one is taken as the host.
        host = host.substr(1, close == std::string_view::npos ? host.size() - 1 : close - 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos && host.find(':') == colon) {
        // Only a single colon marks a port. A bare "::1" has several, so it is kept whole.
        host = host.substr(0, colon);
    }
    // Any spelling of the mapped prefix, as a dual-stack listener or a proxy may write it.
    constexpr std::string_view MAPPED = "::ffff:";
    // The dot shows that the tail is in dotted IPv4 form; "::ffff:7f00:1" has none and keeps its
    // prefix.
    if (host.size() > MAPPED.size() && host.find('.') != std::string_view::npos) {
        std::string lower;
        for (char c : host.substr(0, MAPPED.size()))
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        if (lower == MAPPED) host = host.substr(MAPPED.size());
    }
    return std::string(host);
}

std::string PeerInfo::address_block(std::string_view host) {
    if (host.find(':') == std::string_view::npos || host.size() >= INET6_ADDRSTRLEN) return std::string(host);
    std::string text(host);
    // inet_pton does not accept a zone such as "%eth0", so it is cut off first.
    if (const size_t zone = text.find('%'); zone != std::string::npos) text.resize(zone);
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return std::string(host);
    // Clears the low 64 bits, so "2001:db8:1:2:3:4:5:6" becomes "2001:db8:1:2::/64". inet_ntop
    // writes one spelling, so different spellings of an address share a block.
    std::memset(address.s6_addr + 8, 0, 8);
    char out[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET6, &address, out, sizeof out)) return std::string(host);
    return std::string(out) + "/64";
}

PeerInfo PeerInfo::from_target(std::string remote, std::string_view target) {
    PeerInfo info;
    // Must come before the next line, which moves the string away.
    info.remote_host = host_of(remote);
    info.remote_address = std::move(remote);
    info.request_target = std::string(target);
    const size_t q = target.find('?');
    info.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) info.query = std::string(target.substr(q + 1));
    return info;
}

std::string PeerInfo::query_value(std::string_view key) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        // Names are decoded before the comparison, and a pair without '=' is all name, with an
        // empty value. The first match ends the search even if its value is refused.
        const std::string name = percent_decode(pair.substr(0, eq));
        if (name == key) {
            std::string value = eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
            return is_valid_utf8(value) ? value : std::string();
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return {};
}

}  // namespace velmora::engine
