#pragma once
// How much of what a connection wrote to its peer the peer is known to have read. Bytes
// handed to the socket say nothing of it: the kernel's buffers on both ends take megabytes
// from a peer that reads nothing (a receive buffer grows to tens of megabytes on Linux).
// A ping carrying the count written so far comes back as a pong only once the peer has
// read everything before it, so the count a pong returns is read for sure. One ping is
// out at a time, sent once PING_EVERY more bytes were written; a peer that never answers
// its ping keeps everything written since counted as unread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::engine {

class ReadProof {
public:
    static constexpr uint64_t PING_EVERY = 16 * 1024;

    // `bytes` more left for the peer.
    void wrote(size_t bytes) { _written += bytes; }
    // The payload of the ping to send now, if one is due; it is then counted as out.
    std::optional<std::string> ping_due();
    // The ping could not be sent: the next write may try again.
    void ping_failed() { _outstanding = false; }
    // A pong from the peer: a payload that is not a count we wrote and have not seen proven is ignored.
    void pong(std::string_view payload);
    // Written and not known to be read.
    uint64_t unread() const { return _written - _proven; }

private:
    uint64_t _written = 0;
    uint64_t _proven = 0;
    uint64_t _mark = 0;  // the count the ping out carries
    bool _outstanding = false;
};

}  // namespace velmora::engine
