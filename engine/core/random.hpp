#pragma once
// Seedable random numbers, one generator per owner so that a seeded owner (a loot roll in a
// test, a dungeon layout) repeats exactly. The ranges are computed here rather than by the
// standard distributions, whose results differ between standard libraries.
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::engine {

class Random {
public:
    // Seeded from the operating system's entropy.
    Random();
    explicit Random(uint64_t seed) { set_seed(seed); }

    void set_seed(uint64_t seed);
    uint64_t next_u64();
    // Uniform integer in [low, high], both included; low > high swaps them.
    int64_t range_int(int64_t low, int64_t high);
    // Uniform real in [low, high).
    double range_real(double low, double high);
    // Uniform real in [0, 1).
    double unit();
    bool chance(double probability) { return unit() < probability; }
    // Index picked with probability proportional to its weight; negative and non-finite
    // weights count as zero; -1 when every weight is zero or the list is empty.
    int weighted_pick(std::span<const double> weights);

private:
    uint64_t _state[4];
};

// 64-bit FNV-1a: the same value for the same bytes on every machine and every run.
uint64_t stable_hash(std::string_view text);

}  // namespace velmora::engine
