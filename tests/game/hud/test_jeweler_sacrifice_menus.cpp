// The jeweler's tabs each list and price their own service, the sacrifice window previews
// every line before and after with its cap, and a request the server drops without a word
// ends the window's wait with a line of its own instead of leaving it silent.
#include <functional>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/gem_system.hpp"
#include "game/hud/jeweler_menu.hpp"
#include "game/hud/sacrifice_menu.hpp"
#include "game/hud/shop_menu.hpp"
#include "game/hud/vendeuse.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Vec2;
using game::GemSystem;
using game::JewelerMenu;
using game::PlayerInventory;
using game::SacrificeMenu;

namespace {

// Every node under `node` that `match` accepts.
void collect(const engine::Node& node, const std::function<bool(const engine::Node&)>& match,
             std::vector<const engine::Node*>& out) {
    for (int i = 0; i < node.child_count(); ++i) {
        const engine::Node* child = node.child(i);
        if (match(*child)) out.push_back(child);
        collect(*child, match, out);
    }
}
std::vector<const engine::Node*> named(const engine::Node& node, const std::string& name) {
    std::vector<const engine::Node*> out;
    collect(
        node, [&name](const engine::Node& n) { return n.name() == name; }, out);
    return out;
}
// Siblings of one name are told apart by a number the tree adds: every one of them.
size_t count_named(const engine::Node& node, const std::string& name) {
    std::vector<const engine::Node*> out;
    collect(
        node, [&name](const engine::Node& n) { return n.name().rfind(name, 0) == 0; }, out);
    return out.size();
}
const engine::UiLabel* label_with(const engine::Node& node, const std::string& text) {
    std::vector<const engine::Node*> out;
    collect(
        node,
        [&text](const engine::Node& n) {
            const auto* l = dynamic_cast<const engine::UiLabel*>(&n);
            return l && l->text() == text;
        },
        out);
    return out.empty() ? nullptr : static_cast<const engine::UiLabel*>(out.front());
}
bool shows(const engine::Node& node, const std::string& text) { return label_with(node, text) != nullptr; }
const engine::UiButton* action(const engine::Node& node) {
    auto found = named(node, "Action");
    return found.empty() ? nullptr : dynamic_cast<const engine::UiButton*>(found.front());
}
// The resource bar's sivres: its icon and its value carry the tooltip.
size_t sivres_shown(const engine::Node& node) {
    std::vector<const engine::Node*> out;
    collect(
        node,
        [](const engine::Node& n) {
            const auto* c = dynamic_cast<const engine::UiControl*>(&n);
            return c && c->tooltip() == "Sivres";
        },
        out);
    return out.size();
}
// The cost rows of the detail's costs box, in order.
size_t cost_rows(const engine::Node& node) { return count_named(node, "CostRow"); }

class OfflineWindows : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UiControl::set_view_size(Vec2(1280, 720));
        avatar = world.add_avatar(game, 1);
        world.step();
    }
    int64_t give(const char* path, int64_t quantity = 1) { return test::PlayerWorld::give(avatar, path, quantity); }
    // A separate stack, as a second loot of the same gem lands beside a full one.
    void give_stack(const std::string& path, int64_t quantity) {
        game::ItemData gem = test::make_item(path.c_str(), quantity);
        gem.uid = 900'000 + static_cast<int64_t>(bag().items.size());
        bag().items.push_back(gem);
    }
    PlayerInventory& bag() { return avatar->inventory(); }

    test::PlayerWorld world;
    velmora::testing::GamePeer& game = world.offline();
    game::PlayerCharacter* avatar = nullptr;
};

}  // namespace

TEST_F(OfflineWindows, EachJewelerTabListsAndPricesItsOwnService) {
    auto* jeweler = game.tree.root()->add_child(std::make_unique<JewelerMenu>());
    world.step();
    const std::string rank1 = GemSystem::gem_path("amethyste", 1);
    const std::string rank19 = GemSystem::gem_path("amethyste", 19);
    give_stack(rank1, 2);
    give_stack(rank1, 2);
    give_stack(rank19, 1);
    give(GemSystem::POWDERS[0].data(), 100);
    bag().add_sivres(10'000);
    const int64_t amulet = give(test::AMULET);
    const int64_t hat = give(test::APPRENTICE_HAT);
    ASSERT_TRUE(bag().equip_item("hat", hat));

    jeweler->open(avatar);
    EXPECT_EQ(sivres_shown(*jeweler), 2u);
    ASSERT_EQ(jeweler->tab(), JewelerMenu::Tab::UPGRADE);
    EXPECT_TRUE(named(*jeweler, "Item" + std::to_string(amulet)).empty())
        << "l'onglet Améliorer ne liste que les gemmes";
    // Two stacks of two: each is short of three, yet together they make a fusion.
    jeweler->select_gem(rank1);
    EXPECT_TRUE(shows(*jeweler, "Possédées : 4"));
    EXPECT_TRUE(shows(*jeweler, "+0.75 de plus que le rang actuel"));
    EXPECT_EQ(cost_rows(*jeweler), 3u) << "trois gemmes, la poudre, les sivres";
    ASSERT_NE(action(*jeweler), nullptr);
    EXPECT_FALSE(action(*jeweler)->is_disabled());
    jeweler->select_gem(rank19);
    EXPECT_TRUE(shows(*jeweler, "Cette gemme est déjà au rang maximum."));
    EXPECT_EQ(action(*jeweler), nullptr);

    // A tab change forgets the selections; the worn hat is marked and its card says so.
    jeweler->select_tab(JewelerMenu::Tab::SOCKET);
    EXPECT_TRUE(shows(*jeweler,
                      "Choisis un équipement puis une gemme dans les listes de gauche.\nChaque équipement "
                      "peut recevoir une seule gemme, dont le bonus s'ajoute aux siens."));
    jeweler->select_item(hat);
    jeweler->select_gem(rank1);
    EXPECT_TRUE(shows(*jeweler, "Équipement porté : le bonus s'applique immédiatement."));
    EXPECT_EQ(cost_rows(*jeweler), 1u) << "enchâsser ne coûte que de la poudre";
    // The search narrows the equipment, never the gems.
    jeweler->filter_bar()->set_search_text("zzz");
    EXPECT_TRUE(named(*jeweler, "Item" + std::to_string(amulet)).empty());
    EXPECT_FALSE(named(*jeweler, "Gem" + std::to_string(bag().items.front().uid)).empty());
    jeweler->filter_bar()->set_search_text("");

    jeweler->socket();
    EXPECT_TRUE(jeweler->message_ok());
    EXPECT_NE(jeweler->message()->text().find(" enchâssée sur "), std::string::npos) << jeweler->message()->text();
    EXPECT_EQ(bag().find_by_uid(hat, true)->socketed_gem_path, rank1);
    EXPECT_TRUE(named(*jeweler, "Item" + std::to_string(hat)).empty()) << "serti, il quitte la liste";

    // Reopening keeps the tab; the socketed hat is what the Remove tab offers.
    jeweler->close();
    jeweler->open(avatar);
    EXPECT_EQ(jeweler->tab(), JewelerMenu::Tab::SOCKET);
    jeweler->select_tab(JewelerMenu::Tab::UNSOCKET);
    EXPECT_FALSE(named(*jeweler, "Item" + std::to_string(hat)).empty());
    EXPECT_TRUE(named(*jeweler, "Item" + std::to_string(amulet)).empty());
}

TEST_F(OfflineWindows, AJewelerCostTheBagCannotPayIsRefusedBeforeSending) {
    auto* jeweler = game.tree.root()->add_child(std::make_unique<JewelerMenu>());
    world.step();
    const std::string rank1 = GemSystem::gem_path("amethyste", 1);
    give(rank1.c_str(), 3);
    give(GemSystem::POWDERS[0].data(), 24);
    bag().add_sivres(1000 - bag().sivres);
    jeweler->open(avatar);
    jeweler->select_gem(rank1);
    ASSERT_NE(action(*jeweler), nullptr);
    EXPECT_TRUE(action(*jeweler)->is_disabled()) << "24 poudres pour 25";
    jeweler->upgrade();
    EXPECT_EQ(jeweler->message()->text(), JewelerMenu::NO_FUNDS_TEXT);
    EXPECT_FALSE(jeweler->message_ok());
    EXPECT_EQ(bag().count_of(rank1), 3);
    EXPECT_EQ(bag().sivres, 1000);
}

TEST_F(OfflineWindows, TheSacrificePreviewShowsEachLineBeforeAfterAndItsCap) {
    auto* window = game.tree.root()->add_child(std::make_unique<SacrificeMenu>());
    world.step();
    const int index = game::bonus_stat_index("vitality_bonus");
    ASSERT_GE(index, 0);
    const auto i = static_cast<size_t>(index);
    // A line of 20 first rolled at 20 (cap 26); the copies roll it at their line's top.
    const auto hat = [&](bool gem, bool locked) {
        game::ItemData item = test::make_item(test::APPRENTICE_HAT);
        item.stats = {};
        item.stat_min = {};
        item.stat_max = {};
        item.initial_rolls = {};
        item.stats[i] = 20;
        item.stat_min[i] = 10;
        item.stat_max[i] = 20;
        item.initial_rolls[i] = 20.0;
        if (gem) item.socketed_gem_path = GemSystem::gem_path("amethyste", 1);
        item.locked = locked;
        EXPECT_TRUE(bag().add_item(item));
        return bag().items.back().uid;
    };
    const int64_t target = hat(false, false);
    std::vector<int64_t> copies;
    for (int n = 0; n < 6; ++n) copies.push_back(hat(false, false));
    const int64_t socketed = hat(true, false);
    const int64_t locked = hat(false, true);
    const int64_t cape = give(test::APPRENTICE_CAPE);

    window->open(avatar);
    // Sacrifices cost no sivres: the bar shows none.
    EXPECT_EQ(sivres_shown(*window), 0u);
    window->press_item(target);
    ASSERT_EQ(window->target(), target);
    for (int64_t never : {socketed, locked, cape})
        EXPECT_TRUE(named(*window, "Item" + std::to_string(never)).empty()) << never;
    window->press_item(copies[0]);
    const engine::UiLabel* line = label_with(*window, "20 → 20.9  (plafond 26)");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->theme_color("text_color"), game::NpcUI::COL_OK);

    window->press_item(copies[1]);
    window->press_item(copies[2]);
    EXPECT_TRUE(shows(*window, "À sacrifier (3 / 5)"));
    EXPECT_EQ(count_named(*window, "Free"), 2u);
    window->press_item(copies[3]);
    window->press_item(copies[4]);
    window->press_item(copies[5]);
    EXPECT_EQ(window->message()->text(), SacrificeMenu::SLOTS_FULL_TEXT);
    EXPECT_EQ(window->staged().size(), 5u);
    window->remove_sacrifice(copies[4]);
    EXPECT_EQ(window->staged().size(), 4u);

    // Offline the improved target stays chosen and its copies are gone.
    window->sacrifice();
    EXPECT_TRUE(window->message_ok());
    EXPECT_EQ(window->target(), target);
    EXPECT_GT(bag().find_by_uid(target)->stats[i], 20.0);
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(bag().find_by_uid(copies[n]), nullptr);

    // A pet short of its feeding cap cannot be the target.
    window->change_target();
    const int64_t pet = give(test::WOLF_PET);
    game::ItemData* wolf = nullptr;
    for (game::ItemData& item : bag().items)
        if (item.uid == pet) wolf = &item;
    ASSERT_NE(wolf, nullptr);
    wolf->pet_kills = 40;
    wolf->pet_kills_to_max = 100;
    window->press_item(pet);
    EXPECT_EQ(window->target(), 0);
    EXPECT_EQ(window->message()->text(),
              "Ce familier doit d'abord atteindre son plafond de nourrissage (40 / 100) pour être overmax.");
}

namespace {

const engine::Variant STOCK = engine::Variant::parse(R"([{"item": "Items/Familiers/familier_loup", "price": 500}])");

class DroppedRequest : public test::OnlinePlayerWorld {};

}  // namespace

TEST_F(DroppedRequest, AWindowWhoseRequestTheServerDroppedSaysSoAndStopsWaiting) {
    engine::UiControl::set_view_size(Vec2(1280, 720));
    on_server->inventory().add_sivres(1000 - on_server->inventory().sivres);
    std::string error;
    for (engine::NodeTree* tree : {&server->tree, &owner->tree}) {
        auto vendor = std::make_unique<game::Vendeuse>();
        vendor->set_name("Vendeuse");
        vendor->stock = *game::ShopEntry::list_from(STOCK, error);
        vendor->set_position({600, 500});
        tree->root()->add_child(std::move(vendor));
    }
    auto* shop = owner->tree.root()->add_child(std::make_unique<game::ShopMenu>());
    step(4);
    shop->open(mirror, "Vendeuse", STOCK, owner->tree.root()->find_child("Vendeuse"));
    shop->select(0);
    // The owner's requests of this second are used up by others the server reads first.
    for (int n = 0; n < PlayerInventory::REQUESTS_PER_SECOND; ++n) mirror->inventory().request_smelt({});
    shop->buy();
    step(static_cast<int>(game::ServiceMenu::ANSWER_WAIT_SECONDS * 40) - 20);
    EXPECT_TRUE(shop->waiting());
    EXPECT_EQ(shop->message()->text(), "");
    step(40);
    EXPECT_FALSE(shop->waiting());
    EXPECT_EQ(shop->message()->text(), game::ServiceMenu::NO_ANSWER_TEXT);
    EXPECT_FALSE(shop->message_ok());
    EXPECT_EQ(on_server->inventory().sivres, 1000);
    EXPECT_EQ(mirror->inventory().count_of(test::WOLF_PET), 0);
}
