// The item filter bar: the search form of texts, what a search keeps, the orders of the
// sort modes, the rating of rolls, and the last choice that later bars start with.
#include <gtest/gtest.h>

#include "engine/input/key_names.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_test_scene.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/stat_table.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "support/item_test_data.hpp"

using namespace velmora;
using game::ItemData;
using game::ItemFilterBar;
using Sort = ItemFilterBar::Sort;
using Slot = ItemData::EquipSlot;
using Category = ItemData::Category;

namespace {

// The default slot is meant for equipment only: item("Potion", Category::POTION) ends up with
// Slot::NONE, not WEAPON.
ItemData item(std::string name, Category category = Category::EQUIPMENT, Slot slot = Slot::WEAPON, int64_t level = 1) {
    ItemData d;
    d.item_name = std::move(name);
    d.category = category;
    d.equip_slot = category == Category::EQUIPMENT ? slot : Slot::NONE;
    d.level_required = level;
    return d;
}

// An equipment item with one ranged stat rolled at `value` of 0..`high`.
ItemData rolled(std::string name, double value, double high = 10) {
    ItemData d = item(std::move(name));
    int i = game::bonus_stat_index("damage_bonus");
    // Bounds that differ are what make the stat count as a roll: rolled("x", 5) is 5 out of 10 and
    // rates 0.5.
    d.stat_min[i] = 0;
    d.stat_max[i] = high;
    d.stats[i] = value;
    return d;
}

// Follows each pointer unchecked, so it relies on filtered() having dropped the null entries.
std::vector<std::string> names(const std::vector<const ItemData*>& items) {
    std::vector<std::string> out;
    for (auto* i : items) out.push_back(i->item_name);
    return out;
}

// The last choice is shared by all bars of the process. It is forgotten before and after each
// test, so that no test starts with the sort mode of another, in whatever order they run.
struct ItemFilterBarTest : ::testing::Test {
    void SetUp() override { ItemFilterBar::forget_last_choice(); }
    void TearDown() override { ItemFilterBar::forget_last_choice(); }
};

TEST_F(ItemFilterBarTest, FoldLowersAccentedCapitalsAndLigatures) {
    struct Case {
        const char* text;
        const char* folded;
    };
    // A ligature becomes two letters, so folded text can have more letters than its source. The
    // literal with the stray byte is split in two because a hex escape takes every hex digit after
    // it, and "def" would be read as part of the byte.
    for (auto [text, folded] : std::vector<Case>{
             {"Épée d'apprenti", "epee d'apprenti"},
             {"EPEE", "epee"},
             {"ÀÂÄ ÉÈÊË ÎÏ ÔÖ ÙÛÜ Ç", "aaa eeee ii oo uuu c"},
             {"Cœur de l'Œil", "coeur de l'oeil"},
             {"Ÿ ñ ß", "ÿ ñ ß"},  // lowered, and left alone outside the accent table
             {"abc\xff"
              "def",
              "abc\xff"
              "def"},  // a stray byte survives as it was
             {"", ""},
         })
        EXPECT_EQ(ItemFilterBar::fold(text), folded) << text;
}

TEST_F(ItemFilterBarTest, SearchFindsNamesAndSlotWordsWhateverTheCase) {
    // The belt and the ring have names without their slot's word, so "ceinture" and "anneau" can
    // only find them through the slot. The ring is also called "Épée", which shows that a name
    // match does not look at the type.
    ItemData sword = item("Épée d'apprenti"), belt = item("Lien du marcheur", Category::EQUIPMENT, Slot::BELT),
             heart = item("Cœur de braise", Category::RESOURCE), potion = item("Potion de vie", Category::POTION),
             ring = item("Épée gravée", Category::EQUIPMENT, Slot::RING);
    // The null stands for an empty place in the bag, which must be skipped even when the search is
    // empty.
    std::vector<const ItemData*> bag = {&sword, nullptr, &belt, &heart, &potion, &ring};
    ItemFilterBar bar;
    struct Case {
        const char* search;
        std::vector<std::string> found;
    };
    // Spaces around the search are dropped, so "   " filters nothing and " épée d'app " becomes
    // "epee d'app", the start of "epee d'apprenti". What is left is looked for as one piece: "de
    // vie" is found, "vie de" is not.
    for (auto& [search, found] : std::vector<Case>{
             {"", {"Épée d'apprenti", "Lien du marcheur", "Cœur de braise", "Potion de vie", "Épée gravée"}},
             {"   ", {"Épée d'apprenti", "Lien du marcheur", "Cœur de braise", "Potion de vie", "Épée gravée"}},
             {"EPEE", {"Épée d'apprenti", "Épée gravée"}},
             {"épée", {"Épée d'apprenti", "Épée gravée"}},
             {" épée d'app ", {"Épée d'apprenti"}},
             {"oe", {"Cœur de braise"}},
             {"ceinture", {"Lien du marcheur"}},
             {"anneau", {"Épée gravée"}},
             {"de vie", {"Potion de vie"}},
             {"vie de", {}},
         }) {
        // One bar serves all rows, since each text replaces the one before. No sort is chosen, so
        // the results stay in bag order.
        bar.set_search_text(search);
        EXPECT_EQ(names(bar.filtered(bag)), found) << '"' << search << '"';
    }
}

TEST_F(ItemFilterBarTest, FilteredKeepsEntriesAndDropsThoseWithoutItem) {
    ItemData a = item("Bottes"), b = item("Arc");
    // An entry that knows its place. filtered() hands back whole entries, so the caller can still
    // tell which slot an item came from after the sort.
    struct Slot_ {
        int index;
        const ItemData* item;
    };
    std::vector<Slot_> slots = {{0, &a}, {1, nullptr}, {2, &b}};
    ItemFilterBar bar;
    bar.choose_sort(Sort::NAME);
    // The callback says which item an entry holds. Entry 1 holds none and is dropped, then "Arc"
    // (index 2) goes before "Bottes" (index 0).
    auto out = bar.filtered<Slot_>(slots, [](const Slot_& s) { return s.item; });
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].index, 2);
    EXPECT_EQ(out[1].index, 0);
}

TEST_F(ItemFilterBarTest, SortOrdersBothWays) {
    ItemData sword = item("Épée", Category::EQUIPMENT, Slot::WEAPON, 5),
             hat = item("Chapeau", Category::EQUIPMENT, Slot::HAT, 2),
             cosmetic_hat = item("Bonnet", Category::EQUIPMENT, Slot::HAT, 1),
             pet = item("Renard", Category::EQUIPMENT, Slot::PET, 3),
             potion = item("Potion", Category::POTION, Slot::NONE, 1),
             ore = item("Minerai", Category::RESOURCE, Slot::NONE, 9), good = rolled("Arc fin", 9),
             poor = rolled("Arc brut", 2);
    cosmetic_hat.is_cosmetic = true;
    // The bag mixes ties and special cases: four items of level 1, two hats of which one is
    // cosmetic, and two bows rated 0.9 and 0.2 while the other items have no rating.
    std::vector<const ItemData*> bag = {&potion, &sword, &ore, &hat, &pet, &cosmetic_hat, &good, &poor};
    struct Case {
        Sort mode;
        bool descending;
        std::vector<std::string> order;
    };
    // Ties fall back to the name: at level 1 the order is Arc brut, Arc fin, Bonnet, Potion. ROLL
    // puts the best first when not descending (0.9, 0.2, then the unrated by name), and descending
    // turns the whole list round, unrated items first. "Épée" sorts as "epee", between Chapeau and
    // Minerai. BAG ignores the direction.
    for (auto& [mode, descending, order] : std::vector<Case>{
             {Sort::BAG, false, {"Potion", "Épée", "Minerai", "Chapeau", "Renard", "Bonnet", "Arc fin", "Arc brut"}},
             {Sort::BAG, true, {"Potion", "Épée", "Minerai", "Chapeau", "Renard", "Bonnet", "Arc fin", "Arc brut"}},
             {Sort::NAME, false, {"Arc brut", "Arc fin", "Bonnet", "Chapeau", "Épée", "Minerai", "Potion", "Renard"}},
             {Sort::NAME, true, {"Renard", "Potion", "Minerai", "Épée", "Chapeau", "Bonnet", "Arc fin", "Arc brut"}},
             {Sort::TYPE, false, {"Arc brut", "Arc fin", "Épée", "Chapeau", "Bonnet", "Renard", "Potion", "Minerai"}},
             {Sort::LEVEL, false, {"Arc brut", "Arc fin", "Bonnet", "Potion", "Chapeau", "Renard", "Épée", "Minerai"}},
             {Sort::ROLL, false, {"Arc fin", "Arc brut", "Bonnet", "Chapeau", "Épée", "Minerai", "Potion", "Renard"}},
             {Sort::ROLL, true, {"Renard", "Potion", "Minerai", "Épée", "Chapeau", "Bonnet", "Arc brut", "Arc fin"}},
         }) {
        ItemFilterBar bar;
        bar.choose_sort(mode);
        // A new bar takes over the direction left by the row before, so it is toggled only when it
        // differs.
        if (bar.descending() != descending) bar.toggle_direction();
        EXPECT_EQ(names(bar.filtered(bag)), order) << static_cast<int>(mode) << (descending ? " desc" : " asc");
    }
}

TEST_F(ItemFilterBarTest, EqualItemsKeepTheirBagOrderBothWays) {
    // Same name, so only the uid tells the two apart.
    ItemData first = item("Épée"), second = item("Épée");
    first.uid = 1;
    second.uid = 2;
    EXPECT_EQ(ItemFilterBar::compare(first, second, Sort::NAME), 0);
    // The descending order must come from the comparison, not from reversing the sorted list,
    // which would give uid 2 before uid 1.
    for (bool descending : {false, true}) {
        ItemFilterBar bar;
        bar.choose_sort(Sort::NAME);
        if (bar.descending() != descending) bar.toggle_direction();
        auto out = bar.filtered(std::vector<const ItemData*>{&first, &second});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0]->uid, 1) << descending;
        EXPECT_EQ(out[1]->uid, 2) << descending;
    }
}

TEST_F(ItemFilterBarTest, RollQualityWeighsTheTemplatesBestRolls) {
    test::FixtureDataRoot data;
    // Armor has equal bounds (5 and 5), so it is no roll and adds nothing to either side of the
    // quotient. Damage and vitality are the only stats that count.
    engine::Variant fields = {{"item_name", "Lame"},       {"category", 0},          {"equip_slot", 4},
                              {"damage_bonus_min", 0},     {"damage_bonus_max", 10}, {"vitality_bonus_min", 0},
                              {"vitality_bonus_max", 100}, {"armor_bonus_min", 5},   {"armor_bonus_max", 5}};
    data.write_item("Items/lame", fields);
    auto blade = ItemData::load_template("Items/lame", data.cache);
    ASSERT_TRUE(blade);
    ItemData copy = blade->copy_as_instance();
    int damage = game::bonus_stat_index("damage_bonus"), vitality = game::bonus_stat_index("vitality_bonus");
    copy.stats[damage] = 10;
    copy.stats[vitality] = 100;
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&copy, data.cache), 1.0);
    // (75 + 50) / (150 + 50) = 0.625: half the damage costs far more than half the vitality would.
    copy.stats[damage] = 5;  // weight 15 against vitality's 0.5
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&copy, data.cache), (5 * 15.0 + 100 * 0.5) / (10 * 15.0 + 100 * 0.5));
    // (195 + 50) / 200 = 1.225: the rating is not capped at 1.
    copy.stats[damage] = 13;  // pushed past its maximum by sacrifices
    EXPECT_GT(ItemFilterBar::roll_quality(&copy, data.cache), 1.0);

    ItemData fixed = item("Fixe");
    fixed.stat_min[damage] = fixed.stat_max[damage] = 4;
    // This roll alone would rate 0.5. The slot is what takes the pet out, as the cosmetic flag
    // does for the hat below.
    ItemData pet = rolled("Renard", 5);
    pet.equip_slot = Slot::PET;
    ItemData cosmetic = rolled("Bonnet", 5);
    cosmetic.is_cosmetic = true;
    ItemData potion = item("Potion", Category::POTION);
    ItemData orphan = rolled("Orphelin", 5);
    orphan.template_path = "Items/disparu";  // rated against its own bounds
    // -1 means "no rating" and stays apart from 0, the rating of an item whose rolls are all 0.
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(nullptr), -1.0);
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&fixed), -1.0);
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&pet), -1.0);
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&cosmetic), -1.0);
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&potion), -1.0);
    EXPECT_DOUBLE_EQ(ItemFilterBar::roll_quality(&orphan, data.cache), 0.5);
}

TEST_F(ItemFilterBarTest, LaterBarsStartWithTheLastChoice) {
    ItemFilterBar first;
    // Holds only because SetUp forgot the last choice.
    EXPECT_EQ(first.sort_mode(), Sort::BAG);
    // Bag order has no direction to turn, so the button is off until another mode is chosen.
    EXPECT_TRUE(first.direction_button()->is_disabled());
    int changes = 0;
    first.changed.connect([&] { ++changes; });
    first.choose_sort(Sort::LEVEL);
    first.toggle_direction();
    first.set_search_text("épée");
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(first.direction_button()->is_disabled());
    EXPECT_EQ(first.direction_button()->text(), "↓");
    EXPECT_EQ(first.direction_button()->tooltip(), "Plus haut niveau d'abord");

    // Clears the search but keeps the sort mode, and does so without the changed signal: the count
    // stays at 3.
    first.reset();
    EXPECT_EQ(first.search_text(), "");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(first.sort_mode(), Sort::LEVEL);

    ItemFilterBar later;
    EXPECT_EQ(later.sort_mode(), Sort::LEVEL);
    EXPECT_TRUE(later.descending());
    EXPECT_EQ(later.sort_menu()->text(), "Niveau");
    later.choose_sort(Sort::NAME);
    EXPECT_EQ(first.sort_mode(), Sort::LEVEL);  // an open bar keeps its own choice
}

}  // namespace

TEST_F(ItemFilterBarTest, EnterOrEscapeLeavesTheSearchFieldAndGoesNoFurther) {
    engine::test::UiTestScene scene;
    auto* bar = scene.add(std::make_unique<ItemFilterBar>());
    bar->set_size(engine::Vec2(400, 30));
    // The field's rectangle is read after a frame, once the bar has been given its size.
    scene.frame();
    engine::UiTextField* field = bar->search_field();
    const engine::Vec2 on_field = field->global_rect().center();
    for (const char* key : {"Escape", "Return", "Keypad Enter"}) {
        // Each key takes the focus away, so the field is clicked again for the next one.
        scene.click(on_field);
        ASSERT_TRUE(field->has_focus()) << key;
        EXPECT_TRUE(scene.key(engine::KeyNames::key_code_from_name(key))) << key << ": consumed";
        EXPECT_FALSE(field->has_focus()) << key;
    }
    // Without the focus, Escape is not the bar's to take.
    EXPECT_FALSE(scene.key(engine::KeyNames::key_code_from_name("Escape")));
    // A press elsewhere takes the focus away too.
    scene.click(on_field);
    // A point well away from the 400 x 30 bar.
    scene.click(engine::Vec2(790, 590));
    EXPECT_FALSE(field->has_focus());
}
