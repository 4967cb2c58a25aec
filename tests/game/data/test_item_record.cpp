/*
 * Checks how ItemRecord turns an item into a saved record and back, for current, older and hostile
 * records. An item goes out through write as a JSON object and comes back through read, which
 * finds the template named in template_path and upgrades older stats according to stats_v. Version
 * 4 is the current form; older ones are folded, scaled or re-rolled on the way in. The fixture
 * writes its own templates in SetUp and uses one cache for both template loads and record reads.
 * The two tests outside the fixture fold a bare object and check the packaged table of legacy
 * ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_record.hpp"
#include "game/data/json_value.hpp"
#include "game/data/legacy_stat_ranges.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Variant;
using velmora::game::bonus_stat_index;
using velmora::game::ItemData;
using velmora::game::ItemRecord;
using velmora::game::JsonValue;
using velmora::game::LegacyStatRanges;
using velmora::test::FixtureDataRoot;

namespace {

// The index is used as it comes, so the name must be a known bonus stat; bonus_stat_index is
// expected to give 0 or more for those.
double stat(const ItemData& item, const char* name) { return item.stats[bonus_stat_index(name)]; }
// An empty optional means that no roll was recorded. Tests that compare with EXPECT_NEAR use
// value_or(-1), so a missing roll fails against the positive figure they expect instead of being
// dereferenced.
std::optional<double> roll(const ItemData& item, const char* name) {
    return item.initial_rolls[bonus_stat_index(name)];
}

// Fixture templates: a ring, a pet, a cosmetic hat, a potion, a gem, and a template at the
// path of a packaged legacy row (its current ranges differ from the packaged sword's).
class ItemRecordTest : public ::testing::Test {
protected:
    // Where minimum equals maximum, as with the ring's armor of 30..30 and the pet's dot
    // resistance of 10..10, the expected value depends neither on a roll nor on kills.
    void SetUp() override {
        data.write_item("Items/anneau", Variant{{"category", 0},
                                                {"equip_slot", 2},
                                                {"vitality_bonus_min", 10.0},
                                                {"vitality_bonus_max", 20.0},
                                                {"armor_bonus_min", 30.0},
                                                {"armor_bonus_max", 30.0},
                                                {"dot_resistance_percent_min", 5.0},
                                                {"dot_resistance_percent_max", 15.0}});
        // With pet_kills_to_max at 100, the pet's stats follow its kills: 50 kills put vitality
        // halfway through 10..20, at 15.
        data.write_item("Items/familier", Variant{{"category", 0},
                                                  {"equip_slot", 10},
                                                  {"pet_kills_to_max", 100},
                                                  {"vitality_bonus_min", 10.0},
                                                  {"vitality_bonus_max", 20.0},
                                                  {"dot_resistance_percent_min", 10.0},
                                                  {"dot_resistance_percent_max", 10.0}});
        data.write_item("Items/cosmetiques/chapeau",
                        Variant{{"category", 0}, {"equip_slot", 5}, {"is_cosmetic", true}});
        data.write_item("Items/Potions/potion", Variant{{"category", 1}, {"stackable", true}});
        data.write_item("Items/Gems/gemme_rubis_03", Variant{{"category", 2}, {"gem_type", "rubis"}, {"gem_rank", 3}});
        // The packaged row of this path gives damage_bonus 1..3, final_damage_percent
        // 0.06..0.18 and crit_chance_bonus 1..2.
        data.write_item("Items/epee_apprenti", Variant{{"category", 0},
                                                       {"equip_slot", 4},
                                                       {"damage_bonus_min", 20.0},
                                                       {"damage_bonus_max", 40.0},
                                                       {"armor_bonus_min", 5.0},
                                                       {"armor_bonus_max", 15.0},
                                                       {"dot_resistance_percent_min", 0.0},
                                                       {"dot_resistance_percent_max", 10.0}});
    }

    std::optional<ItemData> read(const Variant& record) { return ItemRecord::read(record, data.cache); }
    // The load result is dereferenced at once, so the path must name a template the fixture holds.
    // The copy carries no rolled stats; a test sets those it needs.
    ItemData instance(const char* path) { return ItemData::load_template(path, data.cache)->copy_as_instance(); }

    // GoogleTest builds a new fixture object for each test, so what one test writes or removes
    // here is not carried into the next.
    FixtureDataRoot data;
};

}  // namespace

// ---- writing ----------------------------------------------------------------------------

TEST_F(ItemRecordTest, WritesExactlyTheKeysThatHoldSomething) {
    ItemData ring = instance("Items/anneau");
    // A roll of 0 is recorded for every stat, yet the expected record lists only two rolls: write
    // leaves out a roll of 0 just as it leaves out a stat of 0.
    for (auto& r : ring.initial_rolls) r = 0.0;
    ring.set_stat("vitality_bonus", 12.5);
    ring.set_stat("armor_bonus", 30.0);
    ring.initial_rolls[bonus_stat_index("vitality_bonus")] = 12.5;
    ring.initial_rolls[bonus_stat_index("armor_bonus")] = 30.0;
    ring.uid = 57;
    const Variant expected = Variant::parse(R"({"template_path": "Items/anneau", "quantity": 1, "stats_v": 4,
        "vitality_bonus": 12.5, "armor_bonus": 30.0,
        "initial_rolls": {"vitality_bonus": 12.5, "armor_bonus": 30.0}, "uid": 57})");
    // Comparing text rather than values also pins the order of the keys and the form of the
    // numbers: 30.0 must not come out as 30.
    EXPECT_EQ(ItemRecord::write(ring).dump(), expected.dump());

    // A potion with nothing optional set gets three keys. There is no uid of 0, no lock set to
    // false and no empty initial_rolls map.
    Variant potion = ItemRecord::write(ItemData::load_template("Items/Potions/potion", data.cache)->create_instance());
    EXPECT_EQ(potion.dump(), R"({"template_path":"Items/Potions/potion","quantity":1,"stats_v":4})");

    // A template written as an item names itself.
    EXPECT_EQ(ItemRecord::write(*ItemData::load_template("Items/anneau", data.cache))["template_path"], "Items/anneau");
}

// Zero stats and a zero uid are left out of a record, but a pet's two progress keys are written
// even at 0. The ring is not a pet and gets no pet_kills key.
TEST_F(ItemRecordTest, PetsWriteTheirKillsEvenAtZero) {
    Variant r = ItemRecord::write(instance("Items/familier"));
    EXPECT_EQ(r["pet_kills"], 0);
    EXPECT_EQ(r["pet_overmax"], 0.0);
    EXPECT_FALSE(ItemRecord::write(instance("Items/anneau")).contains("pet_kills"));
}

// ---- round trip at the current version --------------------------------------------------

TEST_F(ItemRecordTest, CurrentRecordsRoundTripToEqualRecords) {
    // A fixed seed gives the ring the same rolled stats on each run, so a failure here can be
    // repeated.
    velmora::engine::Random rng(3);
    ItemData ring = ItemData::load_template("Items/anneau", data.cache)->create_instance(rng);
    ring.set_stat("melee_resistance_percent", -4.5);  // a malus is written too
    ring.set_socketed_gem("Items/Gems/gemme_rubis_03", data.cache);
    ring.mystic_stat = "vitality_bonus";
    ring.locked = true;
    ring.uid = 9;
    ring.quantity = 1;

    ItemData pet = instance("Items/familier");
    pet.pet_kills = 40;
    pet.pet_overmax = 0.25;
    pet.recompute_pet_bonuses();

    // The comparison is between records, so a field that write dropped would be missing from both
    // sides and go unnoticed. The checks after the loop cover this by looking at the item that was
    // read.
    for (const ItemData* item : {&ring, &pet}) {
        Variant first = ItemRecord::write(*item);
        // Through the file format too: numbers come back from text.
        auto parsed = velmora::engine::parse_json(velmora::engine::dump_json(first, 1, '\t'));
        // ASSERT leaves the test at once, which keeps the dereference below from running on an
        // empty result.
        ASSERT_TRUE(parsed);
        auto back = read(*parsed);
        ASSERT_TRUE(back);
        EXPECT_EQ(ItemRecord::write(*back), first) << first.dump();
    }
    auto back = read(ItemRecord::write(ring));
    EXPECT_TRUE(back->locked);
    EXPECT_EQ(back->uid, 9);
    EXPECT_EQ(back->mystic_stat, "vitality_bonus");
    // The gem is stored as a path, so a rank of 3 shows that read resolved it to the gem template
    // again.
    ASSERT_TRUE(back->socketed_gem());
    EXPECT_EQ(back->socketed_gem()->gem_rank, 3);
    EXPECT_EQ(stat(*back, "melee_resistance_percent"), -4.5);
}

// With only the path and the version given, quantity falls back to 1 and the rest to zero or
// empty. The template's ranges are not rolled to fill absent stats, which would give the ring 30
// armor.
TEST_F(ItemRecordTest, DefaultsOfAbsentKeys) {
    auto item = read(Variant{{"template_path", "Items/anneau"}, {"stats_v", 4}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->quantity, 1);
    EXPECT_EQ(item->uid, 0);
    EXPECT_EQ(item->socketed_gem_path, "");
    EXPECT_FALSE(item->locked);
    for (double v : item->stats) EXPECT_EQ(v, 0.0);
    for (const auto& r : item->initial_rolls) EXPECT_FALSE(r);
    // A uid of 0 stands for having none, so reading a record without a uid and writing it again
    // does not add the key.
    EXPECT_FALSE(ItemRecord::write(*item).contains("uid"));
}

// The flag is honoured for the ring but dropped for the cosmetic hat and the potion, so a stored
// lock alone does not decide the result.
TEST_F(ItemRecordTest, LockHoldsOnlyWhereItMay) {
    auto hat = read(Variant{{"template_path", "Items/cosmetiques/chapeau"}, {"stats_v", 4}, {"locked", true}});
    ASSERT_TRUE(hat);
    EXPECT_FALSE(hat->locked);
    auto potion = read(Variant{{"template_path", "Items/Potions/potion"}, {"stats_v", 4}, {"locked", true}});
    EXPECT_FALSE(potion->locked);
    auto ring = read(Variant{{"template_path", "Items/anneau"}, {"stats_v", 4}, {"locked", true}});
    EXPECT_TRUE(ring->locked);
    // Only the boolean true locks an item; the number 1 is not converted.
    auto odd = read(Variant{{"template_path", "Items/anneau"}, {"stats_v", 4}, {"locked", 1}});
    EXPECT_FALSE(odd->locked);
}

TEST_F(ItemRecordTest, RemovedTemplateReadsAsNothing) {
    // The record is made while the template still exists, because instance has to load it.
    Variant record = ItemRecord::write(instance("Items/anneau"));
    data.remove("Items/anneau");
    velmora::test::FixtureDataRoot other;  // a process that never loaded it
    other.write_item("Items/autre", Variant::object());
    velmora::engine::LogCapture log;
    EXPECT_FALSE(ItemRecord::read(record, other.cache));
    // A record whose template is gone is an ordinary case: read returns nothing and logs nothing.
    EXPECT_EQ(log.text(), "");
}

// ---- upgrades from older versions ---------------------------------------------------------

TEST_F(ItemRecordTest, Version3IsFolded) {
    auto a =
        read(Variant{{"template_path", "Items/anneau"},
                     {"stats_v", 3},
                     {"single_target_damage_bonus_percent", 30.0},
                     {"final_damage_percent", 1.0},
                     {"dot_resistance_percent", 10.0},
                     {"initial_rolls", {{"dot_resistance_percent", 8.0}, {"heal_single_target_bonus_percent", 30.0}}}});
    ASSERT_TRUE(a);
    // The single target bonus is added at 0.06 of its value to what is already there: 1.0 + 30 *
    // 0.06 = 2.8.
    EXPECT_NEAR(stat(*a, "final_damage_percent"), 2.8, 1e-12);
    // The roll is folded at the same rate, 30 * 0.06 = 1.8. The record had no final_heal_percent
    // roll, so folding creates one.
    EXPECT_NEAR(roll(*a, "final_heal_percent").value_or(-1), 1.8, 1e-12);
    // Dot resistance is left alone from version 3 on; scaling it here as for version 2 would turn
    // 10 into 6.
    EXPECT_EQ(stat(*a, "dot_resistance_percent"), 10.0);
    EXPECT_EQ(roll(*a, "dot_resistance_percent"), 8.0);
    Variant written = ItemRecord::write(*a);
    EXPECT_FALSE(written.contains("single_target_damage_bonus_percent"));
    EXPECT_EQ(written["stats_v"], 4);

    auto area = read(Variant{{"template_path", "Items/anneau"},
                             {"stats_v", 3},
                             {"aoe_damage_bonus_percent", 10.0},
                             {"heal_aoe_bonus_percent", 10.0},
                             {"mystic", "heal_aoe_bonus_percent"}});
    ASSERT_TRUE(area);
    // Damage and heal area bonuses go into the same stat at 0.072 each: (10 + 10) * 0.072 = 1.44.
    EXPECT_NEAR(stat(*area, "aoe_size_percent"), 1.44, 1e-12);
    // The mystic stat is stored by name, so it has to be renamed along with the stat or it would
    // point at one that is gone.
    EXPECT_EQ(area->mystic_stat, "aoe_size_percent");
}

// Version 2 needs both steps: the folding of version 3 and a scaling of dot resistance by 0.6.
// That takes the stat from 10 to 6 and its roll from 8 to 4.8, so the two keep their proportion.
TEST_F(ItemRecordTest, Version2IsFoldedAndDotResistanceScaled) {
    auto a = read(Variant{{"template_path", "Items/anneau"},
                          {"stats_v", 2},
                          {"dot_resistance_percent", 10.0},
                          {"heal_single_target_bonus_percent", 30.0},
                          {"initial_rolls", {{"dot_resistance_percent", 8.0}}}});
    ASSERT_TRUE(a);
    EXPECT_NEAR(stat(*a, "dot_resistance_percent"), 6.0, 1e-12);
    EXPECT_NEAR(roll(*a, "dot_resistance_percent").value_or(-1), 4.8, 1e-12);
    EXPECT_NEAR(stat(*a, "final_heal_percent"), 1.8, 1e-12);
}

// This template has no row in the legacy table, so there are no old ranges to map from. Vitality
// stays at 14 and only dot resistance is scaled, 10 * 0.6 = 6.
TEST_F(ItemRecordTest, Version1WithoutLegacyRowIsScaledLikeVersion2) {
    // No stats_v at all: the first rules.
    auto a = read(Variant{{"template_path", "Items/anneau"},
                          {"vitality_bonus", 14.0},
                          {"dot_resistance_percent", 10.0},
                          {"initial_rolls", {{"dot_resistance_percent", 8.0}}}});
    ASSERT_TRUE(a);
    EXPECT_EQ(stat(*a, "vitality_bonus"), 14.0);
    EXPECT_NEAR(stat(*a, "dot_resistance_percent"), 6.0, 1e-12);
    EXPECT_NEAR(roll(*a, "dot_resistance_percent").value_or(-1), 4.8, 1e-12);
}

// Where the legacy table has a row for the template, its stats are mapped from their old range
// into the template's present one. This record covers three outcomes: a stat with a row and a
// range today, stats whose range is gone, and stats the row does not mention.
TEST_F(ItemRecordTest, Version1WithLegacyRowIsRerolledIntoTodaysRanges) {
    const Variant record{{"template_path", "Items/epee_apprenti"},
                         {"damage_bonus", 2.2},
                         {"final_damage_percent", 0.1},
                         {"crit_chance_bonus", 1.5},
                         {"armor_bonus", 7.0},
                         {"dot_resistance_percent", 5.0},
                         {"initial_rolls", {{"damage_bonus", 2.0}, {"final_damage_percent", 0.1}}}};
    auto a = read(record);
    ASSERT_TRUE(a);
    // Old 1..3 with roll 2: the middle (t 0.5), a third of the way to the ceiling.
    EXPECT_NEAR(roll(*a, "damage_bonus").value_or(-1), 30.0, 1e-9);
    // The figures fit a ceiling of 1.3 times the roll. The old ceiling is 2.6, so 2.2 lies (2.2 -
    // 2.0) / (2.6 - 2.0) = 1/3 of the way up. The new roll is 30 and its ceiling 39, which gives
    // 30 + 9 / 3 = 33.
    EXPECT_NEAR(stat(*a, "damage_bonus"), 33.0, 1e-9);
    // Today's maximum of 0 clears the stat and its roll.
    EXPECT_EQ(stat(*a, "final_damage_percent"), 0.0);
    EXPECT_FALSE(roll(*a, "final_damage_percent"));
    // The template names no crit chance range, so its maximum counts as 0 and the stored 1.5 is
    // cleared too, although it had no roll.
    EXPECT_EQ(stat(*a, "crit_chance_bonus"), 0.0);
    // Stats the row lacks get a seeded value in today's range, the same at every read, and
    // dot resistance is re-rolled rather than scaled.
    const double armor = stat(*a, "armor_bonus");
    EXPECT_GE(armor, 5.0);
    EXPECT_LE(armor, 15.0);
    // A seeded value is both stat and roll, so the item starts again with no progress above its
    // roll.
    EXPECT_EQ(roll(*a, "armor_bonus"), armor);
    const double dot = stat(*a, "dot_resistance_percent");
    EXPECT_GE(dot, 0.0);
    EXPECT_LE(dot, 10.0);
    // The stored 7 lies inside 5..15, yet it is replaced: being in range does not spare a stat
    // from the re-roll.
    EXPECT_NE(armor, 7.0);
    // An old record may be read many times before it is saved in the new form, so a value that
    // changed between reads would give the player a different item each time.
    for (int n = 0; n < 3; ++n) {
        auto again = read(record);
        EXPECT_EQ(stat(*again, "armor_bonus"), armor);
        EXPECT_EQ(stat(*again, "dot_resistance_percent"), dot);
    }
}

TEST_F(ItemRecordTest, SeededRerollIsPinnedAcrossProcessesAndPlatforms) {
    // The value depends only on the path, the folded values and the stat name, through a
    // fixed hash and our own generator: these figures hold on every machine, every run.
    auto a = read(Variant{{"template_path", "Items/epee_apprenti"}, {"armor_bonus", 7.0}});
    ASSERT_TRUE(a);
    EXPECT_EQ(velmora::engine::stable_hash("Items/epee_apprenti"), 8063821974314885435u);  // FNV-1a 64
    // A change to the hash, the generator or the way the seed is put together moves this figure,
    // and version 1 records not yet rewritten would then read back with other stats.
    EXPECT_DOUBLE_EQ(stat(*a, "armor_bonus"), 10.667648272775365);
    EXPECT_EQ(roll(*a, "armor_bonus"), stat(*a, "armor_bonus"));
}

TEST_F(ItemRecordTest, RerollAgainstARowKeepsThePlaceInTheRange) {
    ItemData item = instance("Items/anneau");  // vitality 10..20 today
    item.set_stat("vitality_bonus", 16.5);
    item.initial_rolls[bonus_stat_index("vitality_bonus")] = 15.0;
    // The row is passed in by hand, so the test does not depend on the packaged table. Each pair
    // is the old minimum and the old maximum.
    LegacyStatRanges::Row row{{"vitality_bonus", {5.0, 25.0}}, {"armor_bonus", {30.0, 30.0}}};
    ASSERT_TRUE(ItemRecord::migrate_with_row(item, "Items/anneau", row));
    // t = 0.5, progress = 1.5 / 4.5.
    EXPECT_NEAR(roll(item, "vitality_bonus").value_or(-1), 15.0, 1e-12);
    // Traced through: t = (15 - 5) / (25 - 5) = 0.5 puts the new roll at 10 + 0.5 * 10 = 15. A
    // third of the 4.5 up to the ceiling adds 1.5. The stat ends where it began because both
    // ranges share the midpoint 15.
    EXPECT_NEAR(stat(item, "vitality_bonus"), 16.5, 1e-12);
    // Equal old bounds: the middle of today's range (30..30).
    EXPECT_EQ(stat(item, "armor_bonus"), 30.0);
    // An empty row means there is nothing to map from. The false result tells the caller that no
    // migration took place.
    EXPECT_FALSE(ItemRecord::migrate_with_row(item, "Items/anneau", {}));
}

// A pet's bonuses come from its kills and not from the record. The stored 999 is ignored, and 50
// of 100 kills give vitality 10 + 10 * 0.5 = 15. Dot resistance stays at 10, where the version 1
// scaling would have made it 6.
TEST_F(ItemRecordTest, Version1PetsAreNeitherRerolledNorScaled) {
    auto pet = read(Variant{{"template_path", "Items/familier"},
                            {"pet_kills", 50},
                            {"vitality_bonus", 999.0},
                            {"dot_resistance_percent", 999.0}});
    ASSERT_TRUE(pet);
    EXPECT_EQ(pet->pet_kills, 50);
    EXPECT_DOUBLE_EQ(stat(*pet, "vitality_bonus"), 15.0);
    EXPECT_DOUBLE_EQ(stat(*pet, "dot_resistance_percent"), 10.0);
}

// The conversion works on a plain object and needs no template. Both area bonuses add to the value
// present, 1 + (25 + 25) * 0.072 = 4.6, their old keys go, and unrelated keys pass through.
TEST(ItemRecordRules, FoldingAddsIntoWhatIsThere) {
    Variant folded = ItemRecord::convert_v4_stats(Variant{{"aoe_size_percent", 1.0},
                                                          {"aoe_damage_bonus_percent", 25.0},
                                                          {"heal_aoe_bonus_percent", 25.0},
                                                          {"other", "kept"}});
    EXPECT_NEAR(folded["aoe_size_percent"].get<double>(), 4.6, 1e-12);
    EXPECT_FALSE(folded.contains("aoe_damage_bonus_percent"));
    EXPECT_FALSE(folded.contains("heal_aoe_bonus_percent"));
    EXPECT_EQ(folded["other"], "kept");
}

TEST(ItemRecordRules, LegacyRowsAreCleanDesignerData) {
    // The table's keys are in lower case, so finding this mixed-case path shows that the lookup
    // ignores case.
    EXPECT_FALSE(LegacyStatRanges::for_template("Items/Epee_Apprenti").empty());
    EXPECT_TRUE(LegacyStatRanges::for_template("Items/anneau").empty());
    velmora::engine::ResourceCache packaged;
    for (const auto& [path, row] : LegacyStatRanges::RANGES) {
        // The load below cuts six characters, the length of this prefix, and puts the capitalised
        // folder name in their place. It relies on each key starting this way.
        EXPECT_TRUE(path.starts_with("items/")) << path;
        // Rows travel with their templates: each names a packaged one.
        EXPECT_TRUE(ItemData::load_template("Items/" + path.substr(6), packaged)) << path;
        EXPECT_GE(row.size(), 1u) << path;
        EXPECT_LE(row.size(), 15u) << path;
        for (const auto& [name, range] : row) {
            EXPECT_GE(bonus_stat_index(name), 0) << path << " " << name;
            // Maximum above 0 and minimum not above maximum are what the mapping of an old roll
            // into today's range rests on. Equal bounds are allowed.
            EXPECT_GT(range.old_max, 0.0) << path << " " << name;
            EXPECT_LE(range.old_min, range.old_max) << path << " " << name;
        }
    }
}

// ---- hostile records ------------------------------------------------------------------

TEST_F(ItemRecordTest, HostileRecordsAreRefusedOrSanitised) {
    // These two files exist, so a record that names one of them is not refused merely because
    // nothing is there.
    data.write("Resources/ItemSets/Panoplie", Variant{{"resource_type", "ItemSet"}, {"set_name", "x"}});
    data.write("Resources/passifs", Variant{{"resource_type", "ItemData"}});
    // The byte c3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte, so the text
    // is invalid.
    const std::string bad_utf8 = "Items/anneau\xc3\x28";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    using Check = std::function<void(const ItemData&)>;
    struct Case {
        const char* name;
        Variant record;
        Check check;  // empty: the record must hold no item
    };
    // Extras are assigned by key, so one that repeats a default replaces it: passing stats_v 3
    // turns the record into a version 3 one.
    auto ring = [](std::initializer_list<std::pair<const char*, Variant>> extra) {
        Variant r{{"template_path", "Items/anneau"}, {"stats_v", 4}};
        for (const auto& [k, v] : extra) r[k] = v;
        return r;
    };
    // A bad path or a record that is no object refuses the whole item, while a bad optional field
    // mostly falls back to its default. Quantity does both. A whole number out of bounds, such as
    // 0, -5 or 1000000000000, refuses the record, but text, NaN or 1e300 cannot be read as a count
    // and gives 1. A fraction is cut, so 3.9 gives 3.
    const Case cases[] = {
        {"path escaping upwards", Variant{{"template_path", "Items/../Resources/passifs"}}, {}},
        {"path up from the root", Variant{{"template_path", "../../../etc/passwd"}}, {}},
        {"absolute path", Variant{{"template_path", "/etc/passwd"}}, {}},
        {"user folder", Variant{{"template_path", "user://banks/alice"}}, {}},
        {"outside the item folder", Variant{{"template_path", "Resources/passifs"}}, {}},
        {"an item set", Variant{{"template_path", "Resources/ItemSets/Panoplie"}}, {}},
        {"backslashes", Variant{{"template_path", "Items\\..\\..\\x"}}, {}},
        {"path not a text", Variant{{"template_path", 42}}, {}},
        {"path not UTF-8", Variant{{"template_path", bad_utf8}}, {}},
        {"record not an object", Variant::array({"Items/anneau"}), {}},
        {"quantity zero", ring({{"quantity", 0}}), {}},
        {"quantity negative", ring({{"quantity", -5}}), {}},
        {"quantity huge", ring({{"quantity", 1000000000000LL}}), {}},
        {"quantity at the int64 limit", ring({{"quantity", std::numeric_limits<int64_t>::max()}}), {}},
        {"quantity beyond int64", ring({{"quantity", 1e300}}), [](const ItemData& i) { EXPECT_EQ(i.quantity, 1); }},
        {"quantity NaN", ring({{"quantity", nan}}), [](const ItemData& i) { EXPECT_EQ(i.quantity, 1); }},
        {"quantity as text", ring({{"quantity", "12"}}), [](const ItemData& i) { EXPECT_EQ(i.quantity, 1); }},
        {"quantity with a fraction", ring({{"quantity", 3.9}}), [](const ItemData& i) { EXPECT_EQ(i.quantity, 3); }},
        {"prefixed path is normalised", Variant{{"template_path", "data://Items/anneau.json"}},
         [](const ItemData& i) { EXPECT_EQ(i.template_path, "Items/anneau"); }},
        {"stat of the wrong type", ring({{"vitality_bonus", "beaucoup"}, {"armor_bonus", true}}),
         [](const ItemData& i) {
             EXPECT_EQ(stat(i, "vitality_bonus"), 0.0);
             EXPECT_EQ(stat(i, "armor_bonus"), 0.0);
         }},
        {"non-finite stats", ring({{"vitality_bonus", nan}, {"armor_bonus", inf}, {"mana_bonus", 3.0}}),
         [](const ItemData& i) {
             // Each stat is judged alone: NaN and infinity become 0 while the valid mana bonus
             // beside them is kept.
             EXPECT_EQ(stat(i, "vitality_bonus"), 0.0);
             EXPECT_EQ(stat(i, "armor_bonus"), 0.0);
             EXPECT_EQ(stat(i, "mana_bonus"), 3.0);
         }},
        {"unknown stats", ring({{"force_brute", 50.0}, {"damage_dealt_percent", 9.0}}),
         [](const ItemData& i) {
             Variant w = ItemRecord::write(i);
             EXPECT_FALSE(w.contains("force_brute"));
             EXPECT_FALSE(w.contains("damage_dealt_percent"));
         }},
        {"hostile initial rolls",
         ring(
             {{"initial_rolls", {{"vitality_bonus", "x"}, {"force", 3.0}, {"armor_bonus", 4.0}, {"mana_bonus", nan}}}}),
         [](const ItemData& i) {
             EXPECT_FALSE(roll(i, "vitality_bonus"));
             EXPECT_FALSE(roll(i, "mana_bonus"));
             EXPECT_EQ(roll(i, "armor_bonus"), 4.0);
             // The one valid roll survives its bad neighbours, and the unknown name is not carried
             // into the new record.
             EXPECT_EQ(ItemRecord::write(i)["initial_rolls"].dump(), R"({"armor_bonus":4.0})");
         }},
        {"initial rolls not a map", ring({{"initial_rolls", Variant::array({1, 2})}}),
         [](const ItemData& i) {
             for (const auto& r : i.initial_rolls) EXPECT_FALSE(r);
         }},
        {"gem escaping the gem folder", ring({{"gem", "Items/Gems/../../../etc/passwd"}}),
         [](const ItemData& i) {
             // The path text is kept and written back as it came, but it does not resolve to a
             // gem.
             EXPECT_FALSE(i.socketed_gem());
             EXPECT_EQ(ItemRecord::write(i)["gem"], "Items/Gems/../../../etc/passwd");
         }},
        {"gem that is no gem", ring({{"gem", "Items/anneau"}}),
         [](const ItemData& i) {
             EXPECT_FALSE(i.socketed_gem());
             EXPECT_EQ(i.socketed_gem_icon(), "");
         }},
        {"gem not a text", ring({{"gem", 7}}), [](const ItemData& i) { EXPECT_EQ(i.socketed_gem_path, ""); }},
        {"gem not UTF-8", ring({{"gem", "Items/Gems/\xff"}}),
         [](const ItemData& i) { EXPECT_EQ(i.socketed_gem_path, ""); }},
        {"mystic not UTF-8", ring({{"mystic", "vitality\xff"}}),
         [](const ItemData& i) { EXPECT_EQ(i.mystic_stat, ""); }},
        {"mystic far too long", ring({{"mystic", std::string(100000, 'a')}}),
         [](const ItemData& i) { EXPECT_EQ(i.mystic_stat, ""); }},
        {"mystic naming no stat is kept", ring({{"mystic", "force_brute"}}),
         [](const ItemData& i) { EXPECT_EQ(i.mystic_stat, "force_brute"); }},
        {"lock as text", ring({{"locked", "true"}}), [](const ItemData& i) { EXPECT_FALSE(i.locked); }},
        {"uid as text", ring({{"uid", "57"}}), [](const ItemData& i) { EXPECT_EQ(i.uid, 0); }},
        {"uid beyond int64", ring({{"uid", 1e30}}), [](const ItemData& i) { EXPECT_EQ(i.uid, 0); }},
        {"pet kills beyond int64",
         Variant{{"template_path", "Items/familier"}, {"stats_v", 4}, {"pet_kills", 1e300}, {"pet_overmax", "x"}},
         [](const ItemData& i) {
             // A count of 1e300 does not fit in int64 and is read as 0, which puts vitality at its
             // minimum of 10.
             EXPECT_EQ(i.pet_kills, 0);
             EXPECT_EQ(i.pet_overmax, 0.0);
             EXPECT_EQ(stat(i, "vitality_bonus"), 10.0);
         }},
        {"pet overmax that overflows",
         Variant{{"template_path", "Items/familier"}, {"stats_v", 4}, {"pet_kills", 100}, {"pet_overmax", 1e308}},
         [](const ItemData& i) {
             // The stored number is finite and so is kept. It is the bonus computed from it that
             // overflows, and that stat becomes 0 instead of infinity.
             EXPECT_EQ(i.pet_overmax, 1e308);
             EXPECT_EQ(stat(i, "vitality_bonus"), 0.0);
         }},
        {"folding that overflows",
         ring({{"stats_v", 3}, {"aoe_damage_bonus_percent", 1.7e308}, {"aoe_size_percent", 1.7e308}}),
         [](const ItemData& i) { EXPECT_EQ(stat(i, "aoe_size_percent"), 0.0); }},
        {"version of the wrong type reads as the first", ring({{"stats_v", "4"}, {"dot_resistance_percent", 10.0}}),
         [](const ItemData& i) { EXPECT_NEAR(stat(i, "dot_resistance_percent"), 6.0, 1e-12); }},
    };
    // Capturing starts after the fixture files are written, so the count at the end covers the
    // reads and writes of the cases.
    velmora::engine::LogCapture log;
    for (const Case& c : cases) {
        std::string why;
        auto item = ItemRecord::read(c.record, data.cache, &why);
        // An empty std::function converts to false, which marks the cases that must be refused.
        // Each refusal must also give a reason.
        if (!c.check) {
            EXPECT_FALSE(item) << c.name;
            EXPECT_FALSE(why.empty()) << c.name;
            continue;
        }
        // A case name and the reason are printed on failure. ASSERT stops here because the check
        // needs an item to look at.
        ASSERT_TRUE(item) << c.name << ": " << why;
        c.check(*item);
        // Whatever came in, what goes out is finite and valid text.
        Variant written = ItemRecord::write(*item);
        // JSON has no form for NaN or infinity, so such a value in a stat would not survive being
        // saved as text.
        EXPECT_TRUE(JsonValue::all_finite(written)) << c.name;
        EXPECT_NO_THROW((void)written.dump()) << c.name;  // strict dump throws on invalid UTF-8
    }
    // Hostile paths never reach the disk outside the data folder, nor fill the log.
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Error), 0) << log.text();
}
