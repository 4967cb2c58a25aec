// The Travik window: the row statuses and the default selection for players of several
// levels in the main town, and the window in a real window (Xvfb in CI) opened by a teleport
// totem, with its screenshot kept under the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_server.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_table.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/travik_destination_row.hpp"
#include "game/hud/travik_level_gauge.hpp"
#include "game/hud/travik_menu.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/world/totem.hpp"
#include "game/world/travik_destinations.hpp"
#include "support/assembly_on_screen.hpp"
#include "support/loopback_game.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using game::TravikMenu;
using Status = TravikMenu::Status;

// Filled in during static initialisation, before any test has set up its world, so zone_path must
// work without one.
const std::string MORBEL = game::DungeonManager::zone_path("Scenes/zone/Zone_Morbel");

// Statuses come out in the order of the destination table, so index i here is row i there.
std::vector<Status> statuses(int64_t level) {
    std::vector<Status> out;
    for (const auto& row : game::TravikDestinations::rows())
        out.push_back(TravikMenu::status_of(row, level, MORBEL, nullptr));
    return out;
}

// The player stands in the main town, so row 0 reads HERE at every level tried. The other rows go
// from LOCKED through RECOMMENDED to EASY as the level rises.
TEST(TravikStatuses, RowsReadForThePlayersLevelInTheMainTown) {
    using S = Status;
    // default_row is an index into the destination table, turned into a key for the comparison.
    struct Case {
        int64_t level;
        std::vector<Status> rows;
        int default_row;
    };
    // In each case the default is the first RECOMMENDED row. At level 12 rows 2 and 3 both qualify
    // and row 2 wins; at level 100 it is row 10, after nine EASY ones. Each list has 14 entries,
    // so a destination added to the table, or moved within it, means updating all four.
    const Case cases[] = {
        {1,
         {S::HERE, S::RECOMMENDED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED,
          S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED},
         1},
        {12,
         {S::HERE, S::EASY, S::RECOMMENDED, S::RECOMMENDED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED,
          S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED, S::LOCKED},
         2},
        {50,
         {S::HERE, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::RECOMMENDED, S::RECOMMENDED, S::RECOMMENDED,
          S::RECOMMENDED, S::RECOMMENDED, S::LOCKED, S::LOCKED},
         7},
        {100,
         {S::HERE, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::EASY, S::RECOMMENDED,
          S::RECOMMENDED, S::RECOMMENDED, S::RECOMMENDED},
         10},
    };
    const auto& rows = game::TravikDestinations::rows();
    for (const Case& c : cases) {
        EXPECT_EQ(statuses(c.level), c.rows) << "level " << c.level;
        EXPECT_EQ(TravikMenu::default_selection(c.level, MORBEL, nullptr),
                  game::TravikDestinations::key_of(rows[static_cast<size_t>(c.default_row)]))
            << "level " << c.level;
    }
    EXPECT_FALSE(TravikMenu::can_travel(Status::HERE));
    EXPECT_FALSE(TravikMenu::can_travel(Status::LOCKED));
    // The first row has no level band and gets a text of its own; the last shows the usual form
    // with both bounds.
    EXPECT_EQ(TravikMenu::level_text(rows[0]), "Tous niveaux");
    EXPECT_EQ(TravikMenu::level_text(rows[13]), "Niv. 60 - 100");
}

// The search is trimmed, and case and accents are folded, so "foret" and "  FORÊT " find the same
// two rows. An empty search keeps the full table, while one without a match gives an empty list,
// not a fallback.
TEST(TravikSearch, FoldedNamesMatchWhateverTheCaseAndAccents) {
    const auto& rows = game::TravikDestinations::rows();
    const auto indices = [&rows](const std::string& search) {
        std::vector<long> out;
        // The subtraction gives an index only because matching_rows returns pointers into the very
        // vector that rows() refers to. Pointers to copies would make it undefined.
        for (const auto* row : TravikMenu::matching_rows(search)) out.push_back(row - rows.data());
        return out;
    };
    EXPECT_EQ(indices("foret"), (std::vector<long>{2, 9}));
    EXPECT_EQ(indices("  FORÊT "), (std::vector<long>{2, 9}));
    EXPECT_EQ(indices("île"), (std::vector<long>{7, 11, 12}));
    EXPECT_EQ(indices("").size(), rows.size());
    EXPECT_TRUE(indices("zzz").empty());
}

// The gauge is 500 px wide here, so a level takes 5 px. The band runs from the end of the level
// before lo to the end of hi: 20 to 30 gives 19 * 5 = 95 to 30 * 5 = 150.
TEST(TravikLevelGauge, TheBandAndTheMarkerAreFractionsOfTheHundredLevels) {
    struct Case {
        int64_t lo, hi, level;
        double from, to, marker, text_left;
    };
    const Case cases[] = {
        {60, 100, 50, 295, 500, 250, 220},  // starts at 59 %, ends at the right edge
        {1, 10, 1, 0, 50, 5, 24},           // from the left edge over 10 %; the text kept 24 px in
        {0, 0, 100, 0, 5, 500, 416},        // no band: level 1 alone; the text kept 84 px from the end
        {20, 30, 150, 95, 150, 500, 416},   // a level beyond the gauge stands at its end
    };
    for (const Case& c : cases) {
        // The marker stands at level * 5, with the level held at 100. The text starts 30 px to its
        // left, kept between 24 and 500 - 84 = 416: level 50 gives 250 - 30 = 220, level 1 would
        // give -25 and gets 24, level 100 would give 470 and gets 416.
        const auto g = game::TravikLevelGauge::geometry(c.lo, c.hi, c.level, 500);
        EXPECT_DOUBLE_EQ(g.band_from, c.from) << c.lo << "-" << c.hi;
        EXPECT_DOUBLE_EQ(g.band_to, c.to) << c.lo << "-" << c.hi;
        EXPECT_DOUBLE_EQ(g.marker_x, c.marker) << c.level;
        EXPECT_DOUBLE_EQ(g.text_left, c.text_left) << c.level;
    }
}

// Adds nothing to the shared on-screen fixture; it just gives these tests their suite name.
class TravikOnScreen : public test::AssemblyOnScreen {};

// Follows one window through its life: opened by the totem, a locked row confirmed, a search with
// two hits, a search with none. The steps build on each other, since the selection made on the
// locked row is what the search must keep.
TEST_F(TravikOnScreen, ATeleportTotemOpensTheWindowOnTheRowForThePlayersLevel) {
    game::NetworkManager& nm = game->network();
    auto own = std::make_unique<game::PlayerCharacter>("Player_1");
    own->class_info = game::ClassTable::classes()["brask"];
    own->current_zone = MORBEL;
    game::PlayerCharacter* avatar = nm.players_root->add_child(std::move(own));
    avatar->stats()->level = 12;
    // The menu is looked up under the HUD, so the HUD has to be in the tree before the totem is
    // activated.
    auto* hud = tree.root()->add_child(std::make_unique<game::HUD>(true));
    auto totem = std::make_unique<game::Totem>("Totem");
    totem->effect_type = game::Totem::EffectType::TELEPORT;
    game::Totem* placed = tree.root()->add_child(std::move(totem));
    // Lets the new nodes go through their first frames before the totem is used.
    frames(2);
    placed->activate(*avatar);
    frames(30);
    auto* menu = dynamic_cast<TravikMenu*>(hud->find_child(TravikMenu::NODE_NAME));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->is_open());
    // The level 12 default from the status table above, reached this time through the real window.
    EXPECT_EQ(menu->selected_key(), game::DungeonManager::zone_path("Scenes/zone/foret_morbel"));
    window.render(tree.root());
    std::string error;
    EXPECT_TRUE(window.save_screenshot(window.shots / "travik_menu.png", &error)) << error;
    window.present();
    // A double press on a locked row only selects it.
    const std::string kessara = game::DungeonManager::zone_path("Scenes/zone/Kessara");
    game::DestinationRow* locked = nullptr;
    // The list may hold things other than rows, such as the hint label at the end of this test, so
    // the cast filters before the key is read.
    for (int i = 0; i < menu->list()->child_count(); ++i)
        if (auto* row = dynamic_cast<game::DestinationRow*>(menu->list()->child(i)); row && row->key == kessara)
            locked = row;
    ASSERT_NE(locked, nullptr);
    // Copied before the press, so the check below can tell that no travel took place.
    const std::string zone_before = avatar->current_zone;
    locked->confirmed.emit();
    frames(2);
    EXPECT_TRUE(menu->is_open());
    EXPECT_EQ(menu->selected_key(), kessara);
    EXPECT_TRUE(locked->selected());
    EXPECT_EQ(avatar->current_zone, zone_before);
    window.render(tree.root());
    EXPECT_TRUE(window.save_screenshot(window.shots / "travik_menu_verrouille.png", &error)) << error;
    window.present();

    // The search (over the names shown, English here) keeps the selection; a search that
    // finds nothing says so.
    menu->search_field()->set_text("FOREST");
    // The signal is emitted by hand, after the text is set, so a handler finds the same search in
    // the field and in the argument.
    menu->search_field()->text_edited.emit("FOREST");
    frames(2);
    int rows = 0;
    for (int i = 0; i < menu->list()->child_count(); ++i)
        rows += dynamic_cast<game::DestinationRow*>(menu->list()->child(i)) ? 1 : 0;
    // The same count as "foret" gave in the search test, here with the English names.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(menu->selected_key(), kessara);
    window.render(tree.root());
    EXPECT_TRUE(window.save_screenshot(window.shots / "travik_menu_recherche.png", &error)) << error;
    window.present();
    menu->search_field()->set_text("zzz");
    menu->search_field()->text_edited.emit("zzz");
    frames(2);
    // Checked before child(0) is read. One child means that the rows are gone and the hint alone
    // stands in their place.
    ASSERT_EQ(menu->list()->child_count(), 1);
    auto* hint = dynamic_cast<engine::UiLabel*>(menu->list()->child(0));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "No destination matches \"zzz\".");
}

}  // namespace
}  // namespace velmora
