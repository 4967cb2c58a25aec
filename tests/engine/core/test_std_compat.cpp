/*
 * Compares the engine's fallback number writer with std::to_chars, character by character. Two
 * helpers turn a double into text, one through each writer, and the tests run them over chosen
 * edge values and many seeded random ones. Buffers that are too short are checked too.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "engine/core/std_compat.hpp"

using namespace velmora::engine;

namespace {
std::string standard_text(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end of the text comes from res.ptr.
    return std::string(buf, res.ptr);
}
std::string fallback_text(double v) {
    char buf[64];
    auto res = detail::shortest_text_fallback(buf, buf + sizeof buf, v);
    EXPECT_EQ(res.ec, std::errc{});
    return std::string(buf, res.ptr);
}
}  // namespace

// The browser build writes numbers with the fallback: any character that differs from the
// desktop's std::to_chars changes the seeds derived from that text.
TEST(ShortestText, FallbackWritesWhatToCharsWrites) {
    // Many cases sit near the switch between plain and exponent notation, where the shorter text
    // wins and a tie goes to plain: 0.001 stays "0.001", but 0.0001 becomes "1e-04". Negative zero
    // must keep its sign, which comparing text shows and comparing doubles would not.
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.1,
                            0.5,
                            1.5,
                            10.0,
                            100.0,
                            123456.0,
                            1e15,
                            1e16,
                            1e21,
                            1e22,
                            1.25e-5,
                            1e-7,
                            0.001,
                            0.0001,
                            3.14159,
                            2.0 / 3,
                            -7.5e-300,
                            5e-324,
                            1.7976931348623157e308,
                            123456789012.0,
                            0.30000000000000004,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double v : cases) EXPECT_EQ(fallback_text(v), standard_text(v)) << v;

    // The fixed seed repeats the same values from run to run, so a mismatch can be reproduced.
    std::mt19937_64 rng(29);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        // Every third value is rounded to two decimals, for example 3.14159 to 314 hundredths and
        // then 3.14.
        if (i % 3 == 0) v = std::round(v * 100.0) / 100.0;  // the stat values records hold
        ASSERT_EQ(fallback_text(v), standard_text(v)) << v;
    }
}

TEST(ShortestText, NotANumberAndShortBuffers) {
    EXPECT_EQ(fallback_text(std::numeric_limits<double>::quiet_NaN()), "nan");
    char small[3];
    auto res = detail::shortest_text_fallback(small, small + sizeof small, 1234.5);
    EXPECT_EQ(res.ec, std::errc::value_too_large);
    // "1234.5" needs six characters and the buffer has three. As with std::to_chars, the returned
    // pointer is then the end of the buffer, so it must not be used as the end of a text.
    EXPECT_EQ(res.ptr, small + sizeof small);
    res = shortest_text(small, small + sizeof small, 12.0);
    EXPECT_EQ(std::string(small, res.ptr), "12");
}
