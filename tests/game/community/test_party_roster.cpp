// The member cards: one per other member, kept by peer id while the members stay the same,
// and each member's vitality read as a number with its default and clamped.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_manager.hpp"
#include "game/community/party_roster.hpp"

namespace velmora::game {
namespace {

TEST(PartyRoster, CardsFollowTheMembersAndSurviveUnchangedStates) {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    auto* parties = tree.root()->add_child(std::make_unique<PartyManager>());
    auto* roster = tree.root()->add_child(std::make_unique<PartyRoster>());
    roster->bind(*parties);
    EXPECT_FALSE(roster->is_visible());

    parties->my_group_id = 1;
    parties->my_members = {{0, "Moi"}, {5, "Bea"}, {7, "Cyd"}};
    parties->party_changed.emit();
    EXPECT_TRUE(roster->is_visible());
    EXPECT_EQ(roster->card_peers(), (std::vector<int>{5, 7}));
    engine::Node* card = roster->find("Cards/Card5");
    ASSERT_NE(card, nullptr);

    // A state with the same members (a mark set) keeps the very cards.
    parties->my_marks[5] = "croix";
    parties->party_changed.emit();
    EXPECT_EQ(roster->find("Cards/Card5"), card);

    // Vitals: a number in range is shown, anything else falls back and is clamped.
    parties->member_stats[5] = engine::Variant{{"vitality", 1e300}, {"max_vitality", 250.0}};
    parties->member_stats_changed.emit(5);
    auto* figures = dynamic_cast<engine::UiLabel*>(card->find_child("Lines")->child(2));
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->text(), "250 / 250");
    parties->member_stats[5] = engine::Variant{{"vitality", "beaucoup"}, {"max_vitality", 250.0}};
    parties->member_stats_changed.emit(5);
    EXPECT_EQ(figures->text(), "0 / 250");

    // Someone leaves: the cards are built again; out of the group they hide.
    parties->my_members = {{0, "Moi"}, {7, "Cyd"}};
    parties->party_changed.emit();
    EXPECT_EQ(roster->card_peers(), (std::vector<int>{7}));
    parties->reset_local_state();
    EXPECT_FALSE(roster->is_visible());
}

}  // namespace
}  // namespace velmora::game
