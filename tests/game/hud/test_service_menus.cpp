// The service windows confirm, they do not assume: online a request shows its success only
// once the bag the server pushes back shows it, and a refusal shows the server's line
// instead; offline the bag's own answer decides at once.
#include <functional>

#include "engine/core/log.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/mystic_system.hpp"
#include "game/hud/mystic_menu.hpp"
#include "game/hud/shop_menu.hpp"
#include "game/hud/smelt_menu.hpp"
#include "game/hud/vendeuse.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/text/loc.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Variant;
using engine::Vec2;
using game::PlayerInventory;

namespace {

// Exercises the shop, smelting and reroll windows through their own calls and reads back the
// message, the waiting flag and the bag. The online fixture puts one vendor in the server's tree
// and one in the client's, and opens the shop on the client's mirror avatar; steps then carry the
// request over and the answer back. The offline tests check the outcome with no step after the
// call. Both kinds set the view size before any window is made.
const Variant STOCK = Variant::parse(R"([{"item": "Items/Familiers/familier_loup", "price": 500}])");

// Builds the vendor from the same STOCK the shop window is opened with, so both sides agree on the
// row bought. The list is dereferenced at once, so STOCK must stay parseable. The tree owns the
// node; the returned pointer is only borrowed.
game::Vendeuse* place_vendor(engine::Node& root, Vec2 at) {
    auto vendor = std::make_unique<game::Vendeuse>();
    vendor->set_name("Vendeuse");
    std::string error;
    vendor->stock = *game::ShopEntry::list_from(STOCK, error);
    vendor->set_position(at);
    return root.add_child(std::move(vendor));
}

class OnlineMenus : public test::OnlinePlayerWorld {
protected:
    void SetUp() override {
        engine::UiControl::set_view_size(Vec2(1280, 720));
        test::OnlinePlayerWorld::SetUp();
        // Brings the purse to exactly 1000 whatever it held: a start of 100 gets 900 more. At a
        // price of 500 the avatar can pay, so money is never the cause of a refusal here.
        on_server->inventory().add_sivres(1000 - on_server->inventory().sivres);
        // The two vendors stand at different places, and the tests move only the server's one to
        // change the outcome.
        served = place_vendor(*server->tree.root(), {600, 500});
        seen = place_vendor(*owner->tree.root(), {0, 0});
        shop = owner->tree.root()->add_child(std::make_unique<game::ShopMenu>());
        step(4);
        shop->open(mirror, "Vendeuse de familiers", STOCK, seen);
        shop->select(0);
    }
    std::string said() const { return shop->message()->text(); }
    bool said_ok() const { return shop->message_ok(); }

    game::Vendeuse* served = nullptr;
    game::Vendeuse* seen = nullptr;
    game::ShopMenu* shop = nullptr;
};

}  // namespace

TEST_F(OnlineMenus, APurchaseShowsBoughtOnlyOnceTheServersBagShowsIt) {
    shop->buy();
    // Checked before any step: the request is pending, and no message may claim a result yet.
    EXPECT_TRUE(shop->waiting());
    EXPECT_EQ(said(), "");
    // Gives the request time to reach the server and the changed bag time to come back to the
    // mirror.
    step(12);
    EXPECT_FALSE(shop->waiting());
    EXPECT_EQ(mirror->inventory().count_of(test::WOLF_PET), 1);
    EXPECT_NE(said().find("Acheté"), std::string::npos) << said();
    EXPECT_TRUE(said_ok());
}

TEST_F(OnlineMenus, ARefusedPurchaseShowsTheServersLineAndNeverBought) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string line;
    };
    const Case cases[] = {
        {"the vendor 221 px away",
         [this] {
             // The avatar stands at x = 500, so 721 - 500 gives the 221 px of the case's name.
             served->set_position({721, 500});
         },
         PlayerInventory::BUY_REFUSED},
        {"a full bag",
         [this] {
             // Back to 100 px from the avatar, since the case before left the vendor out of reach;
             // only the full bag can now refuse. The loop fills whatever room is left, so it does
             // not depend on what the bag already holds.
             served->set_position({600, 500});
             while (on_server->inventory().items.size() < PlayerInventory::MAX_BAG_SLOTS)
                 on_server->inventory().add_item_unchecked(test::make_item(test::APPRENTICE_HAT));
         },
         engine::format_text(PlayerInventory::BAG_FULL_MESSAGE, PlayerInventory::MAX_BAG_SLOTS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        step(4);
        shop->buy();
        step(12);
        // A refusal must cost nothing: the 1000 set at the start are still there after each case.
        EXPECT_EQ(on_server->inventory().sivres, 1000);
        EXPECT_FALSE(shop->waiting());
        EXPECT_EQ(said(), c.line);
        EXPECT_FALSE(said_ok());
    }
    // In English the line arrives translated, and the window still knows it for its refusal.
    game::Loc* loc = game::Loc::current();
    ASSERT_NE(loc, nullptr);
    loc->set_language("en");
    // Out of reach again, and the bag still full from the last case is cut to ten items at most,
    // so the refusal comes from distance and not from lack of room.
    served->set_position({721, 500});
    while (on_server->inventory().items.size() > 10) on_server->inventory().items.pop_back();
    step(4);
    shop->buy();
    step(12);
    // French is set back before the checks, yet the line is still expected in English: the message
    // keeps the text it was given when the refusal arrived.
    loc->set_language("fr");
    EXPECT_FALSE(shop->waiting());
    EXPECT_EQ(said(), "Purchase refused.");
    EXPECT_FALSE(said_ok());
}

// No step runs between a smelt and its checks, so an answer that came a frame late would fail.
TEST(OfflineMenus, TheBagsOwnAnswerDecidesAtOnce) {
    engine::UiControl::set_view_size(Vec2(1280, 720));
    test::PlayerWorld world;
    velmora::testing::GamePeer& game = world.offline();
    game::PlayerCharacter* avatar = world.add_avatar(game, 1);
    avatar->set_position({500, 500});
    auto* smelt = game.tree.root()->add_child(std::make_unique<game::SmeltMenu>());
    world.step();
    const int64_t hat = test::PlayerWorld::give(avatar, test::APPRENTICE_HAT);
    const int64_t cape = test::PlayerWorld::give(avatar, test::APPRENTICE_CAPE);
    smelt->open(avatar);
    smelt->toggle_item(hat);
    smelt->toggle_item(cape);
    smelt->smelt();
    EXPECT_FALSE(smelt->waiting());
    EXPECT_EQ(avatar->inventory().find_by_uid(hat), nullptr);
    EXPECT_NE(smelt->message()->text().find("Fonte réussie"), std::string::npos);
    // A locked item is not offered, and a smelt the bag refuses says so in red.
    const int64_t locked = test::PlayerWorld::give(avatar, test::APPRENTICE_HAT);
    // The item just given is the last in the bag, which is how it is reached here; another give in
    // between would lock the wrong one.
    avatar->inventory().items.back().locked = true;
    smelt->toggle_item(locked);
    EXPECT_TRUE(smelt->selection().empty());
    const int64_t other = test::PlayerWorld::give(avatar, test::APPRENTICE_HAT);
    // Selected first and locked afterwards, because a locked item cannot be selected. This order
    // is what lets the smelt reach the bag and be refused there.
    smelt->toggle_item(other);
    avatar->inventory().items.back().locked = true;
    smelt->smelt();
    EXPECT_EQ(smelt->message()->text(), PlayerInventory::SMELT_REFUSED);
    EXPECT_NE(avatar->inventory().find_by_uid(other), nullptr);
}

// Whether a tile named `name` is drawn anywhere under `node`.
bool shows_tile(const engine::Node& node, const std::string& name) {
    // Searches depth first from the children, so the name of `node` itself is not compared. A node
    // without children gives false.
    for (int i = 0; i < node.child_count(); ++i) {
        const engine::Node* child = node.child(i);
        if (child->name() == name || shows_tile(*child, name)) return true;
    }
    return false;
}

TEST(OfflineMenus, TheFilterBarNarrowsTheListedItemsAndIsEmptiedAtEachOpening) {
    engine::UiControl::set_view_size(Vec2(1280, 720));
    test::PlayerWorld world;
    velmora::testing::GamePeer& game = world.offline();
    game::PlayerCharacter* avatar = world.add_avatar(game, 1);
    auto* smelt = game.tree.root()->add_child(std::make_unique<game::SmeltMenu>());
    world.step();
    // Tiles are named "Item" followed by the item's uid, so uid 7 would be looked up as "Item7".
    const std::string hat = "Item" + std::to_string(test::PlayerWorld::give(avatar, test::APPRENTICE_HAT));
    const std::string cape = "Item" + std::to_string(test::PlayerWorld::give(avatar, test::APPRENTICE_CAPE));
    smelt->open(avatar);
    ASSERT_NE(smelt->filter_bar(), nullptr);
    EXPECT_TRUE(shows_tile(*smelt, hat) && shows_tile(*smelt, cape));
    // The cape was given last, so it is the last item; its name must keep its own tile and hide
    // the hat's.
    const std::string cape_name = avatar->inventory().items.back().item_name;
    smelt->filter_bar()->set_search_text(cape_name);
    EXPECT_FALSE(shows_tile(*smelt, hat));
    EXPECT_TRUE(shows_tile(*smelt, cape));
    smelt->close();
    smelt->open(avatar);
    EXPECT_TRUE(smelt->filter_bar()->search_text().empty());
    EXPECT_TRUE(shows_tile(*smelt, hat));
}

// The first call only arms the action and the second carries it out, so each half compares the bag
// after both calls.
TEST(OfflineMenus, ALargeSmeltAndARerollAskTwice) {
    engine::UiControl::set_view_size(Vec2(1280, 720));
    test::PlayerWorld world;
    velmora::testing::GamePeer& game = world.offline();
    game::PlayerCharacter* avatar = world.add_avatar(game, 1);
    auto* smelt = game.tree.root()->add_child(std::make_unique<game::SmeltMenu>());
    world.step();
    smelt->open(avatar);
    for (size_t i = 0; i < game::SmeltMenu::ARM_COUNT; ++i)
        smelt->toggle_item(test::PlayerWorld::give(avatar, test::APPRENTICE_HAT));
    // With exactly ARM_COUNT hats selected, the first call must leave them all in the bag; the
    // second takes them.
    smelt->smelt();
    EXPECT_EQ(avatar->inventory().count_of(test::APPRENTICE_HAT), static_cast<int64_t>(game::SmeltMenu::ARM_COUNT));
    smelt->smelt();
    EXPECT_EQ(avatar->inventory().count_of(test::APPRENTICE_HAT), 0);

    auto* mystic = game.tree.root()->add_child(std::make_unique<game::MysticMenu>());
    world.step();
    const int64_t amulet = test::PlayerWorld::give(avatar, test::AMULET);
    // Provides ample sivres and the very powders the amulet's cost asks for, so a missing payment
    // cannot explain why the first reroll does nothing.
    avatar->inventory().add_sivres(1'000'000);
    for (const auto& [powder, amount] : game::MysticSystem::cost_for(*avatar->inventory().find_by_uid(amulet)).powders)
        test::PlayerWorld::give(avatar, powder.c_str(), amount);
    mystic->open(avatar);
    mystic->select_item(amulet);
    // Uses at(0), which throws if the amulet offers no statistic to reroll, rather than reading
    // past the end.
    mystic->select_stat(game::MysticSystem::rerollable_stats(*avatar->inventory().find_by_uid(amulet)).at(0));
    const int64_t sivres = avatar->inventory().sivres;
    mystic->reroll();
    EXPECT_EQ(avatar->inventory().sivres, sivres);
    mystic->reroll();
    // Only a drop is required, not an amount, so a change of the reroll's price does not break the
    // test.
    EXPECT_LT(avatar->inventory().sivres, sivres);
    EXPECT_TRUE(mystic->message_ok());
}
