// The character sheet and its paragon page over a real avatar: the number forms, the
// refresh that follows the statistics at most once a frame while shown, and the paragon
// plan that is sent whole, kept on refusal and dropped when the confirmed points change.
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/character_stats_menu.hpp"
#include "game/hud/paragon_page.hpp"
#include "game/player/player_world.hpp"
#include "game/shell/dialogue_manager.hpp"

namespace velmora::test {

using game::CharacterStatsMenu;
using game::ParagonPage;

TEST(CharacterSheetNumbers, NumbersKeepTheirWholeDigitsAndAtMostTwoDecimals) {
    const struct {
        double value;
        const char* plain;
        const char* with_sign;
    } cases[] = {{100, "100", "+100"}, {2.5, "2.5", "+2.5"},    {3.333, "3.33", "+3.33"}, {0, "0", "+0"},
                 {-30, "-30", "-30"},  {1000, "1000", "+1000"}, {0.004, "0", "+0"},       {12.10, "12.1", "+12.1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterStatsMenu::_fmt(c.value), c.plain) << c.value;
        EXPECT_EQ(CharacterStatsMenu::_signed(c.value), c.with_sign) << c.value;
    }
    // Digits are grouped by three from the right, and the minus stays outside the grouping: -45000
    // reads "-45 000". Below 1000 no gap appears.
    EXPECT_EQ(CharacterStatsMenu::_thousands(1234567), "1 234 567");
    EXPECT_EQ(CharacterStatsMenu::_thousands(1200), "1 200");
    EXPECT_EQ(CharacterStatsMenu::_thousands(999), "999");
    EXPECT_EQ(CharacterStatsMenu::_thousands(-45000), "-45 000");
}

// A stat is quoted one of two ways: what one point brings when that is at least one unit (armor,
// +3.33), or how many points make one unit when a single point brings less (15 points for +1 %).
TEST(CharacterSheetNumbers, ParagonCostLines) {
    EXPECT_EQ(ParagonPage::cost_text("armor_bonus"), "1 point = +3.33");
    EXPECT_EQ(ParagonPage::cost_text("vitality_bonus"), "1 point = +2");
    EXPECT_EQ(ParagonPage::cost_text("crit_chance_bonus"), "15 points = +1 %");
    EXPECT_EQ(ParagonPage::cost_text("spell_range_bonus"), "2 points = +1 px");
    EXPECT_EQ(ParagonPage::cost_text("summon_count_bonus"), "100 points = +1");
}

// The tree owns both the avatar and the sheet, so these raw pointers hold only as long as the
// peer's tree. Tests call open themselves, after setting the levels and points they need.
class CharacterSheet : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override {
        peer = &offline();
        avatar = add_avatar(*peer, 0);
        avatar->character_name = "Ana";
        sheet = peer->tree.root()->add_child(std::make_unique<CharacterStatsMenu>());
        step();
    }
    // Tests that end on the paragon page go back to the other tab here; the pointer is still null
    // if SetUp stopped before the sheet was made.
    void TearDown() override {
        if (sheet) sheet->select_tab(false);
    }
    velmora::testing::GamePeer* peer = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    CharacterStatsMenu* sheet = nullptr;
};

TEST_F(CharacterSheet, VitalityShowsWithoutReopeningOnceAFrameWhileShown) {
    sheet->open(avatar);
    EXPECT_EQ(sheet->gauge_value("Vitalité"), "10 / 1000");
    // Read after open, so that only rebuilds caused by the changes below are counted.
    const int before = sheet->refresh_count();
    game::CharacterStats* stats = avatar->stats();
    stats->heal(250);
    stats->heal(40);
    stats->restore_mana(5);
    step();
    EXPECT_EQ(sheet->refresh_count(), before + 1) << "three changes, one rebuild";
    // 10 at the start, plus 250 and 40, makes 300: the single rebuild shows the sum of the heals,
    // not just the first one.
    EXPECT_EQ(sheet->gauge_value("Vitalité"), "300 / 1000");
    sheet->close();
    stats->heal(100);
    step();
    EXPECT_EQ(sheet->refresh_count(), before + 1) << "hidden, it costs nothing";
}

TEST_F(CharacterSheet, PassiveHintFollowsTheLevel) {
    const struct {
        int64_t level;
        const char* hint;
    } cases[] = {
        {10, "Premier emplacement de passif au niveau 25 (Grimoire, onglet Passifs)."},
        {60, "Aucun passif choisi : choisis-les dans l'onglet Passifs du Grimoire (2 emplacement(s) débloqué(s))."}};
    for (const auto& c : cases) {
        // The level is set while the sheet is closed, so the hint comes from the rebuild that open
        // makes. Level 10 is under the first slot at 25; level 60 has two slots unlocked and none
        // filled.
        avatar->stats()->level = c.level;
        sheet->open(avatar);
        ASSERT_GE(sheet->passive_rows()->child_count(), 1);
        auto* hint = dynamic_cast<engine::UiLabel*>(sheet->passive_rows()->child(0));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text(), c.hint);
        sheet->close();
    }
}

// Free points are the paragon level less the confirmed points less the pending ones: 30 - 20
// leaves 10 here. The minus button only takes back pending points, which is why it starts disabled
// despite the 20 confirmed.
TEST_F(CharacterSheet, TheParagonPlanIsSentWholeAndDroppedWhenConfirmed) {
    avatar->progression().paragon_level = 30;
    avatar->progression().paragon_points = engine::Variant{{"vitality_bonus", 20}};
    sheet->open(avatar);
    sheet->select_tab(true);
    ParagonPage* page = sheet->paragon_page();
    EXPECT_EQ(page->points_label()->text(), "10 point(s) libre(s) sur 30");
    EXPECT_TRUE(page->validate_button()->is_disabled());
    ASSERT_TRUE(page->minus_button("vitality_bonus"));
    EXPECT_TRUE(page->minus_button("vitality_bonus")->is_disabled()) << "confirmed points stay";

    page->change_pending("vitality_bonus", true, {.shift = true});  // 10, all that is free
    EXPECT_EQ(page->pending().at("vitality_bonus"), 10);
    page->change_pending("mana_bonus", true);
    EXPECT_EQ(page->pending().count("mana_bonus"), 0u) << "nothing left to give";
    // Shift takes back all 10 pending points, so the five single steps that follow leave exactly 5
    // in the plan.
    page->change_pending("vitality_bonus", false, {.shift = true});
    page->change_pending("vitality_bonus", true);
    page->change_pending("vitality_bonus", true);
    page->change_pending("vitality_bonus", true);
    page->change_pending("vitality_bonus", true);
    page->change_pending("vitality_bonus", true);
    EXPECT_EQ(page->validate_button()->text(), "Valider (5 point(s))");
    // The plan adds to what is confirmed: 20 + 5 gives 25, and 30 - 25 leaves the 5 free points
    // read below.
    page->validate();
    // Offline the avatar applies it at once: 25 confirmed, nothing pending.
    EXPECT_EQ(avatar->progression().paragon_points.value("vitality_bonus", 0), 25);
    EXPECT_TRUE(page->pending().empty());
    EXPECT_EQ(page->points_label()->text(), "5 point(s) libre(s) sur 30");
}

// The page checks a plan against the level it can see, but the rule checks again on validation.
// Lowering the level between the two makes a plan of 200 points meet a level of 50.
TEST_F(CharacterSheet, ARefusedPlanKeepsItsPendingPoints) {
    avatar->progression().paragon_level = 300;
    sheet->open(avatar);
    sheet->select_tab(true);
    ParagonPage* page = sheet->paragon_page();
    page->change_pending("summon_count_bonus", true);
    EXPECT_EQ(page->pending().at("summon_count_bonus"), 100) << "whatever key, 100 at a time";
    // 200 points are still free after the first 100, so it is the stat's limit that stops this at
    // 100, not a lack of points.
    page->change_pending("crit_chance_bonus", true, {.ctrl = true});
    EXPECT_EQ(page->pending().at("crit_chance_bonus"), 100) << "never beyond the stat's limit";
    ASSERT_TRUE(page->plus_button("crit_chance_bonus"));
    EXPECT_TRUE(page->plus_button("crit_chance_bonus")->is_disabled());
    // The account has fewer levels than the avatar believed: the rule refuses.
    avatar->progression().paragon_level = 50;
    page->validate();
    // No entry and an entry of 0 both mean nothing was confirmed.
    EXPECT_TRUE(avatar->progression().paragon_points.empty() ||
                avatar->progression().paragon_points.value("crit_chance_bonus", 0) == 0);
    // The plan survives the refusal, so the player can adjust it without entering it again.
    EXPECT_EQ(page->pending().at("crit_chance_bonus"), 100);
}

TEST_F(CharacterSheet, TheResetAnswerActsOnlyForItsSubject) {
    // The box must be installed before ask_reset, since the answer is given through
    // DialogueManager::current().
    game::DialogueManager::install(peer->tree);
    avatar->progression().paragon_level = 30;
    avatar->progression().paragon_points = engine::Variant{{"armor_bonus", 12}};
    avatar->inventory().sivres = 5000;
    sheet->open(avatar);
    sheet->select_tab(true);
    ParagonPage* page = sheet->paragon_page();
    EXPECT_EQ(page->reset_button()->text(), "Réinitialiser (1 200 sivres)");
    // The first argument names whom the question was about, -1 being the avatar itself, and the
    // second is the option pressed, 0 to confirm. A confirmation for another subject must change
    // nothing, even with points to reset and enough sivres to pay.
    page->answer_reset(1, 0);  // asked for a hero that is not shown
    EXPECT_EQ(avatar->progression().paragon_points.value("armor_bonus", 0), 12);
    page->answer_reset(-1, 1);  // "Annuler"
    EXPECT_EQ(avatar->progression().paragon_points.value("armor_bonus", 0), 12);
    page->ask_reset();
    // This goes through the real question, so the subject passed along by ask_reset is tested too.
    game::DialogueManager::current()->choose(0);
    EXPECT_EQ(avatar->progression().paragon_points.value("armor_bonus", 0), 0);
    EXPECT_EQ(avatar->inventory().sivres, 3800);
    // 5000 - 1200 leaves 3800, still enough for another reset: the button is disabled because no
    // confirmed point is left.
    EXPECT_TRUE(page->reset_button()->is_disabled());
}

}  // namespace velmora::test
