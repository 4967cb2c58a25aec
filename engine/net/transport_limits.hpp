#pragma once
// The bounds of one connection, the same at both ends: how many bytes may wait to be read
// or sent, and how many packets may wait in each direction. A packet larger than the
// inbound buffer closes the connection; reading from a peer pauses while its unread
// packets fill the inbound limits. Given to every transport when it is made.
#include <cstddef>

namespace velmora::engine {

struct TransportLimits {
    static constexpr size_t DEFAULT_BUFFER_SIZE = 4u * 1024u * 1024u;
    static constexpr size_t DEFAULT_MAX_QUEUED_PACKETS = 16384;

    size_t inbound_buffer_size = DEFAULT_BUFFER_SIZE;
    size_t outbound_buffer_size = DEFAULT_BUFFER_SIZE;
    size_t max_queued_packets = DEFAULT_MAX_QUEUED_PACKETS;
};

}  // namespace velmora::engine
