#pragma once
// The bounds of one connection, the same at both ends: how many bytes may wait to be read
// or sent, and how many packets may wait in each direction. A packet larger than the
// inbound buffer closes the connection, and so does a bundle of more packets than may wait;
// reading from a peer pauses while its unread packets fill the inbound limits. Given to
// every transport when it is made.
//
// A server may also bound what a stranger can make it hold: each peer's messages stay
// under `untrusted_message_size` until the game raises that peer's limit (after its version
// check), the unread packets of all peers together stay under `total_inbound_bytes`
// (reading pauses beyond), one address holds at most `connections_per_address` connections
// and `handshakes_per_address` of the `handshake_pool` unfinished handshakes (an IPv6 peer
// counts with its whole /64). Zero leaves a bound off. When the listener is left fewer than
// `descriptor_reserve` free descriptors it stops accepting, so the process can still open
// the files it saves to and loads from.
#include <cstddef>

namespace velmora::engine {

struct TransportLimits {
    static constexpr size_t DEFAULT_BUFFER_SIZE = 4u * 1024u * 1024u;
    static constexpr size_t DEFAULT_MAX_QUEUED_PACKETS = 16384;
    static constexpr size_t DEFAULT_HANDSHAKE_POOL = 512;

    size_t inbound_buffer_size = DEFAULT_BUFFER_SIZE;
    size_t outbound_buffer_size = DEFAULT_BUFFER_SIZE;
    size_t max_queued_packets = DEFAULT_MAX_QUEUED_PACKETS;
    size_t untrusted_message_size = 0;
    size_t total_inbound_bytes = 0;
    size_t connections_per_address = 0;
    size_t handshakes_per_address = 0;
    size_t handshake_pool = DEFAULT_HANDSHAKE_POOL;
    size_t descriptor_reserve = 0;
};

}  // namespace velmora::engine
