/*
 * Draws random ids until one is new to the used set; that insertion also reserves it.
 */
#include "engine/net/peer_id_allocator.hpp"

namespace velmora::engine {

int PeerIdAllocator::take() {
    for (;;) {
        const int id = static_cast<int>(_random.range_int(2, 0x7FFFFFFF));
        if (_used.insert(id).second) return id;
    }
}

}  // namespace velmora::engine
