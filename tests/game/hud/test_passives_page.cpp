// The spell book's passives page over a real avatar: locked slots name their level, the
// default slot is the first open empty one, and a choice shows once the avatar's passives
// change.
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/passives_page.hpp"
#include "game/hud/spell_book_menu.hpp"
#include "game/player/player_world.hpp"

namespace velmora::test {

// Drives the passives page by setting the avatar's level and passives directly, opening the book,
// then pressing slot cards and passive rows. A press on a card picks the slot, and a press on a
// row puts that passive into it. The results are read from the avatar's progression and from the
// card labels, after a step that lets the page catch up. SetUp needs its order: the avatar and its
// full vitality and mana come before the book.
class PassivesPageTest : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override {
        peer = &offline();
        avatar = add_avatar(*peer, 0);
        avatar->stats()->vitality = avatar->stats()->effective_max_vitality();
        avatar->stats()->mana = avatar->stats()->effective_max_mana();
        book = peer->tree.root()->add_child(std::make_unique<game::SpellBookMenu>());
        step();
    }
    // Runs before the world is torn down and leaves the book on its spells page, whichever page
    // the test selected.
    void TearDown() override { book->select_page(game::SpellBookMenu::PAGE_SPELLS); }
    // Gives "?" when the card or its label is missing, so a broken node path fails the comparison
    // instead of crashing.
    std::string card_name(int slot) {
        game::PassivesPage* page = book->passives_page();
        engine::UiButton* card = page->slot_card(slot);
        auto* label = card ? dynamic_cast<engine::UiLabel*>(card->find("Line/Texts/Name")) : nullptr;
        return label ? label->text() : "?";
    }

    velmora::testing::GamePeer* peer = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    game::SpellBookMenu* book = nullptr;
};

TEST_F(PassivesPageTest, BelowTheFirstLevelEverySlotIsLocked) {
    // One level under the first threshold, 25, so no slot is open.
    avatar->stats()->level = 24;
    book->open(avatar);
    book->select_page(game::SpellBookMenu::PAGE_PASSIVES);
    game::PassivesPage* page = book->passives_page();
    ASSERT_TRUE(page->is_visible_in_tree());
    const char* levels[] = {"Niveau 25", "Niveau 50", "Niveau 75", "Niveau 100"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(page->slot_card(i)->is_disabled()) << i;
        EXPECT_EQ(card_name(i), levels[i]);
    }
    engine::UiButton* choose = page->row_button("robustesse");
    ASSERT_TRUE(choose);
    EXPECT_TRUE(choose->is_disabled());
    EXPECT_EQ(choose->tooltip(), "Ton premier emplacement de passif se débloque au niveau 25.");
}

TEST_F(PassivesPageTest, AChoiceFillsTheSelectedSlotAndMovesAnEquippedOne) {
    // Level 60 passes 25 and 50 but not 75: indexes 0 and 1 are open, index 2 is locked. With
    // index 0 filled, index 1 is selected.
    avatar->stats()->level = 60;
    avatar->progression().passives = {"robustesse", "", "", ""};
    book->open(avatar);
    book->select_page(game::SpellBookMenu::PAGE_PASSIVES);
    game::PassivesPage* page = book->passives_page();
    EXPECT_EQ(page->passive_slot(), 1) << "the first open empty slot";
    EXPECT_FALSE(page->slot_card(1)->is_disabled());
    EXPECT_TRUE(page->slot_card(2)->is_disabled());
    EXPECT_EQ(card_name(1), "Vide");
    page->row_button("esprit_vif")->press();
    step();
    EXPECT_EQ(avatar->progression().passives[1], "esprit_vif");
    EXPECT_NE(card_name(1), "Vide") << "the page follows the avatar's passives";

    // Slot 1 chosen, the passive of slot 2 moves there.
    page->slot_card(0)->press();
    EXPECT_EQ(page->passive_slot(), 0);
    engine::UiButton* moved = page->row_button("esprit_vif");
    ASSERT_TRUE(moved);
    // The label counts from 1 while passives count from 0, so index 1 reads "Emplacement 2".
    EXPECT_EQ(moved->text(), "Emplacement 2");
    EXPECT_FALSE(moved->is_disabled());
    moved->press();
    step();
    EXPECT_EQ(avatar->progression().passives[0], "esprit_vif");
    // The old slot must be emptied, or the same passive would be equipped twice.
    EXPECT_EQ(avatar->progression().passives[1], "");
}

}  // namespace velmora::test
