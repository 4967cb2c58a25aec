// The auction window: its time-left texts and summary tooltip, and the window in a real
// window (Xvfb in CI) opened by the HUD's auction entry, fed the auction house's replies by
// hand: the own-listings count, offers kept only for the chosen template, the purchase that
// asks twice, the lot list, the sale form's lot sizes, price reading, fee and low-price
// confirmation. Screenshots are kept under the build folder.
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/class_table.hpp"
#include "game/hud/hud.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/text/loc.hpp"
#include "game/trade/auction_house.hpp"
#include "game/trade/hdv_menu.hpp"
#include "trade_screen.hpp"

namespace velmora {
namespace {

using engine::Variant;
using game::HdvMenu;

TEST(HdvMenuTexts, TimeLeftRoundsUpAndTheSummaryTipNeverPromisesLess) {
    struct Duration {
        int64_t seconds;
        const char* text;
    };
    for (const Duration& c :
         {Duration{5184000, "60 jours"}, Duration{59 * 86400 + 3600, "60 jours"}, Duration{86401, "2 jours"},
          Duration{86400, "1 jour"}, Duration{86399, "24 h"}, Duration{3601, "2 h"},
          Duration{1800, "moins d'une heure"}, Duration{0, "moins d'une heure"}})
        EXPECT_EQ(HdvMenu::duration_text(c.seconds), c.text) << c.seconds;
    // A lot of 100 for 250 sivres is 2.5 each: nothing is on sale at 2.
    EXPECT_EQ(HdvMenu::group_tooltip(1, 2.5), "1 en vente, dès 3 sivres");
    EXPECT_EQ(HdvMenu::group_tooltip(4, 12.0), "4 en vente, dès 12 sivres");
    EXPECT_EQ(HdvMenu::group_tooltip(2, 1234567.01), "2 en vente, dès 1 234 568 sivres");
}

class HdvMenuOnScreen : public test::TradeScreen {
protected:
    void SetUp() override {
        TradeScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game::NetworkManager& nm = game->network();
        auto own = std::make_unique<game::PlayerCharacter>("Player_1");
        own->class_info = game::ClassTable::classes()["brask"];
        avatar = nm.players_root->add_child(std::move(own));
        house = dynamic_cast<game::AuctionHouse*>(nm.find_child(game::AuctionHouse::NODE_NAME));
        ASSERT_NE(house, nullptr);
        hud = tree.root()->add_child(std::make_unique<game::HUD>(true));
        // The texts below are the French a French player reads.
        if (game::Loc* loc = game::Loc::current()) loc->set_language("fr");
    }
    HdvMenu* open() {
        hud->open_hdv_menu(avatar);
        frames(20);
        auto* menu = dynamic_cast<HdvMenu*>(hud->find_child(HdvMenu::NODE_NAME));
        EXPECT_TRUE(menu && menu->is_open());
        return menu;
    }
    // A public listing as the server sends it.
    static Variant listing(int64_t id, const char* path, int64_t quantity, int64_t price, bool mine = false) {
        return Variant{{"id", id},     {"item", record(path, quantity)}, {"price", price}, {"seller_name", "Brun"},
                       {"mine", mine}, {"expires_in", 59 * 86400 + 3600}};
    }
    static Variant group(const char* path, int64_t count, double min_price) {
        return Variant{{"template", path}, {"count", count}, {"min_price", min_price}};
    }

    game::PlayerCharacter* avatar = nullptr;
    game::AuctionHouse* house = nullptr;
    game::HUD* hud = nullptr;
};

TEST_F(HdvMenuOnScreen, BuyTabKeepsOffersOfTheChosenTemplateAndAsksTwiceBeforeBuying) {
    avatar->inventory().sivres = 500;
    HdvMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->tab(), HdvMenu::TAB_BUY);
    const Variant mine = Variant::array({listing(9, test::RING, 1, 80, true)});
    house->summary_received.emit(
        Variant::array({group(test::HAT, 3, 120), group(test::POTION, 2, 2.5), group(test::RING, 1, 80)}), mine);
    frames(2);
    EXPECT_EQ(menu->mine_tab_label(), "Mes ventes (1/20)");

    menu->select_template(test::HAT);
    const Variant offers = Variant::array({listing(4, test::HAT, 1, 120), listing(5, test::HAT, 1, 900)});
    house->listings_received.emit(offers, mine);
    ASSERT_EQ(menu->results().size(), 2u);
    // The reply to another template (the one after a withdrawal) leaves the offers alone.
    house->listings_received.emit(Variant::array({listing(6, test::RING, 1, 50)}), mine);
    EXPECT_EQ(menu->results().size(), 2u);

    menu->select_listing(4);
    frames(2);
    ASSERT_NE(menu->buy_button(), nullptr);
    EXPECT_FALSE(menu->buy_button()->is_disabled());
    menu->press_buy();
    EXPECT_TRUE(menu->buy_armed());
    EXPECT_EQ(menu->buy_button()->text(), "Confirmer (120)");
    shot("hdv_menu_achat.png");
    // Another offer in between disarms: the purchase needs two presses on the same one.
    menu->select_listing(5);
    EXPECT_FALSE(menu->buy_armed());
    // 900 is more than is carried, whatever the bank holds.
    EXPECT_TRUE(menu->buy_button()->is_disabled());

    // A refusal from the server shows in red and disarms; the offers stay.
    menu->select_listing(4);
    menu->press_buy();
    house->action_result.emit(false, "Il te manque 10 sivres sur toi.");
    EXPECT_FALSE(menu->buy_armed());
    EXPECT_EQ(menu->message(), "Il te manque 10 sivres sur toi.");
    // An empty reply for the chosen template empties them.
    house->listings_received.emit(Variant::array(), mine);
    EXPECT_TRUE(menu->results().empty());
    EXPECT_EQ(menu->selected_listing_id(), 0);

    // A stackable template lists the sizes 1, 10 and 100 always, and any other found.
    menu->select_template(test::POTION);
    house->listings_received.emit(Variant::array({listing(7, test::POTION, 5, 40), listing(8, test::POTION, 100, 250)}),
                                  mine);
    frames(2);
    EXPECT_EQ(menu->shown_lots(), (std::vector<int64_t>{1, 5, 10, 100}));
    menu->select_lot(100);
    EXPECT_EQ(menu->selected_listing_id(), 8);
    menu->select_lot(10);  // none on sale: the row does not react
    EXPECT_EQ(menu->selected_lot(), 100);
    shot("hdv_menu_lots.png");

    // The summary reply without the chosen template forgets it.
    house->summary_received.emit(Variant::array({group(test::HAT, 3, 120)}), Variant::array());
    EXPECT_TRUE(menu->selected_template().empty());
    EXPECT_EQ(menu->mine_tab_label(), "Mes ventes (0/20)");

    // 45 groups come in two pages (a page past the last shows the last); a new search starts
    // again at the first.
    Variant many = Variant::array();
    for (int i = 0; i < 45; ++i) many.push_back(group(test::HAT, 1, 10));
    house->summary_received.emit(many, mine);
    menu->show_page(5);
    EXPECT_EQ(menu->page(), 1u);
    menu->search();
    EXPECT_EQ(menu->page(), 0u);
}

TEST_F(HdvMenuOnScreen, SellFormFitsTheLotToTheStackReadsFrenchNumbersAndConfirmsALowPrice) {
    game::PlayerInventory& bag = avatar->inventory();
    bag.sivres = 50000;
    ASSERT_TRUE(bag.add_item(test::trade_item(test::HAT)));
    ASSERT_TRUE(bag.add_item(test::trade_item(test::POTION, 7)));
    game::ItemData quest = test::trade_item(test::HAT);
    quest.category = game::ItemData::Category::QUEST;
    ASSERT_TRUE(bag.add_item(quest));
    const int64_t hat = bag.items[0].uid, potions = bag.items[1].uid;
    HdvMenu* menu = open();
    ASSERT_NE(menu, nullptr);
    menu->select_tab(HdvMenu::TAB_SELL);
    menu->choose_sell_item(bag.items[2].uid);
    EXPECT_EQ(menu->sell_uid(), 0) << "a quest item is never chosen for sale";

    // Nobody sells the hat: the price is preset to 100.
    menu->choose_sell_item(hat);
    house->listings_received.emit(Variant::array(), Variant::array());
    frames(2);
    ASSERT_NE(menu->price_field(), nullptr);
    EXPECT_EQ(menu->price_field()->value(), 100);
    menu->price_field()->line_edit()->set_text("1 500 000");
    EXPECT_EQ(menu->fee_text(), "Taxe de mise en vente : 30 000 sivres (payée maintenant, jamais rendue)");

    // Lot sizes fall back to what the stack holds: x10 chosen, a stack of 7 sells by one.
    menu->choose_lot_size(10);
    menu->choose_sell_item(potions);
    frames(2);
    EXPECT_EQ(menu->sell_lot(), 1);
    shot("hdv_menu_vente.png");

    // Far under the cheapest hat on sale, the sale waits for a confirming press.
    menu->choose_sell_item(hat);
    house->listings_received.emit(Variant::array({listing(4, test::HAT, 1, 1000)}), Variant::array());
    frames(2);
    EXPECT_EQ(menu->lowest_unit_price(), 1000);
    EXPECT_EQ(menu->price_field()->value(), 1000);
    menu->price_field()->line_edit()->set_text("99");
    menu->press_sell();
    EXPECT_TRUE(menu->sell_confirm_open());
    frames(2);
    shot("hdv_menu_prix_bas.png");
    menu->cancel_sell();
    EXPECT_FALSE(menu->sell_confirm_open());
    menu->price_field()->line_edit()->set_text("100");
    menu->press_sell();
    EXPECT_FALSE(menu->sell_confirm_open()) << "a tenth of the lowest is not under it";

    // Selling the whole stack forgets the chosen item once the bag shows it.
    menu->choose_sell_item(potions);
    ASSERT_TRUE(bag.take_by_uid(potions, 7));
    bag.inventory_changed.emit();
    frames(1);
    EXPECT_EQ(menu->sell_uid(), 0);
}

}  // namespace
}  // namespace velmora
