// The inventory window over a real inventory: what the bag grid shows and lets go, the
// drops that equip and unequip by uid, the lock, the titles, and online the rule that the
// window shows a change only once the server's answer is in the mirror.
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "game/hud/cosmetics_panel.hpp"
#include "game/hud/equip_slot_ui.hpp"
#include "game/hud/inventory_item_entry.hpp"
#include "game/hud/inventory_menu.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/player_world.hpp"
#include "game/shell/item_filter_bar.hpp"

namespace velmora::test {

using game::InventoryItemEntry;
using game::InventoryMenu;
using game::ItemData;

namespace {

// Returns null for an unknown id, so callers check the result before they use it.
game::EquipSlotUI* slot_named(InventoryMenu& menu, std::string_view id) {
    for (game::EquipSlotUI* slot : menu._equip_slots())
        if (slot->slot_id == id) return slot;
    return nullptr;
}

// Null here means that the grid does not show the item, which the tests also use to prove that a
// worn item has left it. The pointer belongs to the current grid, so look it up again after a
// rebuild.
InventoryItemEntry* cell_of(InventoryMenu& menu, int64_t uid) {
    for (InventoryItemEntry* cell : menu.cells())
        if (cell->uid() == uid) return cell;
    return nullptr;
}

// The uid goes in as a number. The same payload with the uid as text is refused by the slots.
engine::Variant drag_of(int64_t uid) { return engine::Variant{{"kind", "item"}, {"uid", uid}}; }

}  // namespace

class InventoryMenuOffline : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override {
        // The filter bar remembers its last choice beyond the life of one window. It is cleared
        // before and after each test, so the order in which the tests run does not matter.
        game::ItemFilterBar::forget_last_choice();
        peer = &offline();
        avatar = add_avatar(*peer, 0);
        menu = peer->tree.root()->add_child(std::make_unique<InventoryMenu>());
        step();
    }
    void TearDown() override { game::ItemFilterBar::forget_last_choice(); }
    game::PlayerInventory& bag() { return avatar->inventory(); }

    velmora::testing::GamePeer* peer = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    InventoryMenu* menu = nullptr;
};

TEST_F(InventoryMenuOffline, TheGridShowsTheCategoryAndGreysWhatTheLevelForbids) {
    const int64_t cape = give(avatar, APPRENTICE_CAPE);
    const int64_t amulet = give(avatar, "Items/amulette_veilleur");  // level 15, the avatar is 20
    // Lowered after the amulet was given, so the bag holds an item above the avatar's level: 15 is
    // more than 10.
    avatar->stats()->level = 10;
    const int64_t potions = give(avatar, LIFE_POTION, 50);
    menu->open(&bag());
    EXPECT_EQ(menu->current_category(), ItemData::Category::EQUIPMENT);
    // Three entries are in the bag, but the potions belong to another category, which leaves the
    // cape and the amulet.
    ASSERT_EQ(menu->cells().size(), 2u);
    EXPECT_TRUE(cell_of(*menu, cape)->available());
    InventoryItemEntry* high = cell_of(*menu, amulet);
    EXPECT_FALSE(high->available());

    menu->select_category(ItemData::Category::POTION);
    ASSERT_EQ(menu->cells().size(), 1u);
    InventoryItemEntry* stack = menu->cells()[0];
    EXPECT_EQ(stack->uid(), potions);
    EXPECT_TRUE(stack->available());
    EXPECT_EQ(stack->quantity_label()->text(), "x50");
    EXPECT_EQ(menu->bag_label()->text(), "Sac : 3 / 300") << "a stack counts one";

    // Closing on the potions keeps them; the search empties while the sort stays.
    menu->filter_bar()->choose_sort(game::ItemFilterBar::Sort::NAME);
    menu->filter_bar()->set_search_text("vie");
    menu->close();
    menu->open(&bag());
    EXPECT_EQ(menu->current_category(), ItemData::Category::POTION);
    EXPECT_EQ(menu->filter_bar()->search_text(), "");
    EXPECT_EQ(menu->filter_bar()->sort_mode(), game::ItemFilterBar::Sort::NAME);
}

TEST(InventoryMenuRules, TheBagBarTurnsOrangeThenRed) {
    // Both sides of each limit are covered: 269 of 300 is still normal, 270 is nine tenths and
    // turns to the warning, 299 keeps it, and 300 is full.
    const struct {
        size_t entries;
        engine::Color colour;
    } cases[] = {{0, InventoryMenu::COL_BAG_FILL},
                 {269, InventoryMenu::COL_BAG_FILL},
                 {270, InventoryMenu::COL_BAG_WARNING},
                 {299, InventoryMenu::COL_BAG_WARNING},
                 {300, InventoryMenu::COL_BAG_FULL}};
    for (const auto& c : cases) EXPECT_EQ(InventoryMenu::bag_bar_color(c.entries), c.colour) << c.entries;
}

TEST_F(InventoryMenuOffline, DropsEquipAndUnequipByUid) {
    const int64_t cape = give(avatar, APPRENTICE_CAPE);
    const int64_t potion = give(avatar, LIFE_POTION);
    menu->open(&bag());
    game::EquipSlotUI* cape_slot = slot_named(*menu, "cape");
    game::EquipSlotUI* hat_slot = slot_named(*menu, "hat");
    ASSERT_TRUE(cape_slot && hat_slot);
    EXPECT_FALSE(hat_slot->can_drop(drag_of(cape))) << "a cape is no hat";
    EXPECT_FALSE(cape_slot->can_drop(drag_of(potion)));
    EXPECT_FALSE(cape_slot->can_drop(engine::Variant{{"kind", "item"}, {"uid", "1"}}));
    ASSERT_TRUE(cape_slot->can_drop(drag_of(cape)));
    // Offline the slot shows the cape as soon as the drop returns. The grid is rebuilt later, so
    // the step below has to run before the cell is looked up.
    cape_slot->drop(drag_of(cape));
    ASSERT_TRUE(cape_slot->current_item());
    EXPECT_EQ(cape_slot->current_item()->uid, cape);
    step();
    EXPECT_EQ(cell_of(*menu, cape), nullptr) << "the worn cape left the grid";

    // A bag item dropped on the bag changes nothing; the worn one comes off.
    menu->handle_drop_to_inventory(potion);
    EXPECT_EQ(bag().equipped.count("cape"), 1u);
    menu->handle_drop_to_inventory(cape);
    EXPECT_EQ(bag().equipped.count("cape"), 0u);
    EXPECT_TRUE(bag().find_by_uid(cape));
}

TEST_F(InventoryMenuOffline, ManyChangesInOneFrameRebuildTheGridOnce) {
    menu->open(&bag());
    const int before = menu->grid_builds();
    // Five changes only mark the grid as dirty. The build counter stays put until the step, which
    // then raises it by one and not by five.
    for (int i = 0; i < 5; ++i) give(avatar, POWDER);
    EXPECT_TRUE(menu->grid_dirty());
    EXPECT_EQ(menu->grid_builds(), before);
    step();
    EXPECT_EQ(menu->grid_builds(), before + 1);
    // Hidden, the window ignores the bag.
    menu->close();
    give(avatar, POWDER);
    step();
    EXPECT_EQ(menu->grid_builds(), before + 1);
}

TEST_F(InventoryMenuOffline, TheLockShowsForLockableItemsAndFollowsTheItem) {
    const int64_t cape = give(avatar, APPRENTICE_CAPE);
    const int64_t potion = give(avatar, LIFE_POTION);
    const int64_t party_hat = give(avatar, PARTY_HAT);
    menu->open(&bag());
    // The details are given a copy, not a pointer into the bag, whose entries can move as items
    // change. Later updates have to find the item by its uid.
    const ItemData potion_copy = *bag().find_by_uid(potion);
    menu->_show_item_details(&potion_copy);
    EXPECT_FALSE(menu->lock_button()->is_visible());
    const ItemData hat_copy = *bag().find_by_uid(party_hat);
    menu->_show_item_details(&hat_copy);
    EXPECT_FALSE(menu->lock_button()->is_visible()) << "cosmetics cannot be locked";
    const ItemData cape_copy = *bag().find_by_uid(cape);
    menu->_show_item_details(&cape_copy);
    ASSERT_TRUE(menu->lock_button()->is_visible());
    EXPECT_FALSE(menu->lock_button()->is_pressed());
    // Offline, one press changes the bag's own entry, the item shown and the button together, with
    // no step in between.
    menu->lock_button()->press();
    EXPECT_TRUE(bag().find_by_uid(cape)->locked);
    EXPECT_TRUE(menu->detail_item()->locked);
    EXPECT_TRUE(menu->lock_button()->is_pressed());
    // The shown item follows the bag by uid, even worn.
    ASSERT_TRUE(bag().equip_item("cape", cape));
    step();
    ASSERT_TRUE(menu->detail_item());
    EXPECT_EQ(menu->detail_item()->uid, cape);
    menu->lock_button()->press();
    EXPECT_FALSE(bag().equipped.at("cape").locked);
}

TEST_F(InventoryMenuOffline, TheTitleListFollowsTheAvatar) {
    menu->open(&bag());
    game::CosmeticsPanel* panel = menu->cosmetics_panel();
    // Without a title the list is disabled, stands on entry 0 and shows its hint.
    EXPECT_TRUE(panel->title_list()->is_disabled());
    EXPECT_EQ(panel->title_list()->selected(), 0);
    EXPECT_TRUE(panel->title_hint()->is_visible());

    avatar->progression().titles = {"Le Brave", "Chasseur"};
    avatar->progression().active_title = "Chasseur";
    avatar->progression().titles_changed.emit();
    EXPECT_FALSE(panel->title_list()->is_disabled());
    // Two titles give three entries because entry 0 stands for no title. Title number i of the
    // avatar's list is therefore entry i + 1, which puts "Chasseur" at 2 and "Le Brave" at 1, and
    // choosing 0 clears the active title.
    EXPECT_EQ(panel->title_list()->item_count(), 3);
    EXPECT_EQ(panel->title_list()->selected(), 2);
    panel->title_list()->item_selected.emit(1);
    EXPECT_EQ(avatar->progression().active_title, "Le Brave");
    panel->title_list()->item_selected.emit(0);
    EXPECT_EQ(avatar->progression().active_title, "");
    // A title no longer owned shows the first entry.
    avatar->progression().active_title = "Ancien";
    avatar->progression().titles_changed.emit();
    EXPECT_EQ(panel->title_list()->selected(), 0);
}

class InventoryMenuOnline : public OnlinePlayerWorld {};

TEST_F(InventoryMenuOnline, TheWindowShowsALockAndAnEquipOnlyOnceTheServerHasThem) {
    const int64_t cape = give(on_server, APPRENTICE_CAPE);
    // The item is given on the server, so a few steps have to pass before the owner's mirror holds
    // it.
    step(4);
    ASSERT_TRUE(mirror->inventory().find_by_uid(cape)) << "the mirror holds the cape";
    auto* menu = owner->tree.root()->add_child(std::make_unique<InventoryMenu>());
    step();
    menu->open(&mirror->inventory());
    const ItemData shown = *mirror->inventory().find_by_uid(cape);
    menu->_show_item_details(&shown);
    // Online the press only sends a request. No step has run when the next two checks are made, so
    // a window that changed its own copy ahead of the answer would fail them.
    menu->lock_button()->press();
    EXPECT_FALSE(menu->detail_item()->locked) << "only asked for";
    EXPECT_FALSE(menu->lock_button()->is_pressed());
    // Leaves room for the request to reach the server and for the changed inventory to come back
    // to the mirror.
    step(30);
    EXPECT_TRUE(on_server->inventory().find_by_uid(cape)->locked);
    ASSERT_TRUE(menu->detail_item());
    EXPECT_TRUE(menu->detail_item()->locked);
    EXPECT_TRUE(menu->lock_button()->is_pressed());

    game::EquipSlotUI* slot = slot_named(*menu, "cape");
    // The drop follows the same path as the lock: the slot stays empty until the mirror has the
    // equipped cape, and only then shows it with its unchanged uid.
    slot->drop(drag_of(cape));
    EXPECT_EQ(slot->current_item(), nullptr) << "the slot waits for the server";
    step(30);
    ASSERT_EQ(on_server->inventory().equipped.count("cape"), 1u);
    ASSERT_TRUE(slot->current_item());
    EXPECT_EQ(slot->current_item()->uid, cape);
}

}  // namespace velmora::test
