/*
 * Checks how a loot entry reads its fields and turns its chance into drops. The fixture writes one
 * item file before each test and builds entries from variants through that data root's cache,
 * keeping the warnings of the latest build. A helper then rolls an entry many times with a seeded
 * generator, so that chances can be compared with exact or near counts. The last test goes through
 * the cache instead, where the loader has to be registered before the load.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "game/data/loot_entry.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Random;
using velmora::engine::Variant;
using velmora::game::ItemData;
using velmora::game::LootEntry;
using velmora::test::FixtureDataRoot;

namespace {

// One generator serves all the tries: seeding it again for each try would repeat the same roll. A
// fixed seed makes the count the same in every run.
int drops_in(const LootEntry& entry, double multiplier, int tries, uint64_t seed) {
    Random rng(seed);
    int drops = 0;
    for (int n = 0; n < tries; ++n) drops += entry.rolls_drop(rng, multiplier) ? 1 : 0;
    return drops;
}

class LootEntryTest : public ::testing::Test {
protected:
    void SetUp() override { data.write_item("Items/anneau", Variant{{"category", 0}, {"equip_slot", 2}}); }
    std::shared_ptr<LootEntry> entry(const Variant& fields) {
        std::vector<std::string> warnings;
        auto made = LootEntry::from_variant(fields, "", data.cache, warnings);
        // Replaced at each call, so the warnings belong to the latest entry alone.
        last_warnings = warnings;
        return made;
    }
    FixtureDataRoot data;
    std::vector<std::string> last_warnings;
};

}  // namespace

TEST_F(LootEntryTest, ChancesAsWrittenOrScaledByDifficulty) {
    auto never = entry(Variant{{"item", "Items/anneau"}, {"drop_chance", 0.0}});
    auto always = entry(Variant{{"item", "Items/anneau"}, {"drop_chance", 100.0}, {"ignore_difficulty", true}});
    auto half = entry(Variant{{"item", "Items/anneau"}, {"drop_chance", 50.0}});
    auto fixed_half = entry(Variant{{"item", "Items/anneau"}, {"drop_chance", 50.0}, {"ignore_difficulty", true}});
    ASSERT_TRUE(never && always && half && fixed_half);

    EXPECT_EQ(drops_in(*never, 1.0, 5000, 1), 0);
    EXPECT_EQ(drops_in(*never, 3.0, 5000, 1), 0);
    // The flag shields the chance from the 0.5 multiplier, which would otherwise leave 50 %.
    EXPECT_EQ(drops_in(*always, 0.5, 5000, 2), 5000);
    EXPECT_DOUBLE_EQ(half->effective_chance(1.2), 60.0);
    EXPECT_DOUBLE_EQ(fixed_half->effective_chance(1.2), 50.0);
    // 20000 seeded kills: within a few standard deviations (about 0.35 %) of 60 % and 50 %.
    EXPECT_NEAR(drops_in(*half, 1.2, 20000, 3) / 20000.0, 0.60, 0.015);
    EXPECT_NEAR(drops_in(*fixed_half, 1.2, 20000, 4) / 20000.0, 0.50, 0.015);
}

TEST_F(LootEntryTest, DefaultsAndEntriesWithoutAnItem) {
    auto plain = entry(Variant{{"item", "Items/anneau"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->drop_chance, 10.0);
    EXPECT_FALSE(plain->ignore_difficulty);
    ASSERT_TRUE(plain->item);
    EXPECT_EQ(plain->item->resource_path, "Items/anneau");

    auto empty = entry(Variant{{"drop_chance", 100.0}, {"ignore_difficulty", true}});
    ASSERT_TRUE(empty);
    // An entry without an item is still built, so callers must test the item; even at 100 % it
    // drops nothing.
    EXPECT_FALSE(empty->item);
    EXPECT_EQ(drops_in(*empty, 1.0, 100, 5), 0);

    // Paths are checked like every item path: nothing outside the item folder.
    auto escaping = entry(Variant{{"item", "Items/../Resources/x"}, {"drop_chance", 100.0}});
    EXPECT_FALSE(escaping->item);
    EXPECT_FALSE(last_warnings.empty());
    // A value that is not a set of fields gives no entry at all, unlike a refused item path.
    EXPECT_FALSE(entry(Variant::array()));
}

TEST_F(LootEntryTest, EntryFilesLoadByTheirPackagedPath) {
    data.write("Resources/Loot/anneau_rare", Variant{{"resource_type", "LootEntry"},
                                                     {"item", "Items/anneau"},
                                                     {"drop_chance", 2.5},
                                                     {"ignore_difficulty", true}});
    LootEntry::register_loader(data.cache);
    auto e = data.cache.load<LootEntry>("Resources/Loot/anneau_rare");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->drop_chance, 2.5);
    EXPECT_TRUE(e->ignore_difficulty);
    ASSERT_TRUE(e->item);
}
