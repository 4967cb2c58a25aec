#pragma once
// The reason text of a WebSocket close frame, which carries at most 123 bytes and must stay
// valid UTF-8 (a browser drops a connection whose close reason is not, reason and all).
// Used by the browser transport when it closes; any thread.
#include <cstddef>
#include <string>

namespace velmora::engine {

class CloseReason {
public:
    static constexpr size_t MAX_BYTES = 120;

    // The reason cut to MAX_BYTES between letters.
    static std::string fit(const std::string& reason) {
        if (reason.size() <= MAX_BYTES) return reason;
        size_t cut = MAX_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        return reason.substr(0, cut);
    }
};

}  // namespace velmora::engine
