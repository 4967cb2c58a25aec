/*
 * Pins down the hash and the random generator that seeded results depend on: equal seeds give
 * equal sequences, ranges keep their bounds, and weighted picks follow their weights. Fixed seeds
 * make the statistical checks repeatable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.hpp"

using namespace velmora::engine;

TEST(StableHash, SameValueEverywhere) {
    // Fixed FNV-1a values: seeds derived from names must never change between builds.
    EXPECT_EQ(stable_hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(stable_hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(stable_hash("Zone_Morbel"), stable_hash(std::string("Zone_") + "Morbel"));
    EXPECT_NE(stable_hash("Zone_Morbel"), stable_hash("Zone_morbel"));
}

TEST(Random, SeededSequencesRepeatAndRangesHold) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next_u64(), b.next_u64());
    Random r(7);
    bool saw_low = false, saw_high = false;
    // Six integers are possible, so 2000 draws are ample to meet both ends. The integer range
    // includes its upper bound, while the real range excludes it.
    for (int i = 0; i < 2000; ++i) {
        int64_t v = r.range_int(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        saw_low |= v == -2;
        saw_high |= v == 3;
        double d = r.range_real(1.5, 2.5);
        ASSERT_GE(d, 1.5);
        ASSERT_LT(d, 2.5);
    }
    EXPECT_TRUE(saw_low && saw_high);
    EXPECT_EQ(r.range_int(5, 5), 5);
    // Reversed bounds are accepted and treated as 1 to 3.
    int64_t swapped = r.range_int(3, 1);
    EXPECT_TRUE(swapped >= 1 && swapped <= 3);
}

TEST(Random, WeightedPickFollowsWeightsAndSkipsBadOnes) {
    Random r(1);
    std::vector<double> w{0.0, 3.0, -1.0, 1.0, std::numeric_limits<double>::quiet_NaN()};
    int counts[5] = {};
    for (int i = 0; i < 4000; ++i) ++counts[r.weighted_pick(w)];
    EXPECT_EQ(counts[0] + counts[2] + counts[4], 0);
    // Only weights 3 and 1 count, so index 1 expects 3/4 of the picks, about 3000 of 4000.
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.04);
    std::vector<double> none{0.0, -2.0};
    EXPECT_EQ(r.weighted_pick(none), -1);
    EXPECT_EQ(r.weighted_pick({}), -1);
}
