// The hero cards on the owner's client of a real server: one card per hero of the roster, the
// K.O. label counting down from the mirror, and a card press choosing who receives orders.
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_card.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/hud/hero_roster.hpp"
#include "hero_world.hpp"

namespace velmora::testing {
namespace {

class HeroRosterTest : public HeroWorld {};

TEST_F(HeroRosterTest, CardsFollowTheTeamShowTheKnockOutAndChooseWhoIsOrdered) {
    start_server();
    const std::string lead = character("alice", "Arlette", "brask");
    const std::string h1 = character("alice", "Brune", "brask");
    GamePeer* c = leading("alice", lead, {h1});
    game::PlayerCharacter* h = hero(c, 0);
    ASSERT_NE(h, nullptr);
    auto* roster = c->tree.root()->add_child(std::make_unique<game::HeroRoster>());
    world.fixed_steps = true;
    world.step(20);
    EXPECT_TRUE(roster->is_visible());
    ASSERT_EQ(roster->card_slots(), (std::vector<int>{0}));
    game::HeroCard* card = roster->card_of(0);
    EXPECT_EQ(roster->toggle_button()->text(), "▾ Héros (ordres : tous)");
    EXPECT_FALSE(card->ko_label().is_visible());

    h->stats()->take_damage(1.0e7, nullptr, false, 0.0, false, "Coup", false, game::SpellData::HIT_MELEE);
    world.step(40);  // 1 s
    EXPECT_TRUE(card->ko_label().is_visible());
    const std::string ko = card->ko_label().text();
    EXPECT_TRUE(ko == "K.O.\n9 s" || ko == "K.O.\n10 s") << ko;

    // Pressing the card orders that hero alone; pressing it again, every hero.
    card->pressed.emit(0);
    EXPECT_EQ(game::HeroOrderInput::selection(), 0);
    EXPECT_EQ(roster->toggle_button()->text(), "▾ Héros (ordres : Brune)");
    EXPECT_EQ(card->border_color(), game::HeroCard::COLOR_SELECTED);
    card->pressed.emit(0);
    EXPECT_EQ(game::HeroOrderInput::selection(), -1);
    EXPECT_EQ(card->border_color(), game::HeroCard::COLOR_KO);
}

}  // namespace
}  // namespace velmora::testing
