#pragma once
// The bundle format of the WebSocket transports, without any socket: packets that leave
// together travel as one message, the byte 0xC1 (which never starts a MessagePack value)
// then each packet as its length and its bytes. A length takes 7 bits a byte, the lowest
// first, with the high bit set on every byte but the last: a packet under 128 bytes costs
// one byte of length, under 16384 two. A length is at most MAX_LENGTH_BYTES long and
// written in its shortest form; anything else is damage. Both the desktop link and the
// browser transport write and read bundles here. Pure functions, any thread.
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
    // Lengths under 2^28 bytes: far past any message a peer may read.
    static constexpr size_t MAX_LENGTH_BYTES = 4;

    enum class Split { ok, too_many };

    // True when the message is a bundle (a lone packet starting with the mark is sent as
    // a bundle of one, so it reads back unchanged).
    static bool is_bundle(std::string_view message) {
        return !message.empty() && static_cast<unsigned char>(message.front()) == MARK;
    }
    // Bytes the length of a packet of `packet_bytes` takes.
    static size_t length_bytes(size_t packet_bytes);
    // How many packets from the front of `queue` fit one message of at most `cap` bytes
    // (always at least one), and that message's size.
    static size_t count_fitting(const std::deque<SharedPacket>& queue, size_t cap, size_t& message_bytes);
    // The bundle that carries the first `count` packets of the queue, written over `out`
    // (whose capacity is kept from message to message).
    static void encode_bundle(const std::deque<SharedPacket>& queue, size_t count, std::string& out);
    // The message that carries the first `count` packets: the packet itself when it goes alone.
    static std::string encode(const std::deque<SharedPacket>& queue, size_t count);
    // Hands each packet of a bundle to `deliver`, in order. A bundle of more than
    // `max_packets` packets is hostile: nothing past the limit is delivered. A length that
    // is cut off, too long or not in its shortest form, or that runs past the end, drops
    // the rest.
    static Split split(std::string_view message, size_t max_packets, const std::function<void(std::string)>& deliver);

private:
    // Reads the length at `pos` and moves past it; false when it is damaged.
    static bool read_length(std::string_view message, size_t& pos, size_t& length);
};

}  // namespace velmora::engine
