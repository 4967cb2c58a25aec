// The ranking window: the experience ladder it asks the server for at each opening, the
// rows it draws from any answer (also while hidden), and the way it writes totals.
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "game/dungeon/dungeon_manager.hpp"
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

namespace {

// Every non-empty label text below the node, in tree order, joined by "|".
std::string texts_of(const engine::Node* node) {
    std::string out;
    if (const auto* label = dynamic_cast<const engine::UiLabel*>(node)) out = label->text();
    for (int i = 0; i < node->child_count(); ++i) {
        const std::string below = texts_of(node->child(i));
        if (!below.empty()) out += (out.empty() ? "" : "|") + below;
    }
    return out;
}

// A record's categories with entries in the duo size only.
Variant categories(Variant duo_entries) {
    return {{"solo", Variant::array()},
            {"duo", std::move(duo_entries)},
            {"trio", Variant::array()},
            {"team", Variant::array()}};
}

}  // namespace

TEST_F(LadderWindow, TheRecordTabsDrawTheChosenDungeonAndTheArenaPerTeamSize) {
    game::DungeonManager* dungeons = game::DungeonManager::of(menu);
    ASSERT_NE(dungeons, nullptr);
    const Variant pair = Variant::array(
        {{{"name", "Ana"}, {"class", "Brask"}, {"level", 12}}, {{"name", "Bea"}, {"class", "Solvane"}, {"level", 9}}});
    Variant payload = {
        {"dungeons",
         Variant::array({{{"scene", "a"}, {"name", "Grotte de Varth"}, {"categories", categories(Variant::array())}},
                         {{"scene", "b"},
                          {"name", "Mine d'Morbel"},
                          {"categories", categories(Variant::array({{{"ms", 83456}, {"players", pair}}}))}}})},
        {"arena", {{"categories", categories(Variant::array({{{"waves", 12}, {"players", pair}}}))}}}};
    dungeons->records_received.emit(payload);
    menu->show_tab(1);
    ASSERT_EQ(menu->dungeon_selector()->item_count(), 2);
    EXPECT_EQ(menu->dungeon_selector()->selected(), 0);
    // Four headers, each followed by its "no time" row.
    std::vector<const engine::UiControl*> rows = menu->record_rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(texts_of(rows[2]), "Duo");
    EXPECT_EQ(texts_of(rows[3]), "—|Aucun temps enregistré");

    menu->dungeon_selector()->select(1);
    menu->dungeon_selector()->item_selected.emit(1);
    rows = menu->record_rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(texts_of(rows[3]), "1|1:23.45|Ana, Bea");
    EXPECT_EQ(rows[3]->tooltip(), "Ana (Brask, niv. 12)\nBea (Solvane, niv. 9)");

    // The arena tab: waves, and "no score" for the empty sizes; the selector hides.
    menu->show_tab(2);
    rows = menu->record_rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(texts_of(rows[1]), "—|Aucun score enregistré");
    EXPECT_EQ(texts_of(rows[3]), "1|12 vagues|Ana, Bea");
    EXPECT_FALSE(menu->dungeon_selector()->is_visible());

    // A shorter list than the dungeon chosen: the first one is chosen again.
    menu->show_tab(1);
    payload["dungeons"].erase(1);
    dungeons->records_received.emit(payload);
    EXPECT_EQ(menu->dungeon_selector()->selected(), 0);
}
