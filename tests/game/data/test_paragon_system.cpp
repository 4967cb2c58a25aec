// Paragon rules: the curve, levelling and the upgrade from the first curve (with saturating
// sums far past where 64-bit integers would wrap), point values and caps, cleaning of a
// client's allocation, validation and the reset price.
#include <gtest/gtest.h>

#include <limits>

#include "game/data/item_data.hpp"
#include "game/data/paragon_system.hpp"

using velmora::engine::Variant;
using velmora::game::ParagonAllocation;
using velmora::game::ParagonSystem;

namespace {

// The largest 64-bit value, at which the saturating sums are expected to stop.
constexpr int64_t TOP = std::numeric_limits<int64_t>::max();

// Levels below zero cost the same as level 0, and the price stays at XP_MAX_COST for very high
// levels, even the largest integer.
TEST(ParagonCurveTest, CostsOfTheCurve) {
    // clang-format off
    struct Case { int64_t level; int64_t cost; };
    for (Case c : {Case{0, 4'850'000}, Case{-3, 4'850'000}, Case{1, 4'859'700}, Case{100, 5'922'620},
                   Case{1000, 35'765'415}, Case{20'000, ParagonSystem::XP_MAX_COST}, Case{TOP, ParagonSystem::XP_MAX_COST}})
        // clang-format on
        EXPECT_EQ(ParagonSystem::xp_for_level(c.level), c.cost) << c.level;
    // These two lines bracket the place where the curve meets its ceiling: above level 13,000 and
    // no later than 13,100.
    EXPECT_LT(ParagonSystem::xp_for_level(13'000), ParagonSystem::XP_MAX_COST);
    EXPECT_EQ(ParagonSystem::xp_for_level(13'100), ParagonSystem::XP_MAX_COST);
}

TEST(ParagonCurveTest, AddXpLevelsAndIgnoresNegativeAmounts) {
    Variant state = Variant::object();
    // An empty state counts as level 0 with no xp. Leaving level 0 costs 4,850,000 and leaving
    // level 1 costs 4,859,700, so 9,709,700 pays for exactly two levels and leaves nothing.
    EXPECT_EQ(ParagonSystem::add_xp(state, 9'709'700), 2);
    EXPECT_EQ(state["level"], 2);
    EXPECT_EQ(state["xp"], 0);
    // A negative amount neither takes xp away nor removes a level.
    EXPECT_EQ(ParagonSystem::add_xp(state, -5), 0);
    EXPECT_EQ(state["xp"], 0);
}

TEST(ParagonCurveTest, HugeAmountsSaturateInsteadOfWrapping) {
    // The stored xp and the gain together exceed the 64-bit range; a wrapped sum would turn
    // negative and gain nothing.
    Variant state = {{"level", 0}, {"xp", TOP - 10}};
    int64_t gained = ParagonSystem::add_xp(state, TOP);
    EXPECT_GT(gained, 10'000);
    EXPECT_GE(state["xp"].get<int64_t>(), 0);
    // Levelling goes on until the purse cannot pay for the next level, so what remains is below
    // the highest price.
    EXPECT_LT(state["xp"].get<int64_t>(), ParagonSystem::XP_MAX_COST);
    EXPECT_EQ(state["level"].get<int64_t>(), gained);
}

TEST(ParagonCurveTest, ANegativeStoredLevelCountsFromZero) {
    // A few levels below zero would level up from there; the lowest 64-bit level, with a
    // saturated purse, would keep the loop busy for years.
    for (int64_t stored : {int64_t{-3}, std::numeric_limits<int64_t>::min()}) {
        Variant state = {{"level", stored}, {"xp", 0}};
        // This is the price of level 0 exactly. Starting from zero, both stored levels end at 1,
        // and the return value counts that one level, not the distance from the negative number.
        EXPECT_EQ(ParagonSystem::add_xp(state, 4'850'000), 1) << stored;
        EXPECT_EQ(state["level"], 1) << stored;
        EXPECT_EQ(state["xp"], 0) << stored;
        state = {{"level", stored}, {"xp", TOP}};
        // Adding zero still spends the xp already stored, so a full purse levels up without any
        // new gain.
        EXPECT_GT(ParagonSystem::add_xp(state, 0), 10'000) << stored;
        EXPECT_LT(state["xp"].get<int64_t>(), ParagonSystem::XP_MAX_COST) << stored;
    }
}

// A state without a version is treated like version 1. The upgrade may raise the level and leave a
// remainder, as from 50 to 64 with 4,781,940 xp, or leave the level as it was, as with 10. It
// writes version 2, which keeps a later call from converting the state again.
TEST(ParagonMigrationTest, FirstCurveStatesAreUpgradedOnce) {
    Variant ten = {{"level", 10}, {"xp", 0}};
    EXPECT_TRUE(ParagonSystem::migrate_state(ten));
    EXPECT_EQ(ten["level"], 10);
    EXPECT_EQ(ten["xp"], 0);
    EXPECT_EQ(ten["v"], 2);
    Variant fifty = {{"level", 50}, {"xp", 0}, {"v", 1}};
    EXPECT_TRUE(ParagonSystem::migrate_state(fifty));
    EXPECT_EQ(fifty["level"], 64);
    EXPECT_EQ(fifty["xp"], 4'781'940);
    // Version 3 stands for a state newer than this code knows: it is left alone just like a
    // current one.
    for (int v : {2, 3}) {
        Variant current = {{"level", 50}, {"xp", 7}, {"v", v}};
        EXPECT_FALSE(ParagonSystem::migrate_state(current));
        EXPECT_EQ(current["level"], 50);
    }
}

TEST(ParagonMigrationTest, OldStatesPastTheIntegerRangeKeepTheirLevel) {
    // From about level 855 the sum of the first curve's costs no longer fits in 64 bits.
    for (int64_t level : {int64_t{855}, int64_t{900}, int64_t{20'000}, int64_t{50'000'000}}) {
        // The full xp comes on top of the level's own past costs, so both the sum and its parts
        // are at the limit. The upgrade may raise the level but must not lower it, and the xp must
        // not turn negative.
        Variant state = {{"level", level}, {"xp", TOP}};
        EXPECT_TRUE(ParagonSystem::migrate_state(state));
        EXPECT_GE(state["level"].get<int64_t>(), level) << level;
        EXPECT_GE(state["xp"].get<int64_t>(), 0) << level;
    }
}

TEST(ParagonPointsTest, ValuesStepsAndCaps) {
    // Each vitality point is worth 2, so 7 points give 14.
    EXPECT_DOUBLE_EQ(ParagonSystem::value_of("vitality_bonus", 7), 14.0);
    EXPECT_NEAR(ParagonSystem::value_of("crit_chance_bonus", 100), 6.67, 0.01);
    // Only whole steps count: 150 points hold one step of 100, and the other 50 add nothing.
    EXPECT_EQ(ParagonSystem::value_of("summon_count_bonus", 150), 1.0);
    EXPECT_EQ(ParagonSystem::value_of("vitality_bonus", 0), 0.0);
    EXPECT_EQ(ParagonSystem::weight_of("not_a_stat"), 1.0);
    EXPECT_EQ(ParagonSystem::step_of("summon_count_bonus"), 100);
    EXPECT_EQ(ParagonSystem::step_of("vitality_bonus"), 1);
    // -1 means that the stat has no cap, which is why the loop below skips negative results.
    EXPECT_EQ(ParagonSystem::points_to_cap("vitality_bonus"), -1);
    EXPECT_EQ(ParagonSystem::points_to_cap("crit_chance_bonus"), 1125);
    for (std::string_view stat : velmora::game::BONUS_STATS) {
        if (ParagonSystem::points_to_cap(stat) >= 0) {
            // With at most 100 points per stat and caps at 250 points or more, the point limit is
            // reached before a cap is.
            EXPECT_GE(ParagonSystem::points_to_cap(stat), 250) << stat;
        }
        EXPECT_EQ(ParagonSystem::max_points(stat), 100) << stat;
    }
    // 50 summon points are half a step and so worth 0, which removes the stat from the totals.
    ParagonAllocation a = {{"vitality_bonus", 7}, {"summon_count_bonus", 50}};
    auto totals = ParagonSystem::totals(a);
    ASSERT_EQ(totals.size(), 1u) << "a stat worth nothing is left out";
    EXPECT_EQ(totals[0].first, "vitality_bonus");
}

TEST(ParagonPointsTest, CleaningKeepsWholePositivePointsOfRealStats) {
    // clang-format off
    Variant raw = {{"vitality_bonus", 2.7}, {"mana_bonus", 0}, {"pas_une_stat", 4}, {"armor_bonus", -3},
                   {"damage_bonus", "5"},   {"heal_bonus", 1e7}, {"xp_bonus_percent", 18446744073709551615ULL},
                   {"crit_chance_bonus", 1'000'000}, {"aoe_size_percent", 1'000'001}};
    // clang-format on
    ParagonAllocation cleaned = ParagonSystem::cleaned(raw);
    // Fractions are cut, so 2.7 becomes 2. Zero, negative numbers, text and unknown stats are
    // dropped. A count above 1,000,000 is dropped as well, not lowered to the limit, while exactly
    // 1,000,000 stays.
    EXPECT_EQ(cleaned, (ParagonAllocation{{"vitality_bonus", 2}, {"crit_chance_bonus", 1'000'000}}));
    // Anything but an object of stats gives an empty allocation.
    EXPECT_TRUE(ParagonSystem::cleaned(Variant::array({1, 2})).empty());
}

// An empty text means accepted. The available points include those already placed: with 10
// available and 4 placed, 6 remain, and going from 4 to 12 would need 8. A stat missing from the
// wanted allocation counts as zero, so moving 4 points from vitality to mana is refused as a
// withdrawal. A stat already above 100 may stay where it is, as 120 does, and spending exactly
// what is available is allowed.
TEST(ParagonValidateTest, Refusals) {
    // clang-format off
    struct Case { ParagonAllocation current, wanted; int64_t available; std::string expected; };
    // clang-format on
    const Case cases[] = {
        {{{"vitality_bonus", 4}}, {{"vitality_bonus", 12}}, 10, "Pas assez de points de parangon (6 disponible(s))."},
        {{{"vitality_bonus", 4}},
         {{"vitality_bonus", 3}},
         10,
         "Un point de parangon attribué ne se retire qu'en réinitialisant tous les points."},
        {{{"vitality_bonus", 4}},
         {{"mana_bonus", 4}},
         10,
         "Un point de parangon attribué ne se retire qu'en réinitialisant tous les points."},
        {{}, {{"summon_count_bonus", 50}}, 500, "Cette statistique se monte par paliers de 100 points."},
        {{}, {{"summon_count_bonus", 100}}, 500, ""},
        {{}, {{"vitality_bonus", 101}}, 500, "Au plus 100 points de parangon par statistique."},
        {{{"vitality_bonus", 120}}, {{"vitality_bonus", 120}}, 500, ""},
        {{}, {{"vitality_bonus", 100}, {"mana_bonus", 100}}, 200, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParagonSystem::validate(c.current, c.wanted, c.available), c.expected);
}

TEST(ParagonValidateTest, ForgedAllocationsCannotWrapTheSum) {
    Variant forged = Variant::object();
    // Two such values already exceed the 64-bit range when added. Cleaning drops each one for its
    // size, so no sum is made from them.
    for (std::string_view stat : velmora::game::BONUS_STATS) forged[std::string(stat)] = 9.2e18;
    ParagonAllocation wanted = ParagonSystem::cleaned(forged);
    EXPECT_TRUE(wanted.empty());
    // This allocation skips the cleaning to show that spent saturates by itself and that validate
    // still refuses it.
    ParagonAllocation direct = {{"vitality_bonus", TOP}, {"mana_bonus", TOP}};
    EXPECT_EQ(ParagonSystem::spent(direct), TOP);
    EXPECT_FALSE(ParagonSystem::validate({}, direct, 1000).empty());
}

// The price is 100 for each placed point, so 37 points cost 3700. An empty allocation still costs
// 100, and the product saturates instead of wrapping.
TEST(ParagonResetTest, Price) {
    EXPECT_EQ(ParagonSystem::reset_cost({}), 100);
    EXPECT_EQ(ParagonSystem::reset_cost({{"vitality_bonus", 30}, {"mana_bonus", 7}}), 3700);
    EXPECT_EQ(ParagonSystem::reset_cost({{"vitality_bonus", TOP}}), TOP);
}

}  // namespace
