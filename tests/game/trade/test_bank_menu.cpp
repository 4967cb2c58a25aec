// The bank window: what a French player means by a typed amount, and the window in a real
// window (Xvfb in CI) opened by the HUD's banker entry: the last bank state at once, the
// columns and tabs, the quantity prompt, and a success shown only once the server's state
// shows it. Screenshots are kept under the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/class_table.hpp"
#include "game/hud/hud.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/text/loc.hpp"
#include "game/trade/bank_manager.hpp"
#include "game/trade/bank_menu.hpp"
#include "trade_screen.hpp"

namespace velmora {
namespace {

using game::BankMenu;

TEST(BankMenuAmounts, TypedWholeNumbersReadAsAFrenchPlayerMeansThem) {
    engine::UiNumberField field;
    field.set_range(0, 10'000'000);
    field.set_value(42);
    struct Case {
        const char* typed;
        int64_t value;
    };
    for (const Case& c : {Case{"1.000", 1000}, Case{"1 500 000", 1500000},
                          Case{"1\xE2\x80\xAF"
                               "500",
                               1500},
                          Case{"12,75", 12}, Case{"-5", 0}, Case{"beaucoup", 42}, Case{"", 42},
                          Case{"99999999999999999999999", 10'000'000}, Case{"20 000 000", 10'000'000}}) {
        field.line_edit()->set_text(c.typed);
        EXPECT_EQ(BankMenu::typed_whole(field), c.value) << c.typed;
    }
}

TEST(BankMenuAmounts, WhatWasTypedSurvivesTheFieldsOwnReadingWhenTheFocusLeaves) {
    engine::UiNumberField field;
    field.set_range(0, 10'000'000);
    BankMenu::keep_typed(field);
    engine::UiTextField& edit = *field.line_edit();
    edit.set_text("1.000");
    edit.text_edited.emit("1.000");
    // A press on the button beside it: the field reads 1.000 as one, and shows it so.
    edit.focus_lost.emit();
    EXPECT_EQ(edit.text(), "1");
    EXPECT_EQ(BankMenu::typed_whole(field), 1000);
    // A value set afterwards is what the box holds.
    field.set_value(25);
    EXPECT_EQ(BankMenu::typed_whole(field), 25);
}

class BankMenuOnScreen : public test::TradeScreen {
protected:
    static engine::Variant entries(std::initializer_list<std::pair<const char*, int64_t>> list) {
        engine::Variant out = engine::Variant::array();
        for (auto [path, quantity] : list) out.push_back(record(path, quantity));
        return out;
    }
};

TEST_F(BankMenuOnScreen, TheBankerOpensItAndSuccessWaitsForTheServersState) {
    game::NetworkManager& nm = game->network();
    auto own = std::make_unique<game::PlayerCharacter>("Player_1");
    own->class_info = game::ClassTable::classes()["brask"];
    game::PlayerCharacter* avatar = nm.players_root->add_child(std::move(own));
    game::PlayerInventory& bag = avatar->inventory();
    bag.sivres = 340;
    ASSERT_TRUE(bag.add_item(test::trade_item(test::HAT)));
    ASSERT_TRUE(bag.add_item(test::trade_item(test::POTION, 7)));
    auto* hud = tree.root()->add_child(std::make_unique<game::HUD>(true));
    auto* bank = game::BankManager::of(hud);
    ASSERT_NE(bank, nullptr);
    hud->open_bank_menu(avatar);
    frames(20);
    auto* menu = dynamic_cast<BankMenu*>(hud->find_child(BankMenu::NODE_NAME));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->is_open());
    EXPECT_TRUE(menu->shown_bank().empty());
    // The server's answer to the opening.
    const engine::Variant start = entries({{test::RING, 1}, {test::POWDER, 30}, {test::HAT, 1}});
    bank->bank_state_received.emit(start, 1200);
    frames(2);
    EXPECT_EQ(menu->shown_bag().size(), 1u);
    EXPECT_EQ(menu->shown_bank(), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(menu->banked_sivres(), 1200);
    shot("bank_menu.png");

    // A stack asks how many, preset to all of it.
    menu->choose_bag_category(game::ItemData::Category::POTION);
    ASSERT_EQ(menu->shown_bag().size(), 1u);
    menu->press_bag_item(menu->shown_bag()[0]);
    frames(2);
    ASSERT_TRUE(menu->prompt_open());
    EXPECT_EQ(menu->prompt_field()->value(), 7);
    shot("bank_menu_quantite.png");
    menu->prompt_field()->line_edit()->set_text("3");
    menu->confirm_quantity();
    EXPECT_FALSE(menu->prompt_open());
    // Sent, not done: no success before the server's word.
    EXPECT_EQ(menu->message(), game::Loc::t(BankMenu::WAITING));
    bank->bank_state_received.emit(start, 1200);
    EXPECT_EQ(menu->message(), game::Loc::t(BankMenu::UNCHANGED));
    menu->press_bag_item(menu->shown_bag()[0]);
    menu->confirm_quantity();
    engine::Variant after = start;
    after.push_back(entries({{test::POTION, 7}})[0]);
    bank->bank_state_received.emit(after, 1200);
    EXPECT_EQ(menu->message(),
              game::Loc::fill(game::Loc::t(BankMenu::DEPOSITED), {game::Loc::t("Potion de vie mineure")}));

    // The purse: a typed amount above what is carried deposits what is carried.
    menu->deposit_field()->line_edit()->set_text("1.000");
    menu->press_deposit_sivres();
    EXPECT_EQ(menu->message(), game::Loc::t(BankMenu::WAITING));
    menu->choose_bank_category(game::ItemData::Category::RESOURCE);
    frames(2);
    EXPECT_EQ(menu->shown_bank(), (std::vector<size_t>{1}));
    shot("bank_menu_ressources.png");
    // Every opening starts on the equipment tabs, with the last state at once.
    menu->close();
    hud->open_bank_menu(avatar);
    frames(2);
    EXPECT_EQ(menu->shown_bank(), (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(menu->message().empty());
}

}  // namespace
}  // namespace velmora
