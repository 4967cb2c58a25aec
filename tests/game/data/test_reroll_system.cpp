// Stat reroll rules: which items and lines may be rerolled, the cost by level, and the
// reroll itself, which keeps the share of the sacrifice ceiling the line had reached.
#include <gtest/gtest.h>

#include <limits>

#include "game/data/mystic_system.hpp"

using velmora::engine::Random;
using velmora::game::bonus_stat_index;
using velmora::game::ItemData;
using velmora::game::MysticSystem;

namespace {

// The result indexes the stat arrays without a check, so it must be given the name of a real stat.
size_t at(std::string_view stat) { return static_cast<size_t>(bonus_stat_index(stat)); }

// Two lines have a range and can be rerolled, while mana_bonus, with 7 as both minimum and
// maximum, is fixed.
ItemData ring() {
    ItemData item;
    item.category = ItemData::Category::EQUIPMENT;
    item.equip_slot = ItemData::EquipSlot::RING;
    item.stat_min[at("vitality_bonus")] = 10.0;
    item.stat_max[at("vitality_bonus")] = 20.0;
    item.stat_min[at("armor_bonus")] = 5.0;
    item.stat_max[at("armor_bonus")] = 9.0;
    item.stat_min[at("mana_bonus")] = item.stat_max[at("mana_bonus")] = 7.0;
    return item;
}

TEST(RerollTest, WhichItemsMayBeRerolled) {
    ItemData item = ring();
    EXPECT_TRUE(MysticSystem::can_use(&item));
    EXPECT_EQ(MysticSystem::rerollable_stats(item), (std::vector<std::string>{"vitality_bonus", "armor_bonus"}));
    ItemData pet = item, ovaline = item, cosmetic = item, fixed = ring();
    pet.equip_slot = ItemData::EquipSlot::PET;
    ovaline.equip_slot = ItemData::EquipSlot::OVALINE;
    cosmetic.equip_slot = ItemData::EquipSlot::HAT;
    cosmetic.is_cosmetic = true;
    // With each minimum equal to its maximum no line can change, so the item as a whole is
    // refused.
    fixed.stat_min = fixed.stat_max;
    for (const ItemData* refused : std::initializer_list<const ItemData*>{&pet, &ovaline, &cosmetic, &fixed, nullptr})
        EXPECT_FALSE(MysticSystem::can_use(refused));
}

TEST(RerollTest, OnceALineWasRerolledOnlyThatLineMayBe) {
    ItemData item = ring();
    EXPECT_TRUE(MysticSystem::can_reroll(&item, "armor_bonus"));
    EXPECT_FALSE(MysticSystem::can_reroll(&item, "mana_bonus")) << "a fixed line";
    EXPECT_FALSE(MysticSystem::can_reroll(&item, "pas_une_stat"));
    Random rng(3);
    // Writes the chosen stat into the item, and that mark is what closes the other lines from then
    // on.
    MysticSystem::reroll(item, "vitality_bonus", rng);
    EXPECT_EQ(item.mystic_stat, "vitality_bonus");
    EXPECT_TRUE(MysticSystem::can_reroll(&item, "vitality_bonus"));
    EXPECT_FALSE(MysticSystem::can_reroll(&item, "armor_bonus"));
    double v = item.stats[at("vitality_bonus")];
    EXPECT_GE(v, 10.0);
    EXPECT_LT(v, 20.0);
    // The item had no earlier roll and thus no progress to carry over, so the value is the new
    // roll itself.
    EXPECT_EQ(item.initial_rolls[at("vitality_bonus")], v);
}

// The ceiling is 1.3 times the first roll, and progress is the share of the way there. With a
// first roll of 10 the ceiling is 13, so 11.5 is halfway. A new roll of 8 has its ceiling at 10.4,
// and half of that 2.4 gives 9.2. At or below the first roll, or when that roll is not positive,
// the new roll stands alone.
TEST(RerollTest, TheLineKeepsItsSacrificeProgress) {
    // clang-format off
    struct Case { double initial; double value; double roll; double after; };
    // clang-format on
    const Case cases[] = {
        {10.0, 13.0, 8.0, 10.4},  // full progress
        {10.0, 11.5, 8.0, 9.2},   // half progress
        {10.0, 9.0, 8.0, 8.0},    // below the first roll: no progress
        {0.0, 5.0, 8.0, 8.0},     // no positive first roll: no progress
        {-4.0, -2.0, 8.0, 8.0},
    };
    for (const Case& c : cases) {
        ItemData item = ring();
        size_t i = at("armor_bonus");
        // can_reroll would refuse a line fixed like this, but reroll does not ask it, so callers
        // have to check first.
        item.stat_min[i] = item.stat_max[i] = c.roll;  // the roll is then exactly c.roll
        item.stats[i] = c.value;
        item.initial_rolls[i] = c.initial;
        Random rng(1);
        MysticSystem::reroll(item, "armor_bonus", rng);
        EXPECT_NEAR(item.stats[i], c.after, 1e-9) << c.initial << " " << c.value;
        // The bare roll is stored and not the raised value; otherwise the next ceiling would be
        // counted from progress already made.
        EXPECT_EQ(item.initial_rolls[i], c.roll);
    }
}

// The figures follow 10 sivres for each level, with level 0 paying as level 1. Powders also come
// to 10 a level, split into kinds of 20 levels each: 45 is 20 + 20 + 5, hence 200, 200 and 50.
// There are four kinds at most, so level 100 needs no more powder than level 80.
TEST(RerollTest, CostByLevel) {
    // clang-format off
    struct Case { int64_t level; std::vector<int64_t> powders; int64_t sivres; };
    // clang-format on
    const Case cases[] = {
        {0, {10}, 10},
        {1, {10}, 10},
        {45, {200, 200, 50}, 450},
        {80, {200, 200, 200, 200}, 800},
        {100, {200, 200, 200, 200}, 1000},
    };
    for (const Case& c : cases) {
        ItemData item = ring();
        item.level_required = c.level;
        auto cost = MysticSystem::cost_for(item);
        // Stops the test when the sizes differ, as the loop below indexes both lists together.
        ASSERT_EQ(cost.powders.size(), c.powders.size()) << c.level;
        for (size_t t = 0; t < c.powders.size(); ++t) EXPECT_EQ(cost.powders[t].second, c.powders[t]) << c.level;
        EXPECT_EQ(cost.powders[0].first, "Items/poudres/poudre_mineure");
        EXPECT_EQ(cost.sivres, c.sivres) << c.level;
    }
    ItemData absurd = ring();
    // Ten times this level no longer fits in 64 bits, so the price has to stop at the largest
    // value; a wrapped one could come out negative.
    absurd.level_required = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_EQ(MysticSystem::cost_for(absurd).sivres, std::numeric_limits<int64_t>::max());
}

}  // namespace
