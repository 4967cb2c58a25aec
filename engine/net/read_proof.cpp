/*
 * Tracks bytes written against bytes proven read, using running totals as ping payloads.
 */
#include "engine/net/read_proof.hpp"

#include <charconv>

namespace velmora::engine {

std::optional<std::string> ReadProof::ping_due() {
    if (_outstanding || _written - _mark < PING_EVERY) return std::nullopt;
    _outstanding = true;
    _mark = _written;
    return std::to_string(_mark);
}

void ReadProof::pong(std::string_view payload) {
    uint64_t value = 0;
    const auto* end = payload.data() + payload.size();
    const auto [ptr, ec] = std::from_chars(payload.data(), end, value);
    if (payload.empty() || ec != std::errc() || ptr != end) return;
    // Repeated or older counts change nothing, and refusing counts above the written total keeps
    // unread() from wrapping below zero.
    if (value > _written || value <= _proven) return;
    _proven = value;
    if (value == _mark) _outstanding = false;
}

}  // namespace velmora::engine
