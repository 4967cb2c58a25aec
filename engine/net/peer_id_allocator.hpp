#pragma once
// Hands out the ids a server gives its clients: random, positive, above 1 (1 is the
// server) and not in use by a connected peer. Random so that a client cannot guess the id
// of the next one. Owned by each server transport.
#include <cstdint>
#include <unordered_set>

#include "engine/core/random.hpp"

namespace velmora::engine {

class PeerIdAllocator {
public:
    // Seeded from the system's entropy.
    PeerIdAllocator() = default;
    explicit PeerIdAllocator(uint64_t seed) : _random(seed) {}

    int take();
    void give_back(int id) { _used.erase(id); }

private:
    Random _random;
    std::unordered_set<int> _used;
};

}  // namespace velmora::engine
