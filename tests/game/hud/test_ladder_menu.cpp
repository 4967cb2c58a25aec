// The ranking window: the experience ladder it asks the server for at each opening, the
// rows it draws from any answer (also while hidden), and the way it writes totals.
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/ladder_menu.hpp"
#include "game/net/ladder_service.hpp"
#include "game/net/network_manager.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Variant;

namespace {

class LadderWindow : public test::OnlinePlayerWorld {
protected:
    void SetUp() override {
        engine::UiControl::set_view_size(engine::Vec2(1280, 720));
        test::OnlinePlayerWorld::SetUp();
        menu = owner->tree.root()->add_child(std::make_unique<game::LadderMenu>());
        step(2);
    }
    game::LadderMenu* menu = nullptr;
};

}  // namespace

TEST(LadderMenuRules, TotalsAreGroupedByThousands) {
    const std::pair<int64_t, const char*> cases[] = {{0, "0"},        {100, "100"},           {999, "999"},
                                                     {1000, "1 000"}, {1234567, "1 234 567"}, {-5, "0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(game::LadderMenu::grouped_digits(value), text) << value;
}

TEST_F(LadderWindow, APeerNotLoggedInGetsNoAnswerAndKeepsWaiting) {
    EXPECT_FALSE(menu->is_open());
    menu->open();
    EXPECT_TRUE(menu->is_open());
    step(20);
    // The server answers logged-in peers only: the window still says it is loading.
    EXPECT_EQ(menu->ladder_rows(), 0);
    EXPECT_EQ(menu->message()->text(), game::LadderMenu::LOADING);
    EXPECT_EQ(menu->selected_tab(), 0);
    menu->show_tab(2);  // the arena's records are not kept yet: the tab stays disabled
    EXPECT_EQ(menu->selected_tab(), 0);
}

TEST_F(LadderWindow, AnAnswerWhileHiddenStillUpdatesAndAnEmptyOneKeepsTheHeader) {
    game::NetworkManager* nm = game::NetworkManager::of(menu);
    ASSERT_NE(nm, nullptr);
    Variant entries = Variant::array();
    for (int i = 0; i < 3; ++i)
        entries.push_back({{"name", "Héros" + std::to_string(i)}, {"class", "Brask"}, {"level", 10}, {"xp", 1000}});
    nm->ladder().ladder_received.emit(entries);
    EXPECT_EQ(menu->ladder_rows(), 4);
    nm->ladder().ladder_received.emit(Variant::array());
    EXPECT_EQ(menu->ladder_rows(), 1);
}
