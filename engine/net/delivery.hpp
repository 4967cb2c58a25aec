#pragma once
// How a packet travels. Over WebSocket every packet is delivered in order; the modes still
// matter because an unreliable packet is the one dropped when a peer's outbound queue is
// full, while a reliable one that does not fit ends the connection (a reliable stream with
// a hole in it would leave the peer silently out of step). Used by transports, remote
// method declarations and their callers, on every peer.
#include <cstdint>

namespace velmora::engine {

enum class Delivery : uint8_t { reliable, unreliable, unreliable_ordered };

}  // namespace velmora::engine
