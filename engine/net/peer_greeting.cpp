/*
 * Writes and reads a fixed eight-byte packet: the four-byte tag, then the id, high byte first, so
 * 258 travels as 00 00 01 02.
 */
#include "engine/net/peer_greeting.hpp"

#include <cstdint>

namespace velmora::engine {

namespace {
constexpr std::string_view MAGIC = "VLMH";
}

std::string PeerGreeting::encode(int peer_id) {
    std::string out(MAGIC);
    const auto id = static_cast<uint32_t>(peer_id);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((id >> shift) & 0xFF));
    return out;
}

std::optional<int> PeerGreeting::decode(std::string_view packet) {
    if (packet.size() != MAGIC.size() + 4 || !packet.starts_with(MAGIC)) return std::nullopt;
    uint32_t id = 0;
    // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the higher
    // bits.
    for (size_t i = MAGIC.size(); i < packet.size(); ++i) id = (id << 8) | static_cast<unsigned char>(packet[i]);
    if (id < 2 || id > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int>(id);
}

}  // namespace velmora::engine
