// The window toolkit: typed amounts, the frame's backdrop and buttons, tiles, cost rows, the
// window convention, and a small bag window filtered, sorted and hovered like a player would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_overlay_panel.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_test_scene.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/stat_table.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/npc_window.hpp"
#include "game/shell/stat_icons.hpp"
#include "support/picture_compare.hpp"

using namespace velmora;
using engine::Vec2;
using game::NpcUI;

namespace {

// The text goes in through the line edit and the value is never committed, so typed_value() has to
// parse the raw text itself. The 42 set beforehand is the fallback for text that holds no readable
// number.
TEST(NpcUI, TypedValueReadsWhatThePlayerTyped) {
    engine::UiNumberField field;
    field.set_range(0, 100000);
    field.set_value(42);
    struct Case {
        const char* typed;
        int64_t value;
    };
    // Spaces and letters are dropped and the digits left run together, so "1e999" reads 1999 and
    // not an exponent. One dot or comma cuts the decimals off ("12,5" gives 12), while two dots
    // make the text unreadable and give the fallback 42. The range is applied last: "999999"
    // becomes 100000 and "-500" becomes 0.
    for (auto [typed, value] : std::vector<Case>{
             // clang-format off
             {"1 500", 1500}, {"12.7", 12}, {"12,5", 12}, {"abc", 42}, {"", 42}, {"999999", 100000},
             {"-500", 0}, {" -3", 0}, {"1.2.3", 42}, {"x 25 sivres", 25}, {"1e999", 1999}, {".", 42},
             // clang-format on
         }) {
        field.line_edit()->set_text(typed);
        EXPECT_EQ(NpcUI::typed_value(field), value) << '"' << typed << '"';
    }
    // The field's 42 also fits the new range, so the 10 expected for "-1" shows a clamp to the
    // current minimum and not a fall back to the field's value.
    field.set_range(10, 50);
    field.line_edit()->set_text("-1");
    EXPECT_EQ(NpcUI::typed_value(field), 10);
}

// A window of the convention, with a context whose signal it listens to.
struct Stock {
    engine::Signal<> changed;
};

class ShopWindow : public game::NpcWindow {
public:
    // The meaning is kept in a member because build_frame() needs it after the constructor's
    // arguments are gone.
    ShopWindow(NpcUI::CloseMeaning meaning = NpcUI::CloseMeaning::Local) : NpcWindow("Shop"), _meaning(meaning) {}
    void open(Stock& stock) {
        // The stock's address tells bind_context() which context this is. The connection goes into
        // the list so that the window can drop it when another stock is bound or the window is
        // freed; the slot captures this and must not outlive the window.
        bind_context(&stock, [this, &stock](std::vector<engine::Connection>& out) {
            out.push_back(stock.changed.connect([this] { ++refreshes; }));
        });
        ++openings;
        show_opened();
    }
    NpcUI::WindowFrame frame;
    int refreshes = 0;
    int openings = 0;
    // Counts runs of the callback given to build_window(), which the backdrop and the Close button
    // share.
    int closes = 0;

protected:
    // Has run by the time the window is added to a scene, before any open(), so the frame's
    // pointers can be read while the window is still closed.
    void build_frame() override {
        frame = NpcUI::build_window(
            *this, "Boutique", "Marchand",
            [this] {
                ++closes;
                close();
            },
            Vec2(400, 0), {}, _meaning);
    }

private:
    // Decides whether a wheel turn over the backdrop closes the window: it does for Local and does
    // not for Server. A right click there closes both.
    NpcUI::CloseMeaning _meaning;
};

TEST(NpcWindow, ConventionBackdropAndContextSignals) {
    engine::test::UiTestScene scene;
    auto* shop = scene.add(std::make_unique<ShopWindow>());
    // The name passed to the base was "Shop"; the node's own name gets "Menu" appended, and
    // lookups by name have to use that form.
    EXPECT_EQ(shop->name(), "ShopMenu");
    EXPECT_FALSE(shop->is_open());
    ASSERT_NE(shop->frame.backdrop, nullptr);
    // The backdrop must stay the first child, so that the panel added after it lies above it and
    // takes the clicks that fall inside.
    EXPECT_EQ(shop->child(0), shop->frame.backdrop);

    // Both stocks are declared after the scene but bound by address, so they are told apart by
    // identity and not by content.
    Stock first, second;
    shop->open(first);
    shop->open(first);  // again: no second connection
    // One emit must add exactly one refresh. Had the second open() connected again, the count
    // would be 2 here.
    first.changed.emit();
    EXPECT_EQ(shop->refreshes, 1);
    shop->open(second);  // another context: the first one is let go
    first.changed.emit();
    second.changed.emit();
    // The first stock's emit adds nothing and the second's adds one, so the count goes from 1 to
    // 2. A stale connection to the first would make it 3.
    EXPECT_EQ(shop->refreshes, 2);

    // Inside the panel nothing closes; outside any button does, the wheel included.
    Vec2 inside = shop->frame.body->global_rect().center();
    scene.click(inside);
    EXPECT_TRUE(shop->is_open());
    for (auto b : {engine::MouseButton::Left, engine::MouseButton::Right, engine::MouseButton::WheelDown}) {
        // The click of the previous pass closed the window, so it is opened again before the next
        // button is tried. The point (5, 5) near the corner of the view lies on the backdrop.
        shop->open(second);
        scene.click(Vec2(5, 5), b);
        EXPECT_FALSE(shop->is_open()) << static_cast<int>(b);
    }
    shop->open(second);
    // The path spells out the nodes build_window() creates, so renaming or nesting one of them
    // breaks this lookup. The cast also gives null if the node found is not a button.
    auto* close = dynamic_cast<engine::UiButton*>(shop->frame.panel->find("Column/Header/Row/Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Fermer");
    scene.click(close->global_rect().center());
    EXPECT_FALSE(shop->is_open());
    // Three clicks on the backdrop and one on the button make four: both ways out go through the
    // same callback.
    EXPECT_EQ(shop->closes, 4);

    // toggle() runs the opener it is given when the window is closed. When the window is open, it
    // closes it and leaves the opener alone.
    shop->toggle([&] { shop->open(second); });
    EXPECT_TRUE(shop->is_open());
    shop->toggle([&] { shop->open(second); });
    EXPECT_FALSE(shop->is_open());

    // The context outlives a freed window: its next change reaches nobody.
    shop->open(second);
    // remove_child() hands the ownership back, and the reset frees the window. From here on shop
    // points to nothing and must not be read.
    std::unique_ptr<engine::Node> gone = shop->get_parent()->remove_child(shop);
    gone.reset();
    // No expectation can follow, since the counters went with the window. The check is that the
    // emit does not run a slot whose captured window is freed.
    second.changed.emit();
}

// With the Server meaning a wheel turn outside the panel leaves the window open and does not run
// the callback, whereas a right click there runs it once.
TEST(NpcWindow, TheWheelNeverCancelsATrade) {
    engine::test::UiTestScene scene;
    auto* trade = scene.add(std::make_unique<ShopWindow>(NpcUI::CloseMeaning::Server));
    Stock stock;
    trade->open(stock);
    scene.click(Vec2(5, 5), engine::MouseButton::WheelUp);
    EXPECT_TRUE(trade->is_open());
    EXPECT_EQ(trade->closes, 0);
    scene.click(Vec2(5, 5), engine::MouseButton::Right);
    EXPECT_EQ(trade->closes, 1);
}

TEST(NpcUI, TilesCostRowsAndButtons) {
    engine::test::UiTestScene scene;
    auto* tile = scene.add(std::make_unique<NpcUI::Tile>(nullptr, "3", "x2"));
    tile->set_position(Vec2(100, 100));
    tile->set_size(Vec2(56, 56));
    int presses = 0;
    tile->pressed.connect([&] { ++presses; });
    // A right click over the tile must not emit pressed; the left click at the same spot then
    // proves that the point does hit the tile.
    scene.click(Vec2(120, 120), engine::MouseButton::Right);
    EXPECT_EQ(presses, 0);
    scene.click(Vec2(120, 120));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(tile->minimum_size(), Vec2(56, 56));

    auto dim = std::make_unique<NpcUI::Tile>(nullptr, "", "", nullptr, true);
    // The last argument dims the tile by halving the alpha of its modulate colour.
    EXPECT_DOUBLE_EQ(dim->modulate().a, 0.5);

    // Having exactly the amount needed is enough: 5 of 5 takes the good colour, 4 of 5 the bad
    // one.
    auto even = NpcUI::cost_row(nullptr, "Poudre", 5, 5);
    auto short_of = NpcUI::cost_row(nullptr, "Poudre", 4, 5);
    auto amount = [](engine::UiBox& row) { return dynamic_cast<engine::UiLabel*>(row.find_child("Amounts")); };
    EXPECT_EQ(amount(*even)->text(), "5 / 5");
    EXPECT_EQ(amount(*even)->theme_color("text_color").g, NpcUI::COL_OK.g);
    EXPECT_EQ(amount(*short_of)->theme_color("text_color").r, NpcUI::COL_BAD.r);

    auto primary = NpcUI::button("Acheter", true);
    EXPECT_EQ(primary->focus_mode(), engine::UiControl::FocusMode::Never);
    // An inactive tab gets the ordinary text colour even if the button was made as a primary one,
    // so the call replaces the colour set at creation.
    NpcUI::set_tab_active(*primary, false);
    EXPECT_EQ(primary->theme_color("text_color").r, NpcUI::COL_TEXT.r);

    auto box = std::make_unique<engine::UiBox>();
    auto* message = NpcUI::message_label(box.get());
    NpcUI::say(message, "Vendu !", true);
    EXPECT_EQ(message->theme_color("text_color").g, NpcUI::COL_OK.g);
    // The same label is used for both results, so the second call has to replace the colour left
    // by the first.
    NpcUI::say(message, "Pas assez de sivres", false);
    EXPECT_EQ(message->theme_color("text_color").r, NpcUI::COL_BAD.r);
}

// A bag window made with the toolkit: a filter bar over a grid of tiles.
class BagWindow : public game::NpcWindow {
public:
    // The window stores bare pointers: the items belong to the caller and must stay alive as long
    // as the window can rebuild its tiles.
    explicit BagWindow(std::vector<const game::ItemData*> bag) : NpcWindow("Bag"), _bag(std::move(bag)) {}
    // The bar is reset before rebuild() reads it, so an earlier search cannot hide items on
    // reopening. The sort order survives the reset.
    void open() {
        bar->reset();
        show_opened();
        rebuild();
    }
    // Runs on opening and from the filter bar's callback. The grid and the shown names are emptied
    // and filled together, so shown mirrors the tiles in their order.
    void rebuild() {
        NpcUI::clear(grid);
        shown.clear();
        for (const game::ItemData* item : bar->filtered(_bag)) {
            // Making the tooltip text also registers which of its lines are a boost or a malus in
            // StatIcons. The hovered tooltip gets its colours from that registration.
            auto* t = grid->add_child(std::make_unique<NpcUI::Tile>(nullptr, "", "", nullptr, false,
                                                                    game::StatIcons::item_tooltip_text(*item),
                                                                    game::StatIcons::item_frame_color(item), item));
            // The tile takes the item's name so that the tests can find it in the grid by that
            // name.
            t->set_name(item->item_name);
            shown.push_back(item->item_name);
        }
    }
    game::ItemFilterBar* bar = nullptr;
    engine::UiGrid* grid = nullptr;
    std::vector<std::string> shown;

protected:
    void build_frame() override {
        auto frame = NpcUI::build_window(
            *this, "Sac", "", [this] { close(); }, Vec2(500, 300));
        // The callback ends up using grid, which is set on the next line, so it must not fire
        // before build_frame() is done.
        bar = NpcUI::filter_bar(frame.body, [this] { rebuild(); });
        grid = NpcUI::grid(frame.body, 6);
    }

private:
    std::vector<const game::ItemData*> _bag;
};

// Armour may roll from -10 to 10, so a negative value is a legal roll that the tooltip shows as a
// malus, such as "-4 (-10 - 10)".
game::ItemData bag_item(std::string name, game::ItemData::EquipSlot slot, int64_t level, double armor) {
    game::ItemData d;
    d.item_name = std::move(name);
    d.equip_slot = slot;
    d.level_required = level;
    int i = game::bonus_stat_index("armor_bonus");
    d.stat_min[i] = -10;
    d.stat_max[i] = 10;
    d.stats[i] = armor;
    return d;
}

TEST(NpcWindow, ABagFilteredSortedAndHovered) {
    // The last sort choice and the tooltip registry outlive a window. Without this reset, a choice
    // made by an earlier test would change the first order expected below.
    game::ItemFilterBar::forget_last_choice();
    game::StatIcons::clear_registry();
    engine::test::UiTestScene scene;
    // The levels 3, 1 and 5 are in neither rising nor falling order, so the bag's own order, the
    // sorted one and the reversed one all differ.
    game::ItemData sword = bag_item("Épée rouillée", game::ItemData::EquipSlot::WEAPON, 3, -4),
                   boots = bag_item("Bottes de cuir", game::ItemData::EquipSlot::BOOTS, 1, 2),
                   belt = bag_item("Ceinture tressée", game::ItemData::EquipSlot::BELT, 5, 6);
    auto* bag = scene.add(std::make_unique<BagWindow>(std::vector<const game::ItemData*>{&sword, &boots, &belt}));
    bag->open();
    EXPECT_EQ(bag->shown, (std::vector<std::string>{"Épée rouillée", "Bottes de cuir", "Ceinture tressée"}));

    // The sort menu, used with the mouse: "Niveau".
    engine::UiOptionButton* menu = bag->bar->sort_menu();
    scene.click(menu->global_rect().center());
    // The list is asked for after the click, which is what opens it.
    ASSERT_NE(menu->list(), nullptr);
    auto* level = dynamic_cast<engine::UiControl*>(menu->list()->find("Items/Item3"));
    ASSERT_NE(level, nullptr);
    scene.click(level->global_rect().center());
    EXPECT_EQ(bag->shown, (std::vector<std::string>{"Bottes de cuir", "Épée rouillée", "Ceinture tressée"}));
    scene.click(bag->bar->direction_button()->global_rect().center());
    EXPECT_EQ(bag->shown, (std::vector<std::string>{"Ceinture tressée", "Épée rouillée", "Bottes de cuir"}));

    // Typing a search into the field.
    scene.click(bag->bar->search_field()->global_rect().center());
    // The click before gave the field the keys. The search ignores case and accents: "EPEE"
    // matches "Épée rouillée" and neither of the other names.
    scene.type("EPEE");
    EXPECT_EQ(bag->shown, std::vector<std::string>{"Épée rouillée"});
    scene.frame();

    // Hovering the tile shows its tooltip with the malus line coloured.
    auto* tile = dynamic_cast<NpcUI::Tile*>(bag->grid->find_child("Épée rouillée"));
    // Typing rebuilt the grid and so replaced its tiles, which is why the tile is looked up now
    // and not kept from before the search.
    ASSERT_NE(tile, nullptr);
    scene.move_to(tile->global_rect().center());
    // The tooltip does not come at once: the mouse rests on the tile for 40 steps of 16, 640 in
    // all, before it is expected.
    for (int i = 0; i < 40; ++i) scene.frame(16);
    engine::UiControl* tip = scene.router->tooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->name(), "ItemTooltip");
    auto* lines = dynamic_cast<engine::UiBox*>(tip->child(0));
    ASSERT_NE(lines, nullptr);
    // Stat lines come last in the tooltip and this item has a single one, so the last child is the
    // armour line.
    auto* malus = dynamic_cast<engine::UiLabel*>(lines->child(lines->child_count() - 1));
    ASSERT_NE(malus, nullptr);
    EXPECT_EQ(malus->text(), "Armure: -4 (-10 - 10)");
    // Tooltips use the dark variant of the malus colour, whereas cards use MALUS_COLOR.
    EXPECT_EQ(malus->theme_color("text_color").r, game::StatIcons::MALUS_COLOR_DARK.r);

    // Reopened after a zone change: the search is empty, the order stays.
    bag->close();
    // open() empties the search, so all three items return, while level order, highest first, is
    // still in force: 5, 3, 1.
    bag->open();
    EXPECT_EQ(bag->shown, (std::vector<std::string>{"Ceinture tressée", "Épée rouillée", "Bottes de cuir"}));
    game::ItemFilterBar::forget_last_choice();
    game::StatIcons::clear_registry();
}

}  // namespace

namespace {

TEST(NpcUI, CardsColourTheirLinesAndTabRowsCarryResources) {
    auto card =
        NpcUI::card(nullptr, "Lame", {{"Niveau requis: 7", ""}, {"Armure: -3", "malus"}, {"Mana: +5", "boost"}});
    auto* text = card->find("Row/Text");
    ASSERT_NE(text, nullptr);
    // The title comes first and the three lines follow, hence four children and line colours that
    // start at index 1.
    ASSERT_EQ(text->child_count(), 4);
    auto colour = [&](int i) { return dynamic_cast<engine::UiLabel*>(text->child(i))->theme_color("text_color"); };
    EXPECT_EQ(colour(1).r, NpcUI::COL_TEXT.r);
    EXPECT_EQ(colour(2).r, game::StatIcons::MALUS_COLOR.r);
    EXPECT_EQ(colour(3).g, game::StatIcons::BOOST_COLOR.g);

    // The first list gives the tabs and the second the resources. A resource's string becomes the
    // tooltip of its value label, and the label reads "0" until a value is set.
    auto tabs = NpcUI::tabs_and_resources({"Acheter", "Vendre"}, {{nullptr, "Sivres"}, {nullptr, ""}});
    ASSERT_EQ(tabs.tabs.size(), 2u);
    ASSERT_EQ(tabs.values.size(), 2u);
    EXPECT_EQ(tabs.values[0]->text(), "0");
    EXPECT_EQ(tabs.values[0]->tooltip(), "Sivres");
    EXPECT_EQ(tabs.values[1]->tooltip(), "");
    NpcUI::set_tab_active(*tabs.tabs[0], true);
    EXPECT_EQ(tabs.tabs[0]->theme_color("text_color").r, NpcUI::PRIMARY_TEXT.r);
}

}  // namespace

namespace {

using test::share_differing;
using test::share_near;

TEST(NpcWindowOnScreen, TheBagWindowShowsItsFilteredTilesAndAColouredTooltip) {
    if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
    engine::set_data_root(VELMORA_DATA_DIR);
    engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    game::ItemFilterBar::forget_last_choice();
    game::StatIcons::clear_registry();
    // The platform object is shared by the whole test program, so its mode is remembered here and
    // put back at the end.
    const bool was_headless = engine::Platform::shared().is_headless();
    engine::Platform::shared().set_headless(false);
    engine::RenderWindow window;
    engine::RenderWindow::Options options;
    options.width = 800;
    options.height = 600;
    options.software = true;
    options.vsync = false;
    options.hidden = true;
    ASSERT_TRUE(window.open(options));
    {
        // The scene lives in an inner block so that its nodes are destroyed before the window they
        // were drawn in is closed.
        engine::test::UiTestScene scene;
        // The layout uses the window's size, so positions in the scene match pixels in the
        // captured picture.
        engine::UiControl::set_view_size(window.size());
        game::ItemData sword = bag_item("Épée rouillée", game::ItemData::EquipSlot::WEAPON, 3, -4),
                       boots = bag_item("Bottes de cuir", game::ItemData::EquipSlot::BOOTS, 1, 2),
                       belt = bag_item("Ceinture tressée", game::ItemData::EquipSlot::BELT, 5, 6);
        auto* bag = scene.add(std::make_unique<BagWindow>(std::vector<const game::ItemData*>{&sword, &boots, &belt}));
        bag->open();
        bag->bar->choose_sort(game::ItemFilterBar::Sort::LEVEL);
        for (int i = 0; i < 20; ++i) scene.frame(16);  // the fade-in ends
        auto* tile = dynamic_cast<NpcUI::Tile*>(bag->grid->find_child("Épée rouillée"));
        ASSERT_NE(tile, nullptr);
        scene.move_to(tile->global_rect().center());
        for (int i = 0; i < 40; ++i) scene.frame(16);
        ASSERT_NE(scene.router->tooltip(), nullptr);

        window.render(scene.tree.root());
        std::optional<engine::Image> shot = window.capture();
        ASSERT_TRUE(shot);
        const auto shots = std::filesystem::path(VELMORA_GENERATED_DATA_DIR).parent_path() / "test-screenshots";
        std::filesystem::create_directories(shots);
        // The picture is saved before it is checked, so it is there to look at when one of the
        // expectations below fails.
        shot->save_png(shots / "bag_window.png");

        EXPECT_GT(share_near(*shot, NpcUI::COL_PARCHMENT), 0.05) << "the window panel";
        // The mouse rests on one tile, which then has the hover background, so the shares of both
        // backgrounds are added up.
        EXPECT_GT(share_near(*shot, NpcUI::TILE_BG) + share_near(*shot, NpcUI::TILE_HOVER_BG), 0.005) << "the tiles";
        // A line of text covers very few pixels, so any share above zero will do.
        EXPECT_GT(share_near(*shot, game::StatIcons::MALUS_COLOR_DARK), 0.0) << "the malus line of the tooltip";
        auto reference = engine::Image::load(std::filesystem::path(VELMORA_SOURCE_DIR) /
                                             "tests/game/shell/reference/bag_window.png");
        ASSERT_TRUE(reference) << "reference picture";
        ASSERT_EQ(reference->width(), shot->width());
        ASSERT_EQ(reference->height(), shot->height());
        // Less than one pixel in a hundred may differ: on an 800 by 600 picture that is fewer than
        // 4800 of 480000.
        EXPECT_LT(share_differing(*reference, *shot), 0.01)
            << "compared with tests/game/shell/reference/bag_window.png";
    }
    window.close();
    // The view size is shared by all controls and would otherwise carry over into later tests.
    engine::UiControl::set_view_size(Vec2(800, 600));
    engine::Platform::shared().set_headless(was_headless);
    game::ItemFilterBar::forget_last_choice();
    game::StatIcons::clear_registry();
}

}  // namespace
