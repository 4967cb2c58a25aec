#include "engine/net/packet_bundle.hpp"

#include <cstdint>

namespace velmora::engine {

size_t PacketBundle::count_fitting(const std::deque<SharedPacket>& queue, size_t cap, size_t& message_bytes) {
    size_t count = 0, total = 1;
    for (const auto& p : queue) {
        if (count > 0 && total + HEADER_BYTES + p->size() > cap) break;
        total += HEADER_BYTES + p->size();
        ++count;
    }
    if (count == 1 && !is_bundle(*queue.front()))
        message_bytes = queue.front()->size();
    else
        message_bytes = total;
    return count;
}

std::string PacketBundle::encode(const std::deque<SharedPacket>& queue, size_t count) {
    if (count == 1 && !is_bundle(*queue.front())) return *queue.front();
    std::string out;
    size_t total = 1;
    for (size_t i = 0; i < count; ++i) total += HEADER_BYTES + queue[i]->size();
    out.reserve(total);
    out.push_back(static_cast<char>(MARK));
    for (size_t i = 0; i < count; ++i) {
        const std::string& p = *queue[i];
        const auto len = static_cast<uint32_t>(p.size());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((len >> shift) & 0xFF));
        out.append(p);
    }
    return out;
}

PacketBundle::Split PacketBundle::split(std::string_view message, size_t max_packets,
                                        const std::function<void(std::string)>& deliver) {
    size_t pos = 1;
    size_t count = 0;
    while (pos + HEADER_BYTES <= message.size()) {
        size_t len = 0;
        for (size_t k = 0; k < HEADER_BYTES; ++k) len = (len << 8) | static_cast<unsigned char>(message[pos + k]);
        pos += HEADER_BYTES;
        if (len > message.size() - pos) return Split::ok;
        if (++count > max_packets) return Split::too_many;
        deliver(std::string(message.substr(pos, len)));
        pos += len;
    }
    return Split::ok;
}

}  // namespace velmora::engine
