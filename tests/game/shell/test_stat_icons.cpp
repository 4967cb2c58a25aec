// The stat vocabulary and item tooltips: the number format, labels in both languages, the
// lines of cosmetic, pet and overmax items, and which shown tooltips get their colours.
#include <gtest/gtest.h>

#include "engine/i18n/translation_service.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/item_record.hpp"
#include "game/data/stat_table.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"
#include "support/temp_dir.hpp"

using namespace velmora;
using game::ItemData;
using game::StatIcons;

namespace {

// Turns a stat's key into its index, which stats, stat_min and stat_max have in common.
int stat(std::string_view key) { return game::bonus_stat_index(key); }

// The level of 7 is what puts "Niveau requis: 7" into the expected tooltips below.
ItemData equipment(std::string name, ItemData::EquipSlot slot = ItemData::EquipSlot::WEAPON) {
    ItemData d;
    d.item_name = std::move(name);
    d.category = ItemData::Category::EQUIPMENT;
    d.equip_slot = slot;
    d.level_required = 7;
    return d;
}

// The value is not clamped to the range: several tests put it above the maximum on purpose to get
// an overmax item.
void set_range(ItemData& d, std::string_view key, double low, double high, double value) {
    d.stat_min[stat(key)] = low;
    d.stat_max[stat(key)] = high;
    d.stats[stat(key)] = value;
}

// The game's translation in the language asked for, over the packaged tables.
struct Language {
    // The order of the members matters: loc is built on service, so service must come first and be
    // destroyed last.
    test::TempDir dir;
    engine::TranslationService service;
    game::Loc loc{service};
    // The settings file lies in a fresh directory, so no saved choice can override the code passed
    // in. The language holds as long as the object lives; without one, the labels come out in
    // French.
    explicit Language(const char* code) {
        game::Loc::Setup s;
        s.system_language = code;
        s.settings_file = dir.path / "language.cfg";
        loc.start(s);
    }
};

// The registry is static and shared by all tests, so it is emptied on both sides of each one. The
// registry sizes expected below count from zero.
struct StatIconsTest : ::testing::Test {
    void SetUp() override { StatIcons::clear_registry(); }
    void TearDown() override { StatIcons::clear_registry(); }
};

TEST_F(StatIconsTest, NumberFormat) {
    struct Case {
        double value;
        const char* fmt;
        const char* sign;
    };
    // Numbers keep at most two decimals, rounded, with trailing zeros dropped: 12.346 gives 12.35
    // and 7.999 gives 8. A value that rounds to zero loses its minus sign, so -0.004 reads "0" and
    // "+0". Large numbers get neither grouping nor an exponent.
    for (auto [value, fmt, sign] : std::vector<Case>{
             // clang-format off
             {10, "10", "+10"},       {100, "100", "+100"},   {0, "0", "+0"},          {0.5, "0.5", "+0.5"},
             {2.5, "2.5", "+2.5"},    {12.346, "12.35", "+12.35"}, {7.999, "8", "+8"}, {1.999, "2", "+2"},
             {0.004, "0", "+0"},      {-0.004, "0", "+0"},    {-1.5, "-1.5", "-1.5"},  {-3.5, "-3.5", "-3.5"},
             // clang-format on
             {1234567, "1234567", "+1234567"},
         }) {
        EXPECT_EQ(StatIcons::fmt(value), fmt) << value;
        EXPECT_EQ(StatIcons::signed_amount(value), sign) << value;
    }
}

TEST_F(StatIconsTest, VocabularyCoversEveryBonusStat) {
    // A stat added to BONUS_STATS without a vocabulary entry and an icon fails here.
    for (auto key : game::BONUS_STATS) {
        ASSERT_NE(StatIcons::find(key), nullptr) << key;
        EXPECT_FALSE(StatIcons::stat_icon_path(key).empty()) << key;
    }
    EXPECT_EQ(StatIcons::stat_icon_path("mana_regen_bonus"), "Art/ui/stat_icons/stat_regen_mana.png");
    // Invisibility has a label but no icon, and the empty path says so. Its label is a fixed
    // sentence that leaves the amount out.
    EXPECT_EQ(StatIcons::stat_icon_path("invisibility"), "");
    EXPECT_EQ(StatIcons::stat_label("damage_bonus_percent", 12), "Dommages: +12%");
    EXPECT_EQ(StatIcons::stat_label("damage_bonus_percent", -3), "Dommages: -3%");
    EXPECT_EQ(StatIcons::stat_label("invisibility", 1), "Invisible : les monstres perdent ta trace");
    // An unknown key comes back as its own label, without the amount.
    EXPECT_EQ(StatIcons::stat_label("made_up", 4), "made_up");
    // The name is the label without its amount and percent sign, so the flat and the percent
    // variant of a stat share one name.
    EXPECT_EQ(StatIcons::stat_name("heal_bonus"), "Soins");
    EXPECT_EQ(StatIcons::stat_name("heal_bonus_percent"), "Soins");
    // The vocabulary object must give the same answers as the static functions.
    EXPECT_EQ(StatIcons::vocabulary().stat_label("armor_bonus", 20), "Armure: +20");
    EXPECT_EQ(StatIcons::vocabulary().mana_icon(), "Art/ui/stat_icons/stat_mana.png");
}

TEST_F(StatIconsTest, EnglishLabels) {
    Language english("en");
    EXPECT_EQ(StatIcons::stat_label("damage_bonus_percent", 12), "Damage: +12%");
    // Rounding comes before the sign is chosen, so a tiny negative amount reads "+0" in a label
    // too.
    EXPECT_EQ(StatIcons::stat_label("spell_range_bonus", -0.001), "Spell range: +0 px");
    EXPECT_EQ(StatIcons::stat_name("heal_bonus_percent"), "Healing");
    // Every label format has its English entry ("Mana" is the same word in both).
    for (auto& e : StatIcons::STATS)
        if (e.key != "mana_bonus") {
            EXPECT_NE(game::Loc::t(e.format), e.format) << e.key;
        }
}

TEST_F(StatIconsTest, CosmeticTooltipEndsAfterItsMark) {
    ItemData hat = equipment("Bonnet", ItemData::EquipSlot::HAT);
    hat.is_cosmetic = true;
    hat.quantity = 2;
    // This stat and the required level are set to prove that they stay out: a cosmetic item's
    // tooltip ends at its mark.
    set_range(hat, "vitality_bonus", 0, 10, 40);  // above its maximum: still a green frame
    EXPECT_EQ(StatIcons::item_tooltip_text(hat), "Bonnet\nQuantité: 2\nCosmétique : change seulement l'apparence");
    // No line has a kind to colour, so the text is not registered.
    EXPECT_EQ(StatIcons::registry_size(), 0u);
    auto frame = StatIcons::item_frame_color(&hat);
    // A value of 40 over a maximum of 10 would call for the overmax frame; being cosmetic takes
    // precedence.
    EXPECT_EQ(frame.g, StatIcons::COSMETIC_FRAME_COLOR.g);
    Language english("en");
    EXPECT_EQ(StatIcons::item_tooltip_text(hat), "Bonnet\nQuantity: 2\nCosmetic: changes only the look");
}

TEST_F(StatIconsTest, PetTooltipShowsWhatFeedingBrings) {
    ItemData fox = equipment("Renard", ItemData::EquipSlot::PET);
    // The family key is turned into a readable name: the underscore becomes a space and the words
    // get capitals, "Renard Roux".
    fox.pet_family = "renard_roux";
    fox.pet_kills = 3;
    fox.pet_kills_to_max = 100;
    // At a value of 0 the pet has gained nothing yet, so its line announces the maximum of 10
    // instead of "+0".
    set_range(fox, "vitality_bonus", 0, 10, 0);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Renard", ""},
        {"Niveau requis: 7", ""},
        {"Nourrissage (Renard Roux): 3 / 100", ""},
        {"Vitalité: +10 une fois nourri au maximum", ""},
    };
    EXPECT_EQ(StatIcons::item_tooltip_entries(fox), expected);
    fox.stats[stat("vitality_bonus")] = 4;
    // The fraction 0.5 shows as 15 %, not 50 %, and adds two lines, which moves the stat line from
    // index 3 to 5.
    fox.pet_overmax = 0.5;
    fox.boosted_stats = {"vitality_bonus"};
    expected = {
        {"Renard", ""},
        {"Niveau requis: 7", ""},
        {"Nourrissage (Renard Roux): 3 / 100", ""},
        {"Overmax: +15%", ""},
        {"Vitesse et rayon de ramassage: +15%", ""},
        {"Vitalité: +4 (max 10)", "boost"},
    };
    EXPECT_EQ(StatIcons::item_tooltip_entries(fox), expected);
    Language english("en");
    EXPECT_EQ(StatIcons::item_tooltip_entries(fox)[5].first, "Vitality: +4 (max 10)");
    // Back at 0 the line returns to the unfed wording, even though the overmax and the boost are
    // still set.
    fox.stats[stat("vitality_bonus")] = 0;
    EXPECT_EQ(StatIcons::item_tooltip_entries(fox)[5].first, "Vitality: +10 once fully fed");
}

TEST_F(StatIconsTest, OvermaxItemTooltipLeavesTheItemAsItWas) {
    ItemData blade = equipment("Lame");
    set_range(blade, "damage_bonus", 0, 10, 12);  // sacrifices pushed it past its maximum
    set_range(blade, "armor_bonus", -5, -1, -3);
    blade.mystic_stat = "damage_bonus";
    blade.locked = true;
    // Written out before any tooltip is built, to be compared with the same item afterwards.
    const engine::Variant before = game::ItemRecord::write(blade);
    // The quality is 12 measured on the range 0 to 10, so it passes 100 %. The armour roll sits in
    // the middle of -5 to -1 and does not pull it down. The "Mystique" mark goes on the line of
    // the stat named in mystic_stat.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Lame", ""},
        {"Niveau requis: 7", ""},
        {"Verrouillé : ne peut être ni fondu ni sacrifié", ""},
        {"Qualité du jet : 120 %", ""},
        {"Retouché par la Mystique : seule la ligne \"Dommages\" peut encore changer", ""},
        {"Dommages: +12 (0 - 10) — Mystique", ""},
        {"Armure: -3 (-5 - -1)", "malus"},
    };
    EXPECT_EQ(StatIcons::item_tooltip_entries(blade), expected);
    // No first roll recorded: the cap reads from the current value, and stays unrecorded.
    EXPECT_EQ(StatIcons::overmax_suffix(blade, "damage_bonus"), " | Overmax: 15.6");
    // The blade has no healing stat, so there is no cap to show.
    EXPECT_EQ(StatIcons::overmax_suffix(blade, "heal_bonus"), "");
    // The result is dropped: the call is made to see whether it changes the item. Comparing the
    // dumps covers all that the record writes.
    StatIcons::item_tooltip_text(blade);
    EXPECT_EQ(game::ItemRecord::write(blade).dump(), before.dump());
    EXPECT_FALSE(blade.initial_roll("damage_bonus").has_value());
    EXPECT_EQ(StatIcons::item_frame_color(&blade).r, StatIcons::OVERMAX_FRAME_COLOR.r);
    // With no item the frame colour is fully transparent, so an empty slot needs no check of its
    // own before asking.
    EXPECT_EQ(StatIcons::item_frame_color(nullptr).a, 0.0);

    Language english("en");
    auto lines = StatIcons::item_tooltip_entries(blade);
    EXPECT_EQ(lines[3].first, "Roll quality: 120 %");
    EXPECT_EQ(lines[4].first, "Reworked by the Mystic: only the \"Damage\" line can still change");
    EXPECT_EQ(lines[5].first, "Damage: +12 (0 - 10) — Mystic");
    // The cap of 15.6 is 1.3 times the current roll of 12, and the suffix reads the same in both
    // languages.
    EXPECT_EQ(StatIcons::overmax_suffix(blade, "damage_bonus"), " | Overmax: 15.6");
}

TEST_F(StatIconsTest, ShownTooltipsGetTheirRegisteredColours) {
    ItemData ring = equipment("Anneau", ItemData::EquipSlot::RING);
    set_range(ring, "armor_bonus", -5, -1, -2);
    set_range(ring, "mana_bonus", 0, 10, 5);
    ring.boosted_stats = {"mana_bonus"};
    ring.quantity = 3;
    std::string text = StatIcons::item_tooltip_text(ring);
    // One text makes one entry, however many coloured lines it has.
    ASSERT_EQ(StatIcons::registry_size(), 1u);
    // Lines: name, quantity, level, quality, mana (boost), armour (malus).
    std::map<int, std::string> kinds = {{4, "boost"}, {5, "malus"}};
    // The keys are line numbers counted from 0, and lines without a kind are left out. Mana comes
    // before armour although armour was set first: the order of the lines does not follow the
    // order of the calls.
    EXPECT_EQ(StatIcons::tooltip_kinds(text), kinds);

    // Another quantity, and lines a window put around the tooltip.
    std::string shown = "Clic pour retirer\n" + text + "\nÉquipé";
    shown.replace(shown.find("Quantité: 3"), 11, "Quantité: 9");
    // The line added on top moves the kinds down by one, from 4 and 5 to 5 and 6. The line added
    // below has no kind, and the changed quantity does not stop the match.
    kinds = {{5, "boost"}, {6, "malus"}};
    EXPECT_EQ(StatIcons::tooltip_kinds(shown), kinds);

    auto control = StatIcons::make_tooltip_control(shown);
    ASSERT_NE(control, nullptr);
    auto* column = dynamic_cast<engine::UiBox*>(control->child(0));
    ASSERT_NE(column, nullptr);
    // Six lines of the item plus the two put around them.
    ASSERT_EQ(column->child_count(), 8);
    auto* malus = dynamic_cast<engine::UiLabel*>(column->child(6));
    EXPECT_EQ(malus->theme_color("text_color").r, StatIcons::MALUS_COLOR_DARK.r);
    EXPECT_EQ(malus->theme_color("text_color").g, StatIcons::MALUS_COLOR_DARK.g);

    // A text that contains no registered tooltip gets no control at all.
    EXPECT_EQ(StatIcons::make_tooltip_control("Un texte sans objet"), nullptr);
}

TEST_F(StatIconsTest, AShorterTooltipInsideALongerOneDoesNotColourIt) {
    // The short one's lines start the long one's: the long one is shown with its own kinds.
    ItemData plain = equipment("Anneau", ItemData::EquipSlot::RING);
    set_range(plain, "mana_bonus", 0, 10, 10);
    plain.boosted_stats = {"mana_bonus"};
    // Copied once the boost is set, so both rings share their name, level and mana lines and
    // differ by the armour line added next.
    ItemData longer = plain;
    set_range(longer, "armor_bonus", -5, -1, -2);
    StatIcons::item_tooltip_text(plain);
    std::string text = StatIcons::item_tooltip_text(longer);
    std::map<int, std::string> kinds = {{3, "boost"}, {4, "malus"}};
    EXPECT_EQ(StatIcons::tooltip_kinds(text), kinds);
    // And registered the other way round.
    StatIcons::clear_registry();
    text = StatIcons::item_tooltip_text(longer);
    StatIcons::item_tooltip_text(plain);
    EXPECT_EQ(StatIcons::tooltip_kinds(text), kinds);
}

TEST_F(StatIconsTest, RegistryStartsOverPastItsLimit) {
    ItemData ring = equipment("Anneau", ItemData::EquipSlot::RING);
    set_range(ring, "armor_bonus", -5, -1, -2);
    std::string first = StatIcons::item_tooltip_text(ring);
    // Each pass uses a new level, from 101 up, because a text already registered would not add an
    // entry.
    for (size_t i = 1; i <= StatIcons::REGISTRY_LIMIT; ++i) {
        ring.level_required = static_cast<int64_t>(100 + i);
        StatIcons::item_tooltip_text(ring);
    }
    // The first text and the loop's make one more than the limit: the size is allowed to pass it
    // by one before anything is dropped.
    EXPECT_EQ(StatIcons::registry_size(), StatIcons::REGISTRY_LIMIT + 1);
    EXPECT_FALSE(StatIcons::tooltip_kinds(first).empty());
    ring.level_required = 99999;
    // The next new text finds the registry past its limit, empties it whole and then registers
    // itself, which leaves 1.
    StatIcons::item_tooltip_text(ring);
    EXPECT_EQ(StatIcons::registry_size(), 1u);
    // Texts built earlier lose their colours at that point, so a tooltip still in use has to be
    // built again to get them back.
    EXPECT_TRUE(StatIcons::tooltip_kinds(first).empty());
}

}  // namespace

namespace {

TEST_F(StatIconsTest, BadgesFollowTheItemShownAndAreMadeOnce) {
    engine::UiControl holder;
    // The size is set before the badges are placed, because the mystic one is positioned from the
    // holder's width.
    holder.set_size(engine::Vec2(56, 56));
    StatIcons::refresh_mystic_badge(holder, nullptr);
    EXPECT_EQ(holder.child_count(), 0) << "nothing is made while nothing is needed";

    ItemData blade = equipment("Lame");
    blade.locked = true;
    blade.mystic_stat = "damage_bonus";
    StatIcons::refresh_mystic_badge(holder, &blade);
    auto* lock = dynamic_cast<engine::UiControl*>(holder.find_child("LockBadge"));
    auto* mark = dynamic_cast<engine::UiControl*>(holder.find_child("MysticBadge"));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(lock->rect().position, engine::Vec2(1, 1));
    // The badge is 16 wide and keeps 1 from the right edge: 56 - 1 - 16 = 39.
    EXPECT_EQ(mark->rect().position, engine::Vec2(56 - 1 - 16, 1));
    EXPECT_TRUE(lock->is_visible());

    blade.locked = false;
    StatIcons::refresh_mystic_badge(holder, &blade);
    // A badge no longer needed is hidden and kept, so the pointer stays valid and repeated
    // refreshes do not pile up children.
    EXPECT_EQ(holder.find_child("LockBadge"), lock);
    EXPECT_FALSE(lock->is_visible());
    EXPECT_TRUE(mark->is_visible());
    EXPECT_EQ(holder.child_count(), 2);

    const auto& padlock = StatIcons::lock_texture();
    ASSERT_NE(padlock, nullptr);
    EXPECT_EQ(padlock->size(), engine::Vec2(24, 24));
    // The padlock picture is made once and shared by later calls.
    EXPECT_EQ(StatIcons::lock_texture(), padlock);
}

}  // namespace
