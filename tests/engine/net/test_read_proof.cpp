/*
 * Checks how bytes written to a peer are proven read by the pongs it returns. A test reports bytes
 * with wrote(), takes from ping_due() a payload holding the running total in decimal, and hands it
 * to pong(), after which unread() is the total written less the total proven. With a ping out, the
 * next is withheld until pong() or ping_failed() frees the slot.
 */
#include <gtest/gtest.h>

#include "engine/net/read_proof.hpp"

namespace velmora::engine {
namespace {

TEST(ReadProof, APongProvesWhatItsPingCarriedAndNothingMore) {
    ReadProof proof;
    proof.wrote(ReadProof::PING_EVERY - 1);
    EXPECT_FALSE(proof.ping_due()) << "not enough written yet";
    proof.wrote(1);
    const auto ping = proof.ping_due();
    ASSERT_TRUE(ping);
    EXPECT_EQ(*ping, std::to_string(ReadProof::PING_EVERY));
    proof.wrote(ReadProof::PING_EVERY * 3);
    EXPECT_FALSE(proof.ping_due()) << "one ping out at a time";
    EXPECT_EQ(proof.unread(), ReadProof::PING_EVERY * 4);
    proof.pong(*ping);
    EXPECT_EQ(proof.unread(), ReadProof::PING_EVERY * 3);
    const auto next = proof.ping_due();
    ASSERT_TRUE(next) << "the answer frees the next ping";
    EXPECT_EQ(*next, std::to_string(ReadProof::PING_EVERY * 4));
}

TEST(ReadProof, ForgedOrStalePongsProveNothing) {
    ReadProof proof;
    proof.wrote(ReadProof::PING_EVERY * 2);
    const auto ping = proof.ping_due();
    ASSERT_TRUE(ping);
    const uint64_t written = ReadProof::PING_EVERY * 2;
    // None of these equals the payload of the ping that is out, so unread() must not move; the
    // long run of nines does not even fit in 64 bits.
    for (const char* forged : {"", "abc", "-5", "12x", " 100", "99999999999999999999999", "32769", "0"}) {
        proof.pong(forged);
        EXPECT_EQ(proof.unread(), written) << forged;
    }
    proof.pong(std::to_string(written + 1));
    EXPECT_EQ(proof.unread(), written) << "more than was ever written";
    proof.pong(*ping);
    EXPECT_EQ(proof.unread(), 0u);
    proof.pong("100");
    EXPECT_EQ(proof.unread(), 0u) << "an older count never takes the proof back";
}

TEST(ReadProof, AFailedPingLetsTheNextWriteTryAgain) {
    ReadProof proof;
    proof.wrote(ReadProof::PING_EVERY);
    ASSERT_TRUE(proof.ping_due());
    // Frees the slot but keeps nothing due: another PING_EVERY bytes must be written first.
    proof.ping_failed();
    EXPECT_FALSE(proof.ping_due()) << "nothing more written since";
    proof.wrote(ReadProof::PING_EVERY);
    EXPECT_TRUE(proof.ping_due());
}

}  // namespace
}  // namespace velmora::engine
