/*
 * Packs the front of a packet queue into one message and takes it apart again. count_fitting gives
 * the count that encode takes, and both leave a lone packet bare unless it starts with the mark,
 * so the size announced is the size encode returns. split is for marked messages only: it skips
 * the first byte unchecked.
 */
#include "engine/net/packet_bundle.hpp"

namespace velmora::engine {

size_t PacketBundle::length_bytes(size_t packet_bytes) {
    size_t bytes = 1;
    while (packet_bytes >= 0x80) {
        packet_bytes >>= 7;
        ++bytes;
    }
    return bytes;
}

size_t PacketBundle::count_fitting(const std::deque<SharedPacket>& queue, size_t cap, size_t& message_bytes) {
    size_t count = 0, total = 1;
    for (const auto& p : queue) {
        const size_t entry = length_bytes(p->size()) + p->size();
        // The total starts at 1 for the mark. With cap 100 and three packets of 40 bytes it grows
        // to 42, then 83; 124 would pass the cap, so two go. The first packet is taken even when
        // it alone exceeds the cap.
        if (count > 0 && total + entry > cap) break;
        total += entry;
        ++count;
    }
    if (count == 1 && !is_bundle(*queue.front()))
        message_bytes = queue.front()->size();
    else
        message_bytes = total;
    return count;
}

void PacketBundle::encode_bundle(const std::deque<SharedPacket>& queue, size_t count, std::string& out) {
    size_t total = 1;
    for (size_t i = 0; i < count; ++i) total += length_bytes(queue[i]->size()) + queue[i]->size();
    out.clear();
    out.reserve(total);
    out.push_back(static_cast<char>(MARK));
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = *queue[i];
        size_t len = p.size();
        // 300 is written as 0xAC 0x02: the low seven bits (44) with the high bit set, then 300 >>
        // 7 = 2.
        while (len >= 0x80) {
            out.push_back(static_cast<char>(0x80 | (len & 0x7F)));
            len >>= 7;
        }
        out.push_back(static_cast<char>(len));
        out.append(p);
    }
}

std::string PacketBundle::encode(const std::deque<SharedPacket>& queue, size_t count) {
    if (count == 1 && !is_bundle(*queue.front())) return *queue.front();
    std::string out;
    encode_bundle(queue, count, out);
    return out;
}

bool PacketBundle::read_length(std::string_view message, size_t& pos, size_t& length) {
    length = 0;
    for (size_t k = 0; k < MAX_LENGTH_BYTES && pos < message.size(); ++k) {
        const auto byte = static_cast<unsigned char>(message[pos++]);
        length |= static_cast<size_t>(byte & 0x7F) << (7 * k);
        // 0x80 0x00 would be a second spelling of 0, so it is refused.
        if ((byte & 0x80) == 0) return byte != 0 || k == 0;  // a last byte of 0 only for length 0
    }
    return false;
}

PacketBundle::Split PacketBundle::split(std::string_view message, size_t max_packets,
                                        const std::function<void(std::string)>& deliver) {
    size_t pos = 1;
    size_t count = 0;
    while (pos < message.size()) {
        size_t len = 0;
        // Comparing with the bytes left, not pos + len with the size, cannot overflow. Packets
        // delivered before the damage stay delivered.
        if (!read_length(message, pos, len) || len > message.size() - pos) return Split::ok;
        if (++count > max_packets) return Split::too_many;
        deliver(std::string(message.substr(pos, len)));
        pos += len;
    }
    return Split::ok;
}

}  // namespace velmora::engine
