/*
 * Tests ItemData from the template file to the item a player holds. Templates are loaded through a
 * ResourceCache, which hands out one shared object per path, and create_instance then makes
 * independent copies with their own rolls. The first tests load the packaged data and expect a
 * silent log, then use FixtureDataRoot to write small templates of their own, some of them broken
 * on purpose. Later tests cover rolls, pet growth, stat caps, locking and socketed gems. Tests
 * that watch for messages create the LogCapture before loading, since a template already in the
 * cache is not read again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_set.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Random;
using velmora::engine::ResourceCache;
using velmora::engine::Variant;
using velmora::game::BONUS_STAT_COUNT;
using velmora::game::bonus_stat_index;
using velmora::game::BONUS_STATS;
using velmora::game::ItemData;
using velmora::game::ItemSet;
using velmora::test::FixtureDataRoot;

namespace {

// Covers three kinds of range in one template: vitality is ordinary, armor has equal ends, and
// crit chance has its minimum above its maximum. Category 0 is equipment, without which the stats
// would roll zero.
Variant ring_template() {
    // clang-format off
    return Variant{{"item_name", "Anneau d'essai"},  {"category", 0},          {"equip_slot", 2},
                   {"vitality_bonus_min", 10.0},      {"vitality_bonus_max", 20.0},
                   {"armor_bonus_min", 30.0},         {"armor_bonus_max", 30.0},
                   {"crit_chance_bonus_min", 5.0},    {"crit_chance_bonus_max", 2.0}};
    // clang-format on
}

// The kill count is a parameter because zero is a case of its own: such a pet never grows,
// whatever it kills.
Variant pet_template(int64_t kills_to_max) {
    // clang-format off
    return Variant{{"item_name", "Familier d'essai"}, {"category", 0},           {"equip_slot", 10},
                   {"pet_family", "fellox"},         {"pet_kills_to_max", kills_to_max},
                   {"vitality_bonus_min", 10.0},      {"vitality_bonus_max", 20.0}};
    // clang-format on
}

}  // namespace

// ---- the packaged templates ---------------------------------------------------------------

TEST(ItemTemplates, PackagedItemsLoadWithTheirFields) {
    // A fresh cache makes each file be read during this test, so the log counts at the end cover
    // the loading itself.
    ResourceCache cache;
    velmora::engine::LogCapture log;

    auto sword = ItemData::load_template("Items/epee_apprenti", cache);
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->resource_path, "Items/epee_apprenti");
    EXPECT_EQ(sword->category, ItemData::Category::EQUIPMENT);
    EXPECT_EQ(sword->equip_slot, ItemData::EquipSlot::WEAPON);
    ASSERT_TRUE(sword->item_set);
    EXPECT_EQ(sword->item_set->resource_path, "Resources/ItemSets/PanoplieApprenti");
    // Strictly less, so that the damage of this sword really varies from one instance to the next.
    EXPECT_LT(sword->stat_min[bonus_stat_index("damage_bonus")], sword->stat_max[bonus_stat_index("damage_bonus")]);

    auto potion = ItemData::load_template("Items/Potions/potion_vie_mineure", cache);
    ASSERT_TRUE(potion);
    EXPECT_EQ(potion->category, ItemData::Category::POTION);
    EXPECT_TRUE(potion->stackable);
    EXPECT_EQ(potion->potion_effect, ItemData::PotionEffect::VITALITY);
    EXPECT_GT(potion->potion_instant_amount, 0.0);
    ASSERT_TRUE(potion->craft_powder);
    EXPECT_EQ(potion->craft_powder->resource_path, "Items/poudres/poudre_mineure");

    auto token = ItemData::load_template("Items/jeton_arene", cache);
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->stackable);

    // Powders are resources like other crafting material, and must not pass for gems: is_gem looks
    // at the gem type and rank, not at the category.
    for (const char* powder : {"Items/poudres/poudre_mineure", "Items/poudres/poudre_majeure",
                               "Items/poudres/poudre_superieure", "Items/poudres/poudre_supreme"}) {
        auto p = ItemData::load_template(powder, cache);
        ASSERT_TRUE(p) << powder;
        EXPECT_EQ(p->category, ItemData::Category::RESOURCE) << powder;
        EXPECT_TRUE(p->stackable) << powder;
        EXPECT_FALSE(p->is_gem()) << powder;
    }

    // Every sword and every set piece loaded the same set object.
    auto set = ItemSet::load("Resources/ItemSets/PanoplieApprenti", cache);
    ASSERT_TRUE(set);
    // Compares addresses, not contents: the set reached through the sword and the one loaded by
    // path have to be the same object of this cache.
    EXPECT_EQ(set.get(), sword->item_set.get());
    auto pieces = set->get_items(cache);
    // Equal sizes mean that each path listed by the set gave a piece.
    EXPECT_EQ(pieces.size(), set->item_paths.size());
    for (const auto& piece : pieces) EXPECT_EQ(piece->item_set.get(), set.get()) << piece->resource_path;

    // Packaged data is clean: not one warning or error while loading it.
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Warning), 0) << log.text();
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Error), 0) << log.text();
}

TEST(ItemTemplates, NinetyFiveGemsOfFiveTypesAndNineteenRanks) {
    ResourceCache cache;
    velmora::engine::LogCapture log;
    int count = 0;
    for (const char* type : {"diamant", "amethyste", "emeraude", "rubis", "topaze"}) {
        for (int rank = 1; rank <= 19; ++rank) {
            // The rank has two digits in the file name, as in gemme_rubis_07, and the type and
            // rank inside the file must agree with that name.
            std::string path = velmora::engine::format_text("Items/Gems/gemme_%s_%02d", type, rank);
            auto gem = ItemData::load_gem(path, cache);
            ASSERT_TRUE(gem) << path;
            EXPECT_EQ(gem->gem_type, type) << path;
            EXPECT_EQ(gem->gem_rank, rank) << path;
            EXPECT_TRUE(gem->stackable) << path;
            EXPECT_NE(gem->category, ItemData::Category::EQUIPMENT) << path;
            ++count;
        }
    }
    EXPECT_EQ(count, 95);
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Warning), 0) << log.text();
}

// Walks the folder instead of a list of names, so a newly added item is checked without touching
// this test.
TEST(ItemTemplates, EveryPackagedFileUnderItemsIsACleanTemplate) {
    ResourceCache cache;
    velmora::engine::LogCapture log;
    const auto root = velmora::engine::data_root();
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Items")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // Turns a file back into the form load_template takes: relative to the data root, without
        // extension and with forward slashes on each platform, for example
        // "Items/poudres/poudre_mineure".
        std::string packaged = std::filesystem::relative(entry.path(), root).replace_extension().generic_string();
        auto item = ItemData::load_template(packaged, cache);
        ASSERT_TRUE(item) << packaged;
        EXPECT_FALSE(item->item_name.empty()) << packaged;
        EXPECT_FALSE(item->description.empty()) << packaged;
        // Every piece of equipment carries its own rolls: it never stacks.
        EXPECT_FALSE(item->stackable && item->category == ItemData::Category::EQUIPMENT) << packaged;
        // Rolling copes with a reversed range, as the instance tests show, but the packaged data
        // is held to the stricter rule.
        for (int i = 0; i < BONUS_STAT_COUNT; ++i)
            EXPECT_LE(item->stat_min[i], item->stat_max[i]) << packaged << " " << BONUS_STATS[i];
        ++count;
    }
    // A lower bound, so that new items don't break it: the 95 gems, four powders and three more.
    // It also fails if the walk finds next to nothing, in which case the loop would have checked
    // nothing.
    EXPECT_GE(count, 95 + 4 + 3);
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Warning), 0) << log.text();
    EXPECT_EQ(log.count(velmora::engine::LogLevel::Error), 0) << log.text();
}

TEST(ItemTemplates, TemplatesAreSharedAndLoadedOnce) {
    FixtureDataRoot data;
    data.write_item("Items/anneau", ring_template());
    auto a = ItemData::load_template("Items/anneau", data.cache);
    auto b = ItemData::load_template("data://Items/anneau.json", data.cache);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    // Once loaded, a removed file does not take the template away from this run.
    data.remove("Items/anneau");
    EXPECT_EQ(ItemData::load_template("Items/anneau", data.cache).get(), a.get());
}

TEST(ItemTemplates, BadFieldsAreReportedByNameAndKeepTheirDefaults) {
    FixtureDataRoot data;
    // Mixes wrong types, a category out of range, an unknown stat and an unknown key with two good
    // fields, to show that one bad field doesn't cost the item the others.
    data.write_item("Items/abime", Variant{{"item_name", 12},
                                           {"category", 9},
                                           {"stackable", "oui"},
                                           {"level_required", 7},
                                           {"vitality_bonus_max", "beaucoup"},
                                           {"armor_bonus_max", 4.0},
                                           {"boosted_stats", {"armor_bonus", "force_brute"}},
                                           {"couleur_preferee", "bleu"}});
    velmora::engine::LogCapture log;
    auto item = ItemData::load_template("Items/abime", data.cache);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->item_name, "");
    // Category 9 doesn't exist, so the field stays at its default, which is equipment.
    EXPECT_EQ(item->category, ItemData::Category::EQUIPMENT);
    EXPECT_FALSE(item->stackable);
    EXPECT_EQ(item->level_required, 7);
    EXPECT_EQ(item->stat_max[bonus_stat_index("vitality_bonus")], 0.0);
    EXPECT_EQ(item->stat_max[bonus_stat_index("armor_bonus")], 4.0);
    // A list is filtered entry by entry: the unknown stat goes and the valid one stays.
    EXPECT_EQ(item->boosted_stats, std::vector<std::string>{"armor_bonus"});
    for (const char* key : {"item_name", "category", "stackable", "vitality_bonus_max", "couleur_preferee"})
        EXPECT_TRUE(log.contains(key)) << key << "\n" << log.text();
    EXPECT_TRUE(log.contains("Items/abime"));
}

// Loading a loads b, which points back to a while a is still being loaded. The link back is left
// empty, so a has b as its powder and b has none, and following craft_powder from item to item
// comes to an end.
TEST(ItemTemplates, CircularPowderReferencesEndInAWarning) {
    FixtureDataRoot data;
    data.write_item("Items/Potions/a", Variant{{"category", 1}, {"craft_powder", "Items/Potions/b"}});
    data.write_item("Items/Potions/b", Variant{{"category", 1}, {"craft_powder", "Items/Potions/a"}});
    velmora::engine::LogCapture log;
    auto a = ItemData::load_template("Items/Potions/a", data.cache);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->craft_powder);
    EXPECT_FALSE(a->craft_powder->craft_powder);
    EXPECT_TRUE(log.contains("circulaire")) << log.text();
}

TEST(ItemTemplates, FilesThatAreNotItemTemplatesReadAsNothing) {
    FixtureDataRoot data;
    // Uses write rather than write_item, which supplies the resource type itself. The three files
    // are an array instead of an object, an object of another type, and one that states no type.
    data.write("Items/liste", Variant::array({1, 2}));
    data.write("Items/panoplie_egaree", Variant{{"resource_type", "ItemSet"}, {"set_name", "x"}});
    data.write("Items/sans_type", Variant{{"item_name", "x"}});
    velmora::engine::LogCapture log;
    EXPECT_FALSE(ItemData::load_template("Items/liste", data.cache));
    EXPECT_FALSE(ItemData::load_template("Items/panoplie_egaree", data.cache));
    EXPECT_FALSE(ItemData::load_template("Items/sans_type", data.cache));
    // A path that names no file is common (removed templates, forged links) and stays quiet.
    log.clear();
    EXPECT_FALSE(ItemData::load_template("Items/disparu", data.cache));
    EXPECT_EQ(log.text(), "");
}

// checked_path gives the short form of a path that lies below the given folder, or nothing.
// Subfolders count as inside, so a gem passes for "Items/" as well as "Items/Gems/".
TEST(ItemTemplates, CheckedPathsStayInTheirFolder) {
    struct Case {
        const char* path;
        const char* folder;
        const char* expected;  // nullptr: refused
    };
    // The refusals cover parent steps, absolute paths, other schemes, backslashes, a foreign
    // extension, the bare folder and a different case. "Items/Gems/../epee_apprenti" is refused
    // although it begins with the right folder.
    const Case cases[] = {
        {"Items/epee_apprenti", "Items/", "Items/epee_apprenti"},
        {"data://Items/epee_apprenti.json", "Items/", "Items/epee_apprenti"},
        {"Items/Gems/gemme_rubis_07", "Items/Gems/", "Items/Gems/gemme_rubis_07"},
        {"Items/Gems/gemme_rubis_07", "Items/", "Items/Gems/gemme_rubis_07"},
        {"Items/epee_apprenti", "Items/Gems/", nullptr},
        {"Items/../Resources/passifs", "Items/", nullptr},
        {"Items/Gems/../epee_apprenti", "Items/Gems/", nullptr},
        {"/etc/passwd", "Items/", nullptr},
        {"user://banks/alice", "Items/", nullptr},
        {"file:///Items/x", "Items/", nullptr},
        {"Items\\..\\x", "Items/", nullptr},
        {"Items/x.png", "Items/", nullptr},
        {"Items/", "Items/", nullptr},
        {"Items", "Items/", nullptr},
        {"Resources/ItemSets/PanoplieApprenti", "Items/", nullptr},
        {"items/epee_apprenti", "Items/", nullptr},
        {"", "Items/", nullptr},
    };
    for (const Case& c : cases) {
        auto got = ItemData::checked_path(c.path, c.folder);
        // value_or keeps a wrongly refused path from being dereferenced: the test then fails with
        // a readable text instead.
        if (c.expected)
            EXPECT_EQ(got.value_or("<refusé>"), c.expected) << c.path;
        else
            EXPECT_FALSE(got) << c.path << " -> " << got.value_or("");
    }
    // The length is given by hand so that the zero byte stays inside the string. Without it the
    // text would end at "Items/a", an ordinary path, and the case would test nothing.
    EXPECT_FALSE(ItemData::checked_path(std::string("Items/a\0b", 9), "Items/"));
    // The bytes FF and FE never occur in valid UTF-8. The next line tries a path of 606
    // characters, which is too long.
    EXPECT_FALSE(ItemData::checked_path("Items/\xff\xfe", "Items/"));
    EXPECT_FALSE(ItemData::checked_path("Items/" + std::string(600, 'a'), "Items/"));
}

// ---- instances --------------------------------------------------------------------------

TEST(ItemInstances, RollsStayInTheirRangesAndRepeatWithTheSeed) {
    FixtureDataRoot data;
    data.write_item("Items/anneau", ring_template());
    auto tmpl = ItemData::load_template("Items/anneau", data.cache);
    ASSERT_TRUE(tmpl);
    const int vit = bonus_stat_index("vitality_bonus");
    const int armor = bonus_stat_index("armor_bonus");
    const int crit = bonus_stat_index("crit_chance_bonus");

    // A fixed seed makes a failing roll reproducible, and 200 rounds give values near the ends of
    // a range a chance to appear.
    Random rng(42);
    for (int n = 0; n < 200; ++n) {
        ItemData item = tmpl->create_instance(rng);
        EXPECT_GE(item.stats[vit], 10.0);
        EXPECT_LE(item.stats[vit], 20.0);
        EXPECT_EQ(item.stats[armor], 30.0);  // min equal to max
        // A minimum above its maximum still rolls between the two.
        EXPECT_GE(item.stats[crit], 2.0);
        EXPECT_LE(item.stats[crit], 5.0);
        for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
            // A roll is recorded for each stat, including those the template doesn't mention, so a
            // present roll of zero differs from no roll at all.
            ASSERT_TRUE(item.initial_rolls[i]) << BONUS_STATS[i];
            EXPECT_EQ(*item.initial_rolls[i], item.stats[i]) << BONUS_STATS[i];
        }
        EXPECT_EQ(item.template_path, "Items/anneau");
        EXPECT_EQ(item.quantity, 1);
        // A new instance has no identity yet: its uid is 0 and its quantity is one.
        EXPECT_EQ(item.uid, 0);
    }
    // Two generators with the same seed are needed, because a single one would have moved on after
    // the first item.
    Random a(7), b(7);
    EXPECT_EQ(tmpl->create_instance(a).stats, tmpl->create_instance(b).stats);
}

// Potions still record a roll for each stat, but each is zero. Pets are the opposite case: their
// rolls are empty, as the next test shows.
TEST(ItemInstances, ItemsOutsideEquipmentRollZeroEverywhere) {
    ResourceCache cache;
    auto potion = ItemData::load_template("Items/Potions/potion_vie_mineure", cache);
    ASSERT_TRUE(potion);
    Random rng(1);
    ItemData item = potion->create_instance(rng);
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) {
        EXPECT_EQ(item.stats[i], 0.0);
        ASSERT_TRUE(item.initial_rolls[i]);
        EXPECT_EQ(*item.initial_rolls[i], 0.0);
    }
}

TEST(ItemInstances, PetBonusesFollowKillsAndOvermax) {
    FixtureDataRoot data;
    data.write_item("Items/familier", pet_template(100));
    data.write_item("Items/familier_fige", pet_template(0));
    auto tmpl = ItemData::load_template("Items/familier", data.cache);
    ASSERT_TRUE(tmpl);
    const int vit = bonus_stat_index("vitality_bonus");

    // A pet starts at the minimum of its range and doesn't roll, so its stats depend only on its
    // kills and overmax.
    ItemData pet = tmpl->create_instance();
    EXPECT_EQ(pet.stats[vit], 10.0);
    for (const auto& roll : pet.initial_rolls) EXPECT_FALSE(roll);

    struct Case {
        int64_t kills;
        double overmax;
        double expected;
    };
    // Growth is linear and stops at the maximum: with a range of 10 to 20 and 100 kills to max, 50
    // kills give 15 and 400 still give 20. An overmax of 0.5 lifts the full 20 to 23. Negative
    // kills count as none.
    for (const Case& c :
         {Case{50, 0.0, 15.0}, Case{100, 0.0, 20.0}, Case{400, 0.0, 20.0}, Case{100, 0.5, 23.0}, Case{-5, 0.0, 10.0}}) {
        pet.pet_kills = c.kills;
        pet.pet_overmax = c.overmax;
        // The bonus is worked out afresh from the template range each time. If it were added to
        // the current value, the last case couldn't come back from 23 to 10.
        pet.recompute_pet_bonuses();
        EXPECT_DOUBLE_EQ(pet.stats[vit], c.expected) << c.kills << " / " << c.overmax;
    }

    ItemData frozen = ItemData::load_template("Items/familier_fige", data.cache)->create_instance();
    frozen.pet_kills = 1000;
    // With zero kills to max there is no progress to measure, so 1000 kills leave the stat at its
    // minimum instead of filling it.
    frozen.recompute_pet_bonuses();
    EXPECT_EQ(frozen.stats[vit], 10.0);
}

TEST(ItemInstances, InstancesShareOnlyPackagedReferences) {
    ResourceCache cache;
    auto tmpl = ItemData::load_template("Items/epee_apprenti", cache);
    ASSERT_TRUE(tmpl);
    ItemData a = tmpl->create_instance();
    ItemData b = tmpl->create_instance();
    EXPECT_EQ(a.item_set.get(), tmpl->item_set.get());
    EXPECT_EQ(b.item_set.get(), tmpl->item_set.get());
    const double template_damage = tmpl->stats[bonus_stat_index("damage_bonus")];
    // The sword's damage lies somewhere in a range, so the value of b is noted before a is changed
    // and compared afterwards.
    const double b_damage = b.stats[bonus_stat_index("damage_bonus")];
    a.set_stat("damage_bonus", 999.0);
    a.quantity = 5;
    a.locked = true;
    a.boosted_stats.push_back("armor_bonus");
    EXPECT_EQ(b.stats[bonus_stat_index("damage_bonus")], b_damage);
    EXPECT_EQ(b.quantity, 1);
    EXPECT_FALSE(b.locked);
    // The list of boosted stats must be copied with the instance: were it shared, the entry pushed
    // on a would show up in b and in the template, and so in later instances.
    EXPECT_TRUE(b.boosted_stats.empty());
    EXPECT_EQ(tmpl->stats[bonus_stat_index("damage_bonus")], template_damage);
    EXPECT_TRUE(tmpl->boosted_stats.empty());
}

// A cap only cuts what lies above it: 80 crit chance becomes 75, while a resistance of -40 stays
// negative. Stats without a cap and unknown names pass through unchanged.
TEST(ItemRules, CapsBoundFromAboveOnly) {
    EXPECT_EQ(ItemData::capped_stat("crit_chance_bonus", 80.0), 75.0);
    EXPECT_EQ(ItemData::capped_stat("aoe_size_percent", 12.0), 12.0);
    EXPECT_EQ(ItemData::capped_stat("vitality_bonus", 5000.0), 5000.0);
    EXPECT_EQ(ItemData::capped_stat("dot_resistance_percent", -40.0), -40.0);
    EXPECT_EQ(ItemData::capped_stat("nimporte_quoi", 1e9), 1e9);
    // A misspelled name in the cap table would match no stat and its cap would have no effect. The
    // index of -1 for unknown names reveals it.
    for (const auto& cap : velmora::game::STAT_CAPS) EXPECT_GE(bonus_stat_index(cap.stat), 0) << cap.stat;
}

TEST(ItemRules, StatListAndSlots) {
    // Stat arrays are indexed by position in BONUS_STATS, so these lines pin both ends and one
    // index in between. Inserting a stat shifts those after it.
    EXPECT_EQ(BONUS_STATS.front(), "mana_regen_bonus");
    EXPECT_EQ(BONUS_STATS.back(), "summon_power_bonus_percent");
    EXPECT_EQ(bonus_stat_index("dot_resistance_percent"), 27);
    EXPECT_EQ(bonus_stat_index("damage_dealt_percent"), -1);
    // Several slots map to one kind of item: numbered slots drop their number and cosmetic ones
    // their prefix. A slot that doesn't exist, such as "ovaline7", gives nothing rather than a
    // near match.
    EXPECT_EQ(ItemData::slot_kind("ring2"), ItemData::EquipSlot::RING);
    EXPECT_EQ(ItemData::slot_kind("cosm_pet"), ItemData::EquipSlot::PET);
    EXPECT_FALSE(ItemData::slot_kind("ovaline7"));
}

TEST(ItemRules, LockAndGemTests) {
    ItemData ring;
    ring.equip_slot = ItemData::EquipSlot::RING;
    // The category isn't set here because a new ItemData is equipment by default. The hat below
    // has that category too and is refused for being cosmetic.
    EXPECT_TRUE(ring.can_lock());
    ItemData hat;
    hat.equip_slot = ItemData::EquipSlot::HAT;
    hat.is_cosmetic = true;
    EXPECT_FALSE(hat.can_lock());
    for (auto category : {ItemData::Category::POTION, ItemData::Category::RESOURCE, ItemData::Category::QUEST}) {
        ItemData other;
        other.category = category;
        EXPECT_FALSE(other.can_lock());
    }
    ItemData gem;
    gem.gem_type = "rubis";
    // A type alone doesn't make a gem: the rank must be set as well.
    EXPECT_FALSE(gem.is_gem());
    gem.gem_rank = 3;
    EXPECT_TRUE(gem.is_gem());
}

TEST(ItemRules, SocketedGemCountsOnlyForAGemTemplate) {
    FixtureDataRoot data;
    data.write_item("Items/Gems/gemme_rubis_01",
                    Variant{{"gem_type", "rubis"}, {"gem_rank", 1}, {"category", 2}, {"icon", "Art/gemme_rubis.png"}});
    data.write_item("Items/Gems/caillou", Variant{{"category", 2}});
    data.write_item("Items/anneau", ring_template());
    ItemData ring = ItemData::load_template("Items/anneau", data.cache)->create_instance();

    // The return value tells whether the path names a real gem, and the icon comes from the gem's
    // template.
    EXPECT_TRUE(ring.set_socketed_gem("Items/Gems/gemme_rubis_01", data.cache));
    EXPECT_EQ(ring.socketed_gem_icon(), "Art/gemme_rubis.png");

    // Not gems: they count as none but keep their text.
    for (const char* path : {"Items/Gems/caillou", "Items/anneau", "Items/Gems/disparue", "../../etc/passwd"}) {
        // The ring still holds a working gem on the first round, so this also shows that a refused
        // path replaces it rather than leaving the old gem active.
        EXPECT_FALSE(ring.set_socketed_gem(path, data.cache)) << path;
        EXPECT_FALSE(ring.socketed_gem()) << path;
        EXPECT_EQ(ring.socketed_gem_icon(), "") << path;
        EXPECT_EQ(ring.socketed_gem_path, path);
    }
    // A gem template removed from the data reads as no gem.
    data.remove("Items/Gems/gemme_rubis_01");
    // The first cache still holds the gem template and would hide the removal of its file, so a
    // new one is needed to see what a later run would find.
    ResourceCache fresh;
    ItemData again = ItemData::load_template("Items/anneau", fresh)->create_instance();
    EXPECT_FALSE(again.set_socketed_gem("Items/Gems/gemme_rubis_01", fresh));
    EXPECT_EQ(again.socketed_gem_icon(), "");
}
