// The bundle codec both WebSocket transports share: the byte count of each packet's length
// at its boundaries, what fits a message, and a hostile peer's damaged or oversized bundles.
#include <gtest/gtest.h>

#include "engine/net/packet_bundle.hpp"

namespace velmora::engine::test {
namespace {

std::string mark() { return std::string(1, static_cast<char>(PacketBundle::MARK)); }

std::deque<SharedPacket> queue_of(const std::vector<size_t>& sizes) {
    std::deque<SharedPacket> queue;
    for (size_t i = 0; i < sizes.size(); ++i)
        queue.push_back(std::make_shared<const std::string>(sizes[i], static_cast<char>('a' + i)));
    return queue;
}

struct SplitResult {
    PacketBundle::Split split;
    std::vector<std::string> packets;
};

SplitResult split(const std::string& message, size_t max_packets = 16) {
    SplitResult r;
    r.split = PacketBundle::split(message, max_packets, [&](std::string p) { r.packets.push_back(std::move(p)); });
    return r;
}

TEST(PacketBundle, LengthsTakeOneByteBelow128AndOneMoreEverySevenBits) {
    struct Case {
        size_t size;
        std::string length;  // the bytes written before the packet
    } cases[] = {
        {0, "\x00"},       {1, "\x01"},         {127, "\x7F"},           {128, "\x80\x01"},
        {300, "\xAC\x02"}, {16383, "\xFF\x7F"}, {16384, "\x80\x80\x01"}, {2097152, "\x80\x80\x80\x01"},
    };
    for (const auto& c : cases) {
        // Followed by a one-byte packet: the length must end exactly where the packet starts.
        std::deque<SharedPacket> queue = queue_of({c.size, 1});
        std::string bundle;
        PacketBundle::encode_bundle(queue, 2, bundle);
        std::string length = c.size == 0 ? std::string(1, '\0') : c.length;
        EXPECT_EQ(PacketBundle::length_bytes(c.size), length.size()) << c.size;
        EXPECT_EQ(bundle.substr(0, 1 + length.size()), mark() + length) << c.size;
        EXPECT_EQ(bundle.size(), 1 + length.size() + c.size + 2) << c.size;
        const SplitResult back = split(bundle);
        EXPECT_EQ(back.split, PacketBundle::Split::ok);
        ASSERT_EQ(back.packets.size(), 2u) << c.size;
        EXPECT_EQ(back.packets[0], *queue[0]) << c.size;
        EXPECT_EQ(back.packets[1], "b") << c.size;
    }
}

TEST(PacketBundle, AMessageTakesWhatFitsWithItsLengthsAndALonePacketGoesBare) {
    struct Case {
        std::vector<size_t> sizes;
        size_t cap;
        size_t count;
        size_t bytes;
    } cases[] = {
        {{100, 100}, 203, 2, 203},                         // mark, two one-byte lengths
        {{100, 100}, 202, 1, 100},                         // the first alone, as it is
        {{128, 1}, 133, 2, 133},                           // 128 takes two bytes of length
        {{128, 1}, 132, 1, 128},   {{5000}, 10, 1, 5000},  // always at least one
    };
    for (const auto& c : cases) {
        size_t bytes = 0;
        EXPECT_EQ(PacketBundle::count_fitting(queue_of(c.sizes), c.cap, bytes), c.count) << c.cap;
        EXPECT_EQ(bytes, c.bytes) << c.cap;
    }
    // A lone packet that starts with the mark is bundled, so that it reads back unchanged.
    std::deque<SharedPacket> marked{std::make_shared<const std::string>(mark() + "x")};
    size_t bytes = 0;
    EXPECT_EQ(PacketBundle::count_fitting(marked, 64, bytes), 1u);
    EXPECT_EQ(PacketBundle::encode(marked, 1), mark() + "\x02" + mark() + "x");
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(split(PacketBundle::encode(marked, 1)).packets, std::vector<std::string>{mark() + "x"});
}

TEST(PacketBundle, DamageDropsTheRestAndTooManyPacketsIsRefused) {
    using S = PacketBundle::Split;
    struct Case {
        const char* what;
        std::string message;
        size_t max_packets;
        S split;
        std::vector<std::string> packets;
    } cases[] = {
        {"empty packets", mark() + std::string(2, '\0'), 16, S::ok, {"", ""}},
        {"a length cut off",
         mark() + "\x01"
                  "a"
                  "\x80",
         16,
         S::ok,
         {"a"}},
        {"a length past the end",
         mark() + "\x01"
                  "a"
                  "\x05"
                  "bc",
         16,
         S::ok,
         {"a"}},
        {"a length of more than four bytes",
         mark() + "\x80\x80\x80\x80\x01"
                  "a",
         16,
         S::ok,
         {}},
        {"a length not in its shortest form", mark() + "\x81" + std::string(1, '\0') + "a", 16, S::ok, {}},
        {"as many as may wait", mark() + std::string(3, '\0'), 3, S::ok, {"", "", ""}},
        {"one more than may wait", mark() + std::string(4, '\0'), 3, S::too_many, {"", "", ""}},
    };
    for (const auto& c : cases) {
        const SplitResult r = split(c.message, c.max_packets);
        EXPECT_EQ(r.split, c.split) << c.what;
        EXPECT_EQ(r.packets, c.packets) << c.what;
    }
}

}  // namespace
}  // namespace velmora::engine::test
