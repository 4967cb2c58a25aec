// The bytes of one viewer's batch of avatar updates: what comes back out, how few bytes a
// relay takes, and the hostile batches that are refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/net/avatar_batch.hpp"

namespace velmora::testing {
namespace {

using engine::Vec2;
using game::AvatarBatch;

std::vector<uint8_t> bytes_of(const AvatarBatch& batch) {
    std::vector<uint8_t> out;
    batch.encode(out);
    return out;
}

TEST(AvatarBatchCodec, RelaysAndVitalsComeBackOnTheirGridInAFewBytesEach) {
    AvatarBatch sent;
    // The first one sets the origin; the next ones lie within 16-bit offsets of it, up to
    // the very edge, and one just past it falls back to absolute numbers.
    const Vec2 origin{29000.5, 60123.0625};
    const double edge = 32767.0 / 16.0;
    sent.relays = {{1, origin, 3, true},
                   {2, origin + Vec2{12.25, -40.0}, 0, false},
                   {3, origin + Vec2{edge, -edge - 1.0 / 16.0}, 7, true},
                   {4, origin + Vec2{edge + 1.0 / 16.0, 0}, 5, false},
                   {AvatarBatch::MAX_ID, Vec2{-1e6, 1e6}, 1, true}};
    sent.vitals = {{2, 7.0, 250.0, 33.3, 120.0, 12}, {9, 0.01, 100.0, 0.0, 0.0, 1}};
    const std::vector<uint8_t> bytes = bytes_of(sent);

    AvatarBatch got;
    std::string why;
    ASSERT_TRUE(got.decode(bytes.data(), bytes.size(), why)) << why;
    ASSERT_EQ(got.relays.size(), sent.relays.size());
    for (size_t i = 0; i < sent.relays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.relays[i].id, sent.relays[i].id);
        EXPECT_EQ(got.relays[i].position, AvatarBatch::on_grid(sent.relays[i].position));
        EXPECT_EQ(got.relays[i].facing, sent.relays[i].facing);
        EXPECT_EQ(got.relays[i].walking, sent.relays[i].walking);
    }
    ASSERT_EQ(got.vitals.size(), 2u);
    EXPECT_EQ(got.vitals[0].vitality, 7.0) << "whole values stay exact";
    EXPECT_EQ(got.vitals[0].max_vitality, 250.0);
    EXPECT_NEAR(got.vitals[0].mana, 33.3, 1.0 / 32.0);
    EXPECT_EQ(got.vitals[0].level, 12);
    EXPECT_GT(got.vitals[1].vitality, 0.0) << "a living avatar never reads as empty";

    // A relay near the first takes six bytes (id, flags, two offsets).
    AvatarBatch crowd;
    for (uint32_t id = 1; id <= 49; ++id) crowd.relays.push_back({id, origin + Vec2{id * 10.0, id * -7.5}, 2, true});
    EXPECT_LE(bytes_of(crowd).size(), 2u + 8u + 48u * 6u);

    // The server keeps what it relays on that grid: there a position goes through unchanged.
    for (Vec2 p : {Vec2{0.03, -0.04}, Vec2{123.4567, 89.0001}, origin})
        EXPECT_EQ(AvatarBatch::on_grid(AvatarBatch::on_grid(p)), AvatarBatch::on_grid(p));
    EXPECT_EQ(AvatarBatch::on_grid(Vec2{std::nan(""), 1.0}).x, 0.0);
}

TEST(AvatarBatchCodec, AnythingButOneWholeWellFormedBatchIsRefusedWhole) {
    AvatarBatch good;
    good.relays = {{1, {100, 200}, 2, true}, {2, {110, 190}, 3, false}};
    good.vitals = {{1, 50, 100, 20, 40, 3}};
    const std::vector<uint8_t> whole = bytes_of(good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"more relays than a batch may hold", {0x81, 0x40, 0x00}},
        {"counts the bytes cannot hold", {0x7F, 0x00, 0x01, 0x10, 0x00, 0x00}},
        {"id 0", {0x01, 0x00, 0x00, 0x10, 0x00, 0x00}},
        {"id past the last", {0x01, 0x00, 0x80, 0x80, 0x01, 0x10, 0x00, 0x00}},
        {"unknown flag bits", {0x01, 0x00, 0x01, 0x30, 0x00, 0x00}},
        {"first relay as an offset", {0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00}},
        {"overlong number",
         {0x01, 0x00, 0x01, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}},
        {"coordinate past the limit", {0x01, 0x00, 0x01, 0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x04, 0x00}},
        {"bytes after the batch", whole},
    };
    cases.back().bytes.push_back(0x00);
    // Every cut of a good batch is a truncated one.
    for (size_t cut = 1; cut < whole.size(); ++cut)
        cases.push_back({"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + cut)});

    AvatarBatch got;
    std::string why;
    ASSERT_TRUE(got.decode(whole.data(), whole.size(), why)) << why;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(k.bytes.size()) + " bytes");
        got = good;
        why.clear();
        EXPECT_FALSE(got.decode(k.bytes.data(), k.bytes.size(), why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(got.empty()) << "nothing of a refused batch is kept";
    }
}

}  // namespace
}  // namespace velmora::testing
