#pragma once
// The first packet a server sends on every new connection: it tells the client its peer
// id. Until it has arrived a client is not connected, and a client that gets anything else
// first drops the connection. Written by the server transports, read by the clients.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {

struct PeerGreeting {
    static std::string encode(int peer_id);
    // The id, or nothing when the packet is not a greeting or the id is not above 1.
    static std::optional<int> decode(std::string_view packet);
};

}  // namespace velmora::engine
