#pragma once
// One thing a transport noticed during poll, handed to the multiplayer layer in order.
// Server side: peers arriving, leaving, and their packets. Client side: the server reached
// (own peer id known), the attempt failed, the server gone, and the server's packets.
#include <string>

namespace velmora::engine {

struct TransportEvent {
    enum class Kind {
        peer_connected,     // server: a new peer (peer_id) finished its handshake
        peer_disconnected,  // server: that peer is gone (close_code / close_reason when known)
        packet,             // a packet from peer_id (the server is 1)
        server_reached,     // client: connected, own id assigned
        connection_failed,  // client: never connected (close_reason says why)
        server_lost,        // client: the connection ended after it was established
    };
    Kind kind = Kind::packet;
    int peer_id = 0;
    std::string data;
    int close_code = 0;
    std::string close_reason;
};

}  // namespace velmora::engine
