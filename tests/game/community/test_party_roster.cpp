// The party roster: cards leader first, kept by peer id while the members stay, each
// member's figures read as numbers with their defaults, the toggle's count, and the member
// menu's actions by who opens it on whom.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_manager.hpp"
#include "game/community/party_member_card.hpp"
#include "game/community/party_roster.hpp"

namespace velmora::game {
namespace {

struct RosterTest : ::testing::Test {
    RosterTest() {
        parties = tree.root()->add_child(std::make_unique<PartyManager>());
        roster = tree.root()->add_child(std::make_unique<PartyRoster>());
        roster->bind(*parties);
    }
    void group(int leader, std::vector<std::pair<int, std::string>> members) {
        parties->my_group_id = 1;
        parties->my_leader = leader;
        parties->my_members = std::move(members);
        parties->party_changed.emit();
    }
    std::vector<std::string> menu_buttons() const {
        std::vector<std::string> out;
        engine::UiControl* menu = roster->menu();
        if (!menu) return out;
        engine::Node* column = menu->find("Panel/Column");
        for (int i = 0; column && i < column->child_count(); ++i)
            if (dynamic_cast<engine::UiButton*>(column->child(i))) out.push_back(column->child(i)->name());
        return out;
    }
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    PartyManager* parties = nullptr;
    PartyRoster* roster = nullptr;
};

TEST_F(RosterTest, LeaderFirstCardsKeptByPeerAndHiddenOutsideAGroup) {
    EXPECT_FALSE(roster->is_visible());
    // The own peer is 0 without a network; Bea leads.
    group(5, {{0, "Moi"}, {5, "Bea"}, {7, "Cyd"}});
    EXPECT_TRUE(roster->is_visible());
    EXPECT_EQ(roster->card_peers(), (std::vector<int>{5, 0, 7}));
    EXPECT_TRUE(roster->card_of(5)->crown_shown());
    EXPECT_FALSE(roster->card_of(0)->crown_shown());
    EXPECT_EQ(roster->toggle_button()->text(), "▾ Groupe (3/6)");

    // A state with the same members (a mark set) keeps the very cards and their portraits.
    PartyMemberCard* bea = roster->card_of(5);
    const engine::Variant look{
        {"class_id", "brask"},
        {"gender", "male"},
        {"colors", engine::Variant::array(
                       {engine::Variant{{"r", 1}, {"g", 0}, {"b", 0}}, engine::Variant{{"r", 0}, {"g", 1}, {"b", 0}},
                        engine::Variant{{"r", 0}, {"g", 0}, {"b", 1}}, engine::Variant{{"r", 1}, {"g", 1}, {"b", 1}}})},
        // A path that names no item template counts as no item.
        {"items", engine::Variant{{"hat", "Items/../../etc/passwd"}}}};
    bea->refresh_portrait_look(look);
    parties->my_marks[5] = "croix";
    parties->party_changed.emit();
    EXPECT_EQ(roster->card_of(5), bea);
    bea->refresh_portrait_look(look);
    EXPECT_EQ(bea->portrait_builds(), 1);

    // Collapsing hides the cards; a member leaving frees its card.
    roster->toggle();
    EXPECT_FALSE(bea->is_visible());
    EXPECT_EQ(roster->toggle_button()->text(), "▸ Groupe (3/6)");
    group(5, {{0, "Moi"}, {5, "Bea"}});
    EXPECT_EQ(roster->card_peers(), (std::vector<int>{5, 0}));
    EXPECT_EQ(roster->card_of(7), nullptr);
    parties->reset_local_state();
    EXPECT_FALSE(roster->is_visible());
}

TEST_F(RosterTest, FiguresReadAsNumbersWithTheirDefaults) {
    group(0, {{0, "Moi"}, {5, "Bea"}});
    PartyMemberCard* card = roster->card_of(5);
    struct Case {
        engine::Variant stats;
        std::string hp, mp, level;
    };
    const std::vector<Case> cases = {
        {engine::Variant{
             {"vitality", 99.2}, {"max_vitality", 250.0}, {"mana", 40.9}, {"max_mana", 80.0}, {"level", 12}},
         "100 / 250", "40 / 80", "Niv. 12"},
        {engine::Variant{{"vitality", 1e300}, {"max_vitality", 250.0}}, "250 / 250", "0 / 1", "Niv. 1"},
        {engine::Variant{{"vitality", "beaucoup"}, {"max_vitality", 250.0}}, "Mort", "0 / 1", "Niv. 1"},
        {engine::Variant::object(), "Mort", "0 / 1", "Niv. 1"},
    };
    for (const Case& c : cases) {
        parties->member_stats[5] = c.stats;
        parties->member_stats_changed.emit(5);
        EXPECT_EQ(card->hp_bar().text, c.hp) << c.stats.dump();
        EXPECT_EQ(card->mp_bar().text, c.mp) << c.stats.dump();
        EXPECT_EQ(card->level_label().text(), c.level) << c.stats.dump();
    }
}

TEST_F(RosterTest, TheMemberMenuOffersWhatTheOpenerMayDo) {
    struct Case {
        int leader;
        int clicked;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases = {
        // Own card: the marks and leaving only.
        {5, 0, {"Leave"}},
        // Another member seen by a non-leader: trade only.
        {5, 7, {"Trade"}},
        // The leader on another member: trade, lead and exclusion.
        {0, 7, {"Trade", "Promote", "Kick"}},
    };
    for (const Case& c : cases) {
        group(c.leader, {{0, "Moi"}, {5, "Bea"}, {7, "Cyd"}});
        roster->open_menu(c.clicked, engine::Vec2(100, 100));
        ASSERT_NE(roster->menu(), nullptr);
        EXPECT_NE(roster->menu()->find("Panel/Column/Marks/Mark_crane"), nullptr);
        EXPECT_EQ(menu_buttons(), c.buttons) << "leader " << c.leader << ", card " << c.clicked;
        // Every group state closes the menu.
        parties->party_changed.emit();
        EXPECT_EQ(roster->menu(), nullptr);
    }
    // A marked member's menu can take the mark off.
    parties->my_marks[7] = "lune";
    roster->open_menu(7, engine::Vec2(100, 100));
    EXPECT_EQ(menu_buttons().front(), "ClearMark");
}

}  // namespace
}  // namespace velmora::game
