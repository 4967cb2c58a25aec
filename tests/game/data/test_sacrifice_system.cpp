// Sacrifice rules: which copies may be sacrificed, how each sacrifice closes the gap to the
// ceiling of every line, pets' overmax progress, the preview that changes nothing, and the
// overmax figures of tooltips.
#include <gtest/gtest.h>

#include "game/data/sacrifice_system.hpp"

using velmora::game::bonus_stat_index;
using velmora::game::ItemData;
using velmora::game::SacrificeSystem;

namespace {

// Turns a stat name into the position shared by stat_min, stat_max, stats and initial_rolls. The
// result is cast to an unsigned index with no check here, so pass only names the game knows.
size_t at(std::string_view stat) { return static_cast<size_t>(bonus_stat_index(stat)); }

// Builds a weapon with a single rolled line. The value goes into both stats and initial_rolls
// because the ceiling follows the first roll: a roll of 10 gives a cap of 10 * 1.3 = 13, even
// after stats has risen.
ItemData sword(double value, double low = 5.0, double high = 15.0) {
    ItemData item;
    item.category = ItemData::Category::EQUIPMENT;
    item.equip_slot = ItemData::EquipSlot::WEAPON;
    item.template_path = "Items/epee_apprenti";
    item.stat_min[at("damage_bonus")] = low;
    item.stat_max[at("damage_bonus")] = high;
    item.stats[at("damage_bonus")] = value;
    item.initial_rolls[at("damage_bonus")] = value;
    return item;
}

// With a goal of 100 kills, the argument reads directly as a percentage of the goal. Only the
// range of the vitality line is filled in; its current value is left to the code under test.
ItemData pet(int64_t kills) {
    ItemData item;
    item.category = ItemData::Category::EQUIPMENT;
    item.equip_slot = ItemData::EquipSlot::PET;
    item.template_path = "Items/familier_loup";
    item.pet_kills_to_max = 100;
    item.pet_kills = kills;
    item.stat_min[at("vitality_bonus")] = 10.0;
    item.stat_max[at("vitality_bonus")] = 50.0;
    return item;
}

TEST(SacrificeTest, WhichCopiesMayBeSacrificed) {
    ItemData target = sword(10.0);
    target.uid = 1;
    ItemData copy = sword(8.0);
    copy.uid = 2;
    EXPECT_TRUE(SacrificeSystem::can_sacrifice(&target, &copy));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &target));
    // Each variant starts from the accepted pair and changes one property, so a refusal can only
    // come from that property. The copies are taken after the uids are set, so they carry them.
    ItemData same_uid = copy, gemmed = copy, locked = copy, other = copy, cosmetic_target = target;
    same_uid.uid = 1;
    gemmed.socketed_gem_path = "Items/Gems/gemme_rubis_01";
    locked.locked = true;
    other.template_path = "Items/autre";
    cosmetic_target.is_cosmetic = true;
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &same_uid));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &gemmed));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &locked));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &other));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&cosmetic_target, &copy));
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, nullptr));
    // The template still matches the target, so the slot alone causes the refusal.
    ItemData pet_copy = copy;
    pet_copy.equip_slot = ItemData::EquipSlot::PET;
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&target, &pet_copy)) << "a pet into a non-pet";
    // Both pets keep the default uid and the maxed one still accepts the fodder, so two items
    // without an assigned uid do not count as the same item.
    ItemData young = pet(40), maxed = pet(100), fodder = pet(100);
    EXPECT_FALSE(SacrificeSystem::can_sacrifice(&young, &fodder)) << "a pet target must be maxed";
    EXPECT_TRUE(SacrificeSystem::can_sacrifice(&maxed, &fodder));
}

TEST(SacrificeTest, EachSacrificeClosesPartOfTheGap) {
    ItemData target = sword(10.0);
    ItemData best = sword(15.0);  // line at its maximum: full quality
    ItemData worst = sword(5.0);  // line at its minimum: adds nothing
    // Taken before target is raised, so both sacrifices start from 10.
    ItemData copy = target;
    SacrificeSystem::apply_sacrifice(copy, {&worst});
    EXPECT_DOUBLE_EQ(copy.stats[at("damage_bonus")], 10.0);
    SacrificeSystem::apply_sacrifice(target, {&best});
    // The gap to the cap is 13 - 10 = 3, and a full quality copy closes 15 % of it: 10 + 0.45.
    EXPECT_DOUBLE_EQ(target.stats[at("damage_bonus")], 10.45);
    // Five sacrifices in total leave 3 * 0.85^5, about 1.33, of the gap, so the line stands near
    // 11.67. The cap is approached but not reached.
    SacrificeSystem::apply_sacrifice(target, {&best, &best, &best, &best});
    EXPECT_LT(target.stats[at("damage_bonus")], 13.0);
    ItemData capped = sword(10.0);
    capped.stats[at("damage_bonus")] = 13.0;
    SacrificeSystem::apply_sacrifice(capped, {&best});
    EXPECT_DOUBLE_EQ(capped.stats[at("damage_bonus")], 13.0);
    // For a negative line, 1.3 times the first roll is -5.2, which lies below the current -4.
    // There is no gap to close upwards, and the line must not be dragged down to its cap.
    ItemData negative = sword(-4.0, -6.0, -2.0);
    SacrificeSystem::apply_sacrifice(negative, {&best});
    EXPECT_DOUBLE_EQ(negative.stats[at("damage_bonus")], -4.0);
}

TEST(SacrificeTest, PetsGainOvermax) {
    ItemData target = pet(100);
    ItemData fodder = pet(100);
    SacrificeSystem::apply_sacrifice(target, {&fodder, &fodder, &fodder});
    // Each full quality pet closes 15 % of what is left up to 1, so three of them give 1 - 0.85^3
    // = 0.385875. That share of the extra 30 % is then added to the line's maximum of 50.
    EXPECT_NEAR(target.pet_overmax, 0.385875, 1e-12);
    EXPECT_NEAR(target.stats[at("vitality_bonus")], 50.0 + 50.0 * 0.3 * 0.385875, 1e-9);
    EXPECT_EQ(SacrificeSystem::pet_quality(pet(30)), 0.3);
    ItemData no_goal = pet(0);
    // Without a kill goal there is nothing to divide by, and the pet counts as full quality.
    no_goal.pet_kills_to_max = 0;
    EXPECT_EQ(SacrificeSystem::pet_quality(no_goal), 1.0);
}

TEST(SacrificeTest, PreviewChangesNothing) {
    ItemData target = sword(10.0);
    // With no first roll the cap has to come from the current value, again 10 * 1.3 = 13. The
    // preview must work that out without storing it in the item.
    target.initial_rolls[at("damage_bonus")].reset();  // no first roll recorded yet
    ItemData before = target;
    ItemData best = sword(15.0);
    auto preview = SacrificeSystem::preview_sacrifice(target, {&best});
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].first, "damage_bonus");
    EXPECT_DOUBLE_EQ(preview[0].second.before, 10.0);
    EXPECT_DOUBLE_EQ(preview[0].second.after, 10.45);
    EXPECT_DOUBLE_EQ(preview[0].second.cap, 13.0);
    EXPECT_EQ(target.stats, before.stats);
    EXPECT_FALSE(target.initial_rolls[at("damage_bonus")]) << "the preview records no first roll";
    ItemData maxed = pet(100);
    maxed.recompute_pet_bonuses();
    ItemData fodder = pet(100);
    auto pet_preview = SacrificeSystem::preview_sacrifice(maxed, {&fodder});
    ASSERT_EQ(pet_preview.size(), 1u);
    // One full quality pet brings overmax from 0 to 0.15, so the line goes from 50 to 52.25, while
    // the cap is the full 50 * 1.3.
    EXPECT_DOUBLE_EQ(pet_preview[0].second.after, 50.0 * (1.0 + 0.3 * 0.15));
    EXPECT_DOUBLE_EQ(pet_preview[0].second.cap, 65.0);
    EXPECT_EQ(maxed.pet_overmax, 0.0);
}

TEST(SacrificeTest, OvermaxFigures) {
    // The line's maximum is 15. An excess of 0.004 is still treated as rounding noise, while 0.006
    // counts as overmax.
    ItemData item = sword(15.004);
    EXPECT_FALSE(SacrificeSystem::is_overmax(&item));
    item.stats[at("damage_bonus")] = 15.006;
    EXPECT_TRUE(SacrificeSystem::is_overmax(&item));
    // The cap still follows the first roll of 15.004, not the 15.006 now in stats.
    EXPECT_NEAR(SacrificeSystem::overmax_cap(&item, "damage_bonus"), 15.004 * 1.3, 1e-9);
    EXPECT_EQ(SacrificeSystem::overmax_cap(&item, "armor_bonus"), -1.0);
    EXPECT_EQ(SacrificeSystem::overmax_cap(nullptr, "damage_bonus"), -1.0);
    // A pet's cap comes from the maximum of its range, so it is 65 even with no kills. A stat the
    // pet does not have gives -1.
    ItemData p = pet(0);
    EXPECT_DOUBLE_EQ(SacrificeSystem::overmax_cap(&p, "vitality_bonus"), 65.0);
    EXPECT_EQ(SacrificeSystem::overmax_cap(&p, "armor_bonus"), -1.0);
}

}  // namespace
