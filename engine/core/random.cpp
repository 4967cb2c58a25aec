/*
 * Produces repeatable pseudo-random numbers: one seed is spread over the whole state, and
 * integers, reals and weighted choices are all derived from next_u64, so the same seed and the
 * same order of calls give the same results.
 */
#include "engine/core/random.hpp"

#include <cmath>
#include <random>
#include <utility>

namespace velmora::engine {

namespace {
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Random::Random() {
    std::random_device rd;
    set_seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
}

void Random::set_seed(uint64_t seed) {
    for (auto& s : _state) s = splitmix64(seed);
}

// xoshiro256**
uint64_t Random::next_u64() {
    uint64_t result = rotl(_state[1] * 5, 7) * 9;
    uint64_t t = _state[1] << 17;
    _state[2] ^= _state[0];
    _state[3] ^= _state[1];
    _state[1] ^= _state[2];
    _state[0] ^= _state[3];
    _state[2] ^= t;
    _state[3] = rotl(_state[3], 45);
    return result;
}

int64_t Random::range_int(int64_t low, int64_t high) {
    if (low > high) std::swap(low, high);
    // Unsigned arithmetic avoids signed overflow on wide ranges. For -2 to 3 the span is 5 and n
    // is 6. A full 64-bit span would wrap n to 0, hence the early return.
    uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    if (span == UINT64_MAX) return static_cast<int64_t>(next_u64());
    uint64_t n = span + 1;
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % n);
    uint64_t r;
    do r = next_u64();
    while (r >= limit);
    return static_cast<int64_t>(static_cast<uint64_t>(low) + r % n);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result stays below 1.
double Random::unit() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

double Random::range_real(double low, double high) { return low + (high - low) * unit(); }

int Random::weighted_pick(std::span<const double> weights) {
    double total = 0.0;
    for (double w : weights)
        if (std::isfinite(w) && w > 0) total += w;
    if (total <= 0.0) return -1;
    // With weights 1, 0, 3 the total is 4; a draw of 2.5 passes the first, leaving 1.5, skips the
    // zero and picks index 2.
    double r = unit() * total;
    int last = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        double w = weights[i];
        if (!std::isfinite(w) || w <= 0) continue;
        last = static_cast<int>(i);
        if (r < w) return last;
        r -= w;
    }
    // Reached if rounding leaves r slightly too large; the last usable index is returned.
    return last;
}

uint64_t stable_hash(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Unsigned bytes keep the hash equal on platforms where char is signed.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

}  // namespace velmora::engine
