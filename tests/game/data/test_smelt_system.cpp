// Smelting rules: which items melt down, and the powder each level yields.
#include <gtest/gtest.h>

#include "game/data/smelt_system.hpp"

using velmora::game::ItemData;
using velmora::game::SmeltSystem;

namespace {

// Builds the plainest item that can be smelted. The ring slot matters, because a pet is refused
// even when its category is equipment.
ItemData equipment(int64_t level) {
    ItemData item;
    item.category = ItemData::Category::EQUIPMENT;
    item.equip_slot = ItemData::EquipSlot::RING;
    item.level_required = level;
    return item;
}

// Powder changes every 20 levels up to 60, and the amount restarts at 1 in each tier: level 39
// gives 39 - 19 = 20. The last tier has no upper end, so level 100 gives 100 - 59 = 41. Level 0
// still yields one powder.
TEST(SmeltTest, YieldByLevel) {
    // clang-format off
    struct Case { int64_t level; const char* powder; int64_t amount; };
    // clang-format on
    for (Case c : {Case{0, "poudre_mineure", 1}, Case{1, "poudre_mineure", 1}, Case{19, "poudre_mineure", 19},
                   Case{20, "poudre_majeure", 1}, Case{39, "poudre_majeure", 20}, Case{40, "poudre_superieure", 1},
                   Case{60, "poudre_supreme", 1}, Case{100, "poudre_supreme", 41}}) {
        auto y = SmeltSystem::yield_for(equipment(c.level));
        EXPECT_EQ(y.powder, std::string("Items/poudres/") + c.powder) << c.level;
        EXPECT_EQ(y.amount, c.amount) << c.level;
    }
}

TEST(SmeltTest, TotalsPerPowderInOrderOfFirstOccurrence) {
    ItemData a = equipment(25), b = equipment(30), c = equipment(61);
    auto totals = SmeltSystem::total_yield({&a, &b, &c});
    ASSERT_EQ(totals.size(), 2u);
    // Levels 25 and 30 share a tier and give 6 + 11 = 17; level 61 gives 2. The extra parentheses
    // keep the macro from splitting its arguments at the commas inside the pair.
    EXPECT_EQ(totals[0], (std::pair<std::string, int64_t>{"Items/poudres/poudre_majeure", 17}));
    EXPECT_EQ(totals[1], (std::pair<std::string, int64_t>{"Items/poudres/poudre_supreme", 2}));
}

TEST(SmeltTest, WhatMayBeSmelted) {
    ItemData ring = equipment(5);
    EXPECT_TRUE(SmeltSystem::can_smelt(&ring));
    // Each copy differs from the accepted ring in one property. The potion even keeps its ring
    // slot, so its category alone must be enough to refuse it.
    ItemData locked = ring, pet = ring, cosmetic = ring, potion = ring;
    locked.locked = true;
    pet.equip_slot = ItemData::EquipSlot::PET;
    cosmetic.is_cosmetic = true;
    potion.category = ItemData::Category::POTION;
    // The list type is spelled out because nullptr and the item pointers have different types,
    // from which no common element type can be deduced.
    for (const ItemData* refused : std::initializer_list<const ItemData*>{&locked, &pet, &cosmetic, &potion, nullptr})
        EXPECT_FALSE(SmeltSystem::can_smelt(refused));
}

}  // namespace
