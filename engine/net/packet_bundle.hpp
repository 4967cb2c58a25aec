#pragma once
// The bundle format of the WebSocket transports, without any socket: packets that leave
// together travel as one message, the byte 0xC1 (which never starts a MessagePack value)
// then each packet as a 4-byte big-endian length and its bytes. The browser transport
// writes and reads it here; the desktop link keeps its own copy inside its Beast code.
// Pure functions, any thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "engine/net/transport.hpp"

namespace velmora::engine {

class PacketBundle {
public:
    static constexpr unsigned char MARK = 0xC1;
    static constexpr size_t HEADER_BYTES = 4;

    enum class Split { ok, too_many };

    // True when the message is a bundle (a lone packet starting with the mark is sent as
    // a bundle of one, so it reads back unchanged).
    static bool is_bundle(std::string_view message) {
        return !message.empty() && static_cast<unsigned char>(message.front()) == MARK;
    }
    // How many packets from the front of `queue` fit one message of at most `cap` bytes
    // (always at least one), and that message's size.
    static size_t count_fitting(const std::deque<SharedPacket>& queue, size_t cap, size_t& message_bytes);
    // The message that carries the first `count` packets of the queue.
    static std::string encode(const std::deque<SharedPacket>& queue, size_t count);
    // Hands each packet of a bundle to `deliver`, in order. A bundle of more than
    // `max_packets` packets is hostile: nothing past the limit is delivered. A length that
    // runs past the end drops the rest.
    static Split split(std::string_view message, size_t max_packets, const std::function<void(std::string)>& deliver);
};

}  // namespace velmora::engine
