/*
 * Checks how an ItemSet is loaded, how its bonuses are looked up by piece count, and how its
 * pieces are found. A set lists item paths and one array per bonus, while each item names its set
 * in turn, so loading runs in both directions through a shared cache. The fixture writes a small
 * set with three pieces; the last test reads the packaged data instead.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_set.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Variant;
using velmora::game::ItemData;
using velmora::game::ItemSet;
using velmora::test::FixtureDataRoot;

namespace {

// A three-piece set: vitality [0, 10, 25], armour only from the first piece.
class ItemSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.write("Resources/ItemSets/Essai", Variant{{"resource_type", "ItemSet"},
                                                       {"set_name", "Panoplie d'essai"},
                                                       {"item_paths", {"Items/a", "Items/b", "Items/c"}},
                                                       {"bonus_vitality_bonus", {0.0, 10.0, 25.0}},
                                                       {"bonus_armor_bonus", {3.0}}});
        // Each piece points back at the set, which lets a test reach the same set from either
        // side.
        for (const char* path : {"Items/a", "Items/b", "Items/c"})
            data.write_item(path,
                            Variant{{"category", 0}, {"equip_slot", 2}, {"item_set", "Resources/ItemSets/Essai"}});
    }
    FixtureDataRoot data;
};

}  // namespace

// Entry n - 1 of an array is the full bonus for n pieces, not a step added to the earlier ones:
// three pieces give 25 vitality, not 0 + 10 + 25 = 35.
TEST_F(ItemSetTest, BonusIsTheWholeEntryAtExactlyThatCount) {
    auto set = ItemSet::load("Resources/ItemSets/Essai", data.cache);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->set_name, "Panoplie d'essai");
    struct Case {
        int64_t count;
        double vitality;
        double armor;
    };
    // Counts below 1 or past the end of the array give 0. Armor has a single entry, so its bonus
    // of 3 is lost again at two pieces.
    for (const Case& c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{1, 0, 3}, Case{2, 10, 0}, Case{3, 25, 0}, Case{4, 0, 0},
                          Case{1000000, 0, 0}}) {
        EXPECT_EQ(set->bonus_at("vitality_bonus", c.count), c.vitality) << c.count;
        EXPECT_EQ(set->bonus_at("armor_bonus", c.count), c.armor) << c.count;
        EXPECT_EQ(set->bonus_at("mana_bonus", c.count), 0.0) << c.count;
        // A name that is no bonus stat also gives 0, just like a known stat without an array.
        EXPECT_EQ(set->bonus_at("damage_dealt_percent", c.count), 0.0) << c.count;
    }
}

TEST_F(ItemSetTest, EveryPieceAndInstanceSharesTheOneSet) {
    auto set = ItemSet::load("Resources/ItemSets/Essai", data.cache);
    auto a = ItemData::load_template("Items/a", data.cache);
    auto b = ItemData::load_template("Items/b", data.cache);
    ASSERT_TRUE(a && b && set);
    // Pointers are compared, not contents: the cache must hand out a single set object, and an
    // instance keeps its template's pointer.
    EXPECT_EQ(a->item_set.get(), set.get());
    EXPECT_EQ(b->item_set.get(), set.get());
    EXPECT_EQ(a->create_instance().item_set.get(), set.get());
}

TEST_F(ItemSetTest, RemovedPiecesAreLeftOutInOrder) {
    // The piece is removed before anything loads it, so the cache cannot still hold a copy.
    data.remove("Items/b");
    auto set = ItemSet::load("Resources/ItemSets/Essai", data.cache);
    auto items = set->get_items(data.cache);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->resource_path, "Items/a");
    EXPECT_EQ(items[1]->resource_path, "Items/c");
}

TEST_F(ItemSetTest, BadDesignerFieldsAreReportedAndSkipped) {
    // Every field but the type has a fault: a number as name, two bad paths, text inside a bonus
    // array, a bare number in place of an array, and an unknown stat.
    data.write("Resources/ItemSets/Abimee", Variant{{"resource_type", "ItemSet"},
                                                    {"set_name", 5},
                                                    {"item_paths", {"Items/a", 3, "../x", "Items/c"}},
                                                    {"bonus_vitality_bonus", {1.0, "x", 3.0}},
                                                    {"bonus_mana_bonus", 4.0},
                                                    {"bonus_force", {1.0}}});
    velmora::engine::LogCapture log;
    auto set = ItemSet::load("Resources/ItemSets/Abimee", data.cache);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->item_paths, (std::vector<std::string>{"Items/a", "Items/c"}));
    // A bad entry keeps its place: the position is the piece count.
    EXPECT_EQ(set->bonus_at("vitality_bonus", 2), 0.0);
    // If the bad middle entry were dropped, 3.0 would move down to two pieces and this lookup
    // would give 0.
    EXPECT_EQ(set->bonus_at("vitality_bonus", 3), 3.0);
    EXPECT_EQ(set->bonus_at("mana_bonus", 1), 0.0);
    for (const char* key : {"set_name", "item_paths", "bonus_vitality_bonus", "bonus_mana_bonus", "bonus_force"})
        EXPECT_TRUE(log.contains(key)) << key << "\n" << log.text();
}

TEST(PackagedItemSets, ApprenticeSetHoldsTheTutorialPieces) {
    velmora::engine::ResourceCache cache;
    auto set = ItemSet::load("Resources/ItemSets/PanoplieApprenti", cache);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->set_name.empty());
    auto items = set->get_items(cache);
    // get_items leaves out pieces it cannot load, so equal sizes mean that each listed path leads
    // to an item.
    EXPECT_EQ(items.size(), set->item_paths.size());
    EXPECT_GE(items.size(), 2u);
    bool has_sword = false;
    for (const auto& item : items) {
        EXPECT_EQ(item->category, ItemData::Category::EQUIPMENT) << item->resource_path;
        has_sword = has_sword || item->resource_path == "Items/epee_apprenti";
    }
    EXPECT_TRUE(has_sword);
    EXPECT_GT(set->bonus_at("vitality_bonus", 2), 0.0);
}
