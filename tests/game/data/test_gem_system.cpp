// Gem rules: values by rank, template paths, dropped ranks, powder tiers and the jeweler's
// costs, which items take a gem, and which templates count as gems at all.
#include <gtest/gtest.h>

#include <cmath>

#include "game/data/gem_system.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Variant;
using velmora::game::GemSystem;
using velmora::game::ItemData;
using velmora::test::FixtureDataRoot;

namespace {

// Each rank is worth 15 percent more than the one before. A diamant starts at 20, so rank 10 gives
// 20 * 1.15^9 = 70.36. The tolerance of 0.005 matches expected values written with two decimals.
TEST(GemValueTest, ValuesByRank) {
    // clang-format off
    struct Case { const char* type; int64_t rank; double value; };
    // clang-format on
    for (Case c : {Case{"diamant", 1, 20.0}, Case{"diamant", 10, 70.36}, Case{"diamant", 19, 247.51},
                   Case{"amethyste", 10, 17.59}, Case{"emeraude", 19, 61.88}, Case{"rubis", 10, 7.04},
                   Case{"topaze", 19, 24.75}})
        EXPECT_NEAR(GemSystem::value(c.type, c.rank), c.value, 0.005) << c.type << " " << c.rank;
    // A type outside the five known ones has no value and no stat, and reports so with 0 and an
    // empty string rather than an error.
    EXPECT_EQ(GemSystem::value("saphir", 3), 0.0);
    EXPECT_EQ(GemSystem::stat_of("rubis"), "damage_bonus_percent");
    EXPECT_EQ(GemSystem::stat_of("saphir"), "");
}

// The rank is padded to two digits and must lie between 1 and 19. An unknown type gives an empty
// path, so text such as "../../x" never ends up inside one.
TEST(GemValueTest, PathsExistOnlyForRealRanks) {
    EXPECT_EQ(GemSystem::gem_path("rubis", 7), "Items/Gems/gemme_rubis_07");
    EXPECT_EQ(GemSystem::gem_path("topaze", 19), "Items/Gems/gemme_topaze_19");
    EXPECT_EQ(GemSystem::gem_path("rubis", 20), "");
    EXPECT_EQ(GemSystem::gem_path("rubis", 0), "");
    EXPECT_EQ(GemSystem::gem_path("../../x", 3), "");
}

// Five monster levels share a rank: levels 1 to 5 give 1, level 6 gives 2, level 90 gives 18. The
// result is held between 1 and 19, so level -4 still drops rank 1 and level 200 stays at 19.
TEST(GemValueTest, DroppedRankByMonsterLevel) {
    struct Case {
        int64_t level;
        int64_t rank;
    };
    for (Case c : {Case{-4, 1}, Case{0, 1}, Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{90, 18}, Case{91, 19},
                   Case{200, 19}})
        EXPECT_EQ(GemSystem::drop_rank_for_level(c.level), c.rank) << c.level;
}

// The powder changes at ranks 5, 10 and 15, and its amount restarts at 25 there, growing by 25 a
// rank. The sivres don't restart: they follow 25 * (rank + 1)^2, so rank 4 costs 625 and rank 5
// costs 900.
TEST(GemCostTest, FusionCostsByTier) {
    // clang-format off
    struct Case { int64_t rank; const char* powder; int64_t amount; int64_t sivres; };
    // clang-format on
    const Case cases[] = {
        {1, "poudre_mineure", 25, 100},   {4, "poudre_mineure", 100, 625},     {5, "poudre_majeure", 25, 900},
        {9, "poudre_majeure", 125, 2500}, {10, "poudre_superieure", 25, 3025}, {14, "poudre_superieure", 125, 5625},
        {15, "poudre_supreme", 25, 6400}, {18, "poudre_supreme", 100, 9025},
    };
    for (const Case& c : cases) {
        auto cost = GemSystem::upgrade_cost(c.rank);
        ASSERT_TRUE(cost) << c.rank;
        EXPECT_EQ(cost->powder, std::string("Items/poudres/") + c.powder) << c.rank;
        EXPECT_EQ(cost->powder_amount, c.amount) << c.rank;
        EXPECT_EQ(cost->sivres, c.sivres) << c.rank;
    }
    EXPECT_FALSE(GemSystem::upgrade_cost(19)) << "rank 19 is the last: no fusion, no rank-20 path";
    EXPECT_FALSE(GemSystem::upgrade_cost(0));
    // Rank 12 falls in tier 12 / 5 = 2, the third powder. Unlike a fusion, socketing takes no
    // sivres.
    auto socket = GemSystem::socket_cost(12);
    EXPECT_EQ(socket.powder, "Items/poudres/poudre_superieure");
    EXPECT_EQ(socket.powder_amount, 2);
    EXPECT_EQ(socket.sivres, 0);
    // Rank 0 has no fusion cost, yet here it still answers with the lowest powder.
    EXPECT_EQ(GemSystem::unsocket_cost(0).powder, "Items/poudres/poudre_mineure");
    EXPECT_EQ(GemSystem::powder_tier(16), 3);
}

TEST(GemSocketTest, WhichItemsTakeAGem) {
    auto item = [](ItemData::Category category, ItemData::EquipSlot slot, bool cosmetic) {
        ItemData i;
        i.category = category;
        i.equip_slot = slot;
        i.is_cosmetic = cosmetic;
        return i;
    };
    using C = ItemData::Category;
    using S = ItemData::EquipSlot;
    EXPECT_TRUE(GemSystem::can_socket(std::make_unique<ItemData>(item(C::EQUIPMENT, S::RING, false)).get()));
    // Each item is refused for its own reason: cosmetic, ovaline slot, pet slot, not equipment.
    // The null pointer in the list must be refused as well, without being read.
    ItemData hat = item(C::EQUIPMENT, S::HAT, true), ovaline = item(C::EQUIPMENT, S::OVALINE, false),
             pet = item(C::EQUIPMENT, S::PET, false), potion = item(C::POTION, S::NONE, false);
    for (const ItemData* refused : std::initializer_list<const ItemData*>{&hat, &ovaline, &pet, &potion, nullptr})
        EXPECT_FALSE(GemSystem::can_socket(refused));
}

TEST(GemBonusTest, OnlyRealGemTemplatesGiveABonus) {
    FixtureDataRoot root;
    // Path, type and rank are given separately, so that a fixture can contradict itself: a type
    // that doesn't exist, a rank past 19, or proper gem fields in the wrong folder.
    auto gem = [&](const char* path, const char* type, int rank) {
        root.write_item(path, {{"item_name", "Gemme"}, {"category", 2}, {"gem_type", type}, {"gem_rank", rank}});
    };
    gem("Items/Gems/gemme_rubis_07", "rubis", 7);
    gem("Items/Gems/gemme_saphir_03", "saphir", 3);
    gem("Items/Gems/gemme_rubis_20", "rubis", 20);
    gem("Items/ailleurs/gemme_rubis_07", "rubis", 7);
    root.write_item("Items/Gems/caillou", {{"item_name", "Caillou"}, {"category", 2}});
    auto bonus = GemSystem::bonus_of_path("Items/Gems/gemme_rubis_07", root.cache);
    EXPECT_EQ(bonus.stat, "damage_bonus_percent");
    // Rubis starts at 2.0 for rank 1, so rank 7 has grown six times: about 4.63.
    EXPECT_NEAR(bonus.value, 2.0 * std::pow(1.15, 6), 1e-9);
    // Most of these files do exist, so it is the rules that turn them away. The last path begins
    // with the gem folder but climbs out of it to a real file, which must not count.
    for (const char* path :
         {"", "Items/Gems/absente", "Items/Gems/caillou", "Items/Gems/gemme_saphir_03", "Items/Gems/gemme_rubis_20",
          "Items/ailleurs/gemme_rubis_07", "Items/Gems/../ailleurs/gemme_rubis_07"})
        EXPECT_TRUE(GemSystem::bonus_of_path(path, root.cache).empty()) << path;
}

}  // namespace
