// Ground items: who may see and take a drop, what a pick-up hands over, what a full bag
// keeps, how long a drop lies, and the requests a client sends for it, offline and over
// the loopback network.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/fake_combat_world.hpp"
#include "game/combat/kill_rewards.hpp"
#include "game/data/item_record.hpp"
#include "game/data/loot_entry.hpp"
#include "game/monster/monster.hpp"
#include "ground_world.hpp"

using namespace velmora;
using game::GroundItem;
using game::PlayerInventory;
using velmora::test::GroundWorld;
using velmora::test::instance_of;
using velmora::test::OTHER_ZONE;
using velmora::test::POWDER;
using velmora::test::SWORD;
using velmora::test::ZONE;

namespace {

// Base of all the drop tests. The switch that shows or hides drops is static and outlives a test,
// so it is put back both before and after each one; the hover test, for example, ends with the
// drops hidden.
class GroundItems : public ::testing::Test {
protected:
    void SetUp() override { GroundItem::items_visible = true; }
    void TearDown() override { GroundItem::items_visible = true; }

    // Fills a bag with distinct, unstackable items.
    static void fill_bag(PlayerInventory& inv, int count) {
        // Pushes straight into the list, past add_item: no room check, no uid handling and no
        // change signal. That way a test can fill a bag without raising the counts it is about to
        // check.
        for (int i = 0; i < count; ++i) inv.items.push_back(instance_of(SWORD));
    }

    GroundWorld world;
};

}  // namespace

// --- offline ---------------------------------------------------------------------------

TEST_F(GroundItems, OfflineAPileIsTakenWhateverTheBagAndTheDropGoesAtTheEndOfTheFrame) {
    // The avatar stands about 707 away from the drop, far beyond the 220 the server allows, and
    // its bag is full. The pile is still taken, because currency needs no slot.
    auto& game = world.offline();
    auto* avatar = world.add_avatar(game, 1, ZONE, {500, 500});
    auto& inv = GroundWorld::bag(avatar);
    fill_bag(inv, PlayerInventory::MAX_BAG_SLOTS);
    inv.sivres = 10;
    auto* drop = world.place_drop(game, "Item_1", ZONE);
    drop->setup_sivres(35);
    EXPECT_EQ(drop->label_text(), "35 sivres");

    // Offline neither range nor zone is asked.
    EXPECT_TRUE(drop->fits_bag_of(avatar));
    EXPECT_TRUE(drop->collect(avatar));
    EXPECT_EQ(inv.sivres, 45);
    // The pile is emptied at once while its node stays until the frame ends. In between, a second
    // collect finds nothing and returns false, so the sum cannot be paid twice.
    EXPECT_EQ(drop->sivres, 0);
    EXPECT_FALSE(drop->collect(avatar));
    world.pump();
    EXPECT_EQ(GroundWorld::drop_named(game, "Item_1"), nullptr);
}

TEST_F(GroundItems, AFullBagKeepsTheItemOnTheGroundAndWarnsAtMostEvery15Seconds) {
    auto& game = world.offline();
    auto* avatar = world.add_avatar(game, 1, ZONE);
    auto& inv = GroundWorld::bag(avatar);
    fill_bag(inv, PlayerInventory::MAX_BAG_SLOTS);
    std::vector<std::string> warnings;
    inv.bag_full_warning.connect([&](std::string line) { warnings.push_back(line); });
    auto* drop = world.place_drop(game, "Item_1", ZONE);
    drop->setup(instance_of(SWORD));

    EXPECT_FALSE(drop->fits_bag_of(avatar));
    // Two tries at the same clock time give one warning, since the limit belongs to the bag and
    // not to the single try.
    EXPECT_FALSE(drop->collect(avatar));
    EXPECT_FALSE(drop->collect(avatar));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Tu es trop chargé ! Ton sac est plein (300 objets maximum) : va le vider.");
    // One millisecond short of 15 s. The try made here stays silent and does not restart the wait,
    // so the warning is due again one millisecond later.
    world.clock.advance_msec(14'999);
    EXPECT_FALSE(drop->collect(avatar));
    EXPECT_EQ(warnings.size(), 1u);
    world.clock.advance_msec(1);
    EXPECT_FALSE(drop->collect(avatar));
    EXPECT_EQ(warnings.size(), 2u);

    // Nothing was lost: the item still lies there and is taken once there is room.
    world.pump();
    // Compares the node itself: the drop must have stayed, not been removed and made again.
    ASSERT_EQ(GroundWorld::drop_named(game, "Item_1"), drop);
    ASSERT_TRUE(drop->item.has_value());
    EXPECT_EQ(drop->item->record_path(), SWORD);
    EXPECT_EQ(inv.items.size(), 300u);
    // Frees exactly one slot, which the pick-up then fills again up to 300.
    inv.items.pop_back();
    EXPECT_TRUE(drop->collect(avatar));
    EXPECT_EQ(inv.items.size(), 300u);
    EXPECT_EQ(inv.items.back().record_path(), SWORD);
}

TEST_F(GroundItems, ARequestMadeWhileTheBagTakesTheItemFindsTheDropEmpty) {
    auto& game = world.offline();
    auto* first = world.add_avatar(game, 1, ZONE);
    auto* second = world.add_avatar(game, 2, ZONE);
    auto* drop = world.place_drop(game, "Item_1", ZONE);
    drop->setup(instance_of(SWORD));
    // A listener of the first bag (a pet's loot pass, say) asks for the same drop.
    bool second_took = true;
    // The signal fires while the first collect is still running, so this second request comes in
    // the middle of it. The drop has to give up its item before the bag announces the change, or
    // both avatars would get a sword.
    GroundWorld::bag(first).inventory_changed.connect([&] { second_took = drop->collect(second); });

    EXPECT_TRUE(drop->collect(first));
    EXPECT_FALSE(second_took);
    EXPECT_EQ(GroundWorld::bag(first).items.size(), 1u);
    EXPECT_TRUE(GroundWorld::bag(second).items.empty());
}

TEST_F(GroundItems, APetPassingOverTheSameDropWarnsItsOwnerOncePerDrop) {
    auto& game = world.offline();
    auto* avatar = world.add_avatar(game, 1, ZONE);
    auto& inv = GroundWorld::bag(avatar);
    fill_bag(inv, PlayerInventory::MAX_BAG_SLOTS);
    int warnings = 0;
    inv.bag_full_warning.connect([&](std::string) { ++warnings; });
    auto* first = world.place_drop(game, "Item_1", ZONE);
    first->setup(instance_of(SWORD));
    auto* second = world.place_drop(game, "Item_2", ZONE);
    second->setup(instance_of(SWORD));

    first->warn_bag_full_once(avatar);
    // A minute is well past the bag's own 15 s limit, so only the drop's memory of having warned
    // can keep the second call silent.
    world.clock.advance_msec(60'000);
    first->warn_bag_full_once(avatar);
    EXPECT_EQ(warnings, 1);
    // Another drop may warn again (the inventory's own 15 s limit permitting).
    second->warn_bag_full_once(avatar);
    EXPECT_EQ(warnings, 2);
}

TEST_F(GroundItems, ADropLeftAloneVanishesAfter300Seconds) {
    auto& game = world.offline();
    auto* drop = world.place_drop(game, "Item_1", ZONE);
    drop->setup_sivres(3);
    // The frame lengths add up to 299.9 s, still short of the limit, and the last frame brings
    // them to 300.1 s. Splitting the time over frames shows that it accumulates.
    game.tree.process_frame(299.0);
    game.tree.process_frame(0.9);
    EXPECT_NE(GroundWorld::drop_named(game, "Item_1"), nullptr);
    game.tree.process_frame(0.2);
    EXPECT_EQ(GroundWorld::drop_named(game, "Item_1"), nullptr);
}

TEST_F(GroundItems, TheShowLootSwitchHidesDropsAndTheirClicksWhilePetsGoOnLooting) {
    auto& game = world.offline();
    auto* avatar = world.add_avatar(game, 1, ZONE);
    auto* drop = world.place_drop(game, "Item_1", ZONE, {}, {100, 100});
    drop->setup(instance_of(POWDER));
    EXPECT_TRUE(drop->is_visible());
    // The drop lies at (100, 100). A point 23 to its right still counts as a click and one 25 to
    // its right does not.
    EXPECT_TRUE(drop->contains_click_point({100, 120}));
    EXPECT_TRUE(drop->contains_click_point({123, 100}));
    EXPECT_FALSE(drop->contains_click_point({125, 100}));
    // The backdrop reaches wider than the click radius for a long name.
    const engine::Rect back = drop->backdrop_rect();
    EXPECT_NEAR(back.size.x, drop->label_rect().size.x + 2 * GroundItem::BG_PADDING_X, 1e-9);
    // One unit inside the corner of the backdrop. The rectangle is in the drop's own coordinates,
    // so it has to be converted before a world point can be tested.
    EXPECT_TRUE(drop->contains_click_point(drop->to_global(back.position + engine::Vec2(1, 1))));

    // Returns the new state of the switch, so false means that drops are now hidden.
    EXPECT_FALSE(GroundItem::toggle_visibility(&game.tree));
    EXPECT_FALSE(drop->is_visible());
    // The very centre of the drop, so that only the switch can be the cause of the refusal.
    EXPECT_FALSE(drop->contains_click_point({100, 100}));
    // Collecting does not ask whether the drop is shown; the switch concerns the eye and the mouse
    // only.
    EXPECT_TRUE(drop->collect(avatar));
    EXPECT_EQ(GroundWorld::bag(avatar).items.size(), 1u);
    EXPECT_TRUE(GroundItem::toggle_visibility(&game.tree));
}

TEST_F(GroundItems, TheBackdropTakesTheHoverColourUnderThePointer) {
    auto& game = world.offline();
    auto* drop = world.place_drop(game, "Item_1", ZONE, {}, {0, 0});
    drop->setup_sivres(12);
    EXPECT_TRUE(drop->backdrop_style().background().is_near(GroundItem::BG_COLOR_NORMAL));
    // update_hover takes a world position, hence the conversion from the drop's own rectangle.
    drop->update_hover(drop->to_global(drop->backdrop_rect().center()));
    EXPECT_TRUE(drop->is_hovered());
    EXPECT_TRUE(drop->backdrop_style().background().is_near(GroundItem::BG_COLOR_HOVER));
    drop->update_hover({0, -200});
    EXPECT_TRUE(drop->backdrop_style().background().is_near(GroundItem::BG_COLOR_NORMAL));

    // The pointer's moves reach it through the input passes, and go on to others.
    engine::InputDispatcher input(game.tree.root(), nullptr);
    const engine::Vec2 over = drop->to_global(drop->backdrop_rect().center());
    // False means that the drop did not consume the move, so whatever else lies under the pointer
    // can react too.
    EXPECT_FALSE(input.dispatch(engine::PlayerInput::mouse_motion(over, {1, 0})));
    EXPECT_TRUE(drop->is_hovered());
    // A drop that becomes hidden loses its hover look.
    GroundItem::toggle_visibility(&game.tree);
    EXPECT_FALSE(drop->is_hovered());
    EXPECT_TRUE(drop->backdrop_style().background().is_near(GroundItem::BG_COLOR_NORMAL));
}

TEST_F(GroundItems, APileDrawsItsCentredLabelOnTheDarkenedBackdrop) {
    auto& game = world.offline();
    auto* drop = world.place_drop(game, "Item_1", ZONE);
    drop->setup_sivres(35);
    EXPECT_EQ(drop->icon()->texture(), GroundItem::SIVRES_TEXTURE);
    // Records the draw calls in order instead of painting. The backdrop must be the first call and
    // the text the last, or the backdrop would cover the label.
    engine::RecordingCanvas canvas;
    drop->draw(canvas);
    const auto& calls = canvas.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front().color.is_near(GroundItem::BG_COLOR_NORMAL));
    EXPECT_NEAR(calls.front().rect.center().x, 0.0, 1e-9);
    ASSERT_EQ(canvas.texts(), std::vector<std::string>{"35 sivres"});
    const auto& text = calls.back();
    EXPECT_NEAR(text.rect.center().x, 0.0, 1e-6);
    // The backdrop is wider than the text by one padding on each side, so its width follows the
    // length of the label.
    EXPECT_NEAR(calls.front().rect.size.x - text.rect.size.x, 2 * GroundItem::BG_PADDING_X, 1e-6);
}

// --- inventory operations the drops rely on ----------------------------------------------

TEST_F(GroundItems, BagRoomStackingAndCurrency) {
    auto& game = world.offline();
    auto* avatar = world.add_avatar(game, 1, ZONE);
    auto& inv = GroundWorld::bag(avatar);
    int changes = 0;
    inv.inventory_changed.connect([&] { ++changes; });

    game::ItemData powder = instance_of(POWDER);
    // Two units per add, so stacking has to sum the quantities (2 + 2 = 4) and not count the
    // entries.
    powder.quantity = 2;
    inv.add_item(powder);
    inv.add_item(powder);
    ASSERT_EQ(inv.items.size(), 1u);
    EXPECT_EQ(inv.items[0].quantity, 4);
    EXPECT_GT(inv.items[0].uid, 0);
    inv.add_item(instance_of(SWORD));
    inv.add_item(instance_of(SWORD));
    ASSERT_EQ(inv.items.size(), 3u);
    // Swords do not stack: each gets an entry and a uid of its own, which tells two equal items
    // apart.
    EXPECT_NE(inv.items[1].uid, inv.items[2].uid);
    // One signal for each of the four adds, including the one that only raised a quantity.
    EXPECT_EQ(changes, 4);

    // Three entries are there already, so 297 more bring the bag to exactly 300.
    fill_bag(inv, PlayerInventory::MAX_BAG_SLOTS - 3);
    EXPECT_TRUE(inv.can_pick_up(powder));  // stacks onto the powder entry
    EXPECT_FALSE(inv.can_pick_up(instance_of(SWORD)));
    // A full bag refuses what has no place and keeps what it holds.
    changes = 0;
    // A refusal returns false and sends no change signal, so listeners do not react to a bag that
    // stayed the same.
    EXPECT_FALSE(inv.add_item(instance_of(SWORD)));
    EXPECT_EQ(inv.items.size(), 300u);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(inv.add_item(powder));
    // The full bag still takes units that stack: 4 + 2 = 6, with no new entry.
    EXPECT_EQ(inv.items[0].quantity, 6);
    inv.items.erase(inv.items.begin());
    EXPECT_TRUE(inv.can_pick_up(powder));  // 299 entries: room for anything
    inv.items.push_back(instance_of(SWORD));
    inv.items.push_back(instance_of(SWORD));  // 301: a damaged bag takes nothing
    EXPECT_FALSE(inv.can_pick_up(powder));

    inv.sivres = 5;
    changes = 0;
    inv.add_sivres(0);
    EXPECT_EQ(changes, 0);
    // 5 - 9 would be -4, but the purse stops at 0.
    inv.add_sivres(-9);
    EXPECT_EQ(inv.sivres, 0);
    inv.add_sivres(7);
    EXPECT_EQ(inv.sivres, 7);
    // The loss and the gain signalled once each; adding 0 did not.
    EXPECT_EQ(changes, 2);
}

// --- spawn data and drops on the server ------------------------------------------------

TEST_F(GroundItems, SpawnDataBuildsTheNamedDropForItsOwners) {
    auto& server = world.start_server();
    // The drop comes back as an owned node that is not in the tree yet, so its name, place and
    // owners can be checked before any spawner places it.
    auto pile = server.manager->drops().spawn_drop(
        {{"sivres", 35}, {"item_id", 7}, {"position", {{"x", 12.0}, {"y", -4.0}}}, {"zone", ZONE}, {"owners", {4}}});
    auto* drop = dynamic_cast<GroundItem*>(pile.get());
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->name(), "Item_7");
    EXPECT_EQ(drop->sivres, 35);
    EXPECT_FALSE(drop->item.has_value());
    EXPECT_EQ(drop->position(), engine::Vec2(12.0, -4.0));
    EXPECT_EQ(drop->current_zone, ZONE);
    EXPECT_EQ(drop->owners, std::vector<int>{4});
    // A list with owners hides the drop from everyone who is not in it.
    EXPECT_FALSE(drop->hidden_from(4));
    EXPECT_TRUE(drop->hidden_from(5));
    // Peer 1 is the server, which keeps the authority over a drop whoever its owners are.
    EXPECT_EQ(drop->own_authority_peer(), 1);

    game::ItemData sword = instance_of(SWORD);
    auto built = server.manager->drops().spawn_drop({{"item", game::ItemRecord::write(sword)},
                                                     {"item_id", 8},
                                                     {"position", {1, 2}},
                                                     {"zone", ZONE},
                                                     {"owners", {}}});
    auto* item_drop = dynamic_cast<GroundItem*>(built.get());
    ASSERT_NE(item_drop, nullptr);
    ASSERT_TRUE(item_drop->item.has_value());
    // Compares the written records, so every value the record carries must survive being written
    // and read back.
    EXPECT_EQ(game::ItemRecord::write(*item_drop->item), game::ItemRecord::write(sword));
    EXPECT_EQ(item_drop->label_text(), sword.item_name);
    // An empty owner list means that the drop is for everyone, not for no one.
    EXPECT_FALSE(item_drop->hidden_from(5));

    // Spawn data that names no drop builds nothing.
    EXPECT_EQ(server.manager->drops().spawn_drop({{"sivres", 3}}), nullptr);
    // The id has to be a number. The text "1" is not converted, and the drop is refused.
    EXPECT_EQ(server.manager->drops().spawn_drop({{"sivres", 3}, {"item_id", "1"}}), nullptr);
    EXPECT_EQ(server.manager->drops().spawn_drop(engine::Variant::array()), nullptr);
}

TEST_F(GroundItems, TheServerDropsThroughTheItemSpawnerWithFreshIds) {
    auto& server = world.start_server();
    auto* nm = server.manager;
    // Hands the spawner's data to the same builder that the previous test calls directly.
    nm->item_spawner->set_spawn_function([nm](const engine::Variant& data) { return nm->drops().spawn_drop(data); });
    engine::LogCapture log;
    game::ItemData sword = instance_of(SWORD);
    nm->drops().drop_item(sword, {10, 20}, ZONE, {4});
    nm->drops().drop_sivres(35, {30, 40}, ZONE);
    // An amount of zero makes no drop, which is why no Item_3 may exist below.
    nm->drops().drop_sivres(0, {30, 40}, ZONE);
    EXPECT_TRUE(log.contains("[LOOT] drop item=" + sword.item_name + " zone=" + ZONE));

    // The names come from a running id, so the first drop is Item_1 and the second Item_2, whether
    // item or pile.
    auto* first = GroundWorld::drop_named(server, "Item_1");
    auto* second = GroundWorld::drop_named(server, "Item_2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GroundWorld::drop_named(server, "Item_3"), nullptr);
    EXPECT_EQ(first->owners, std::vector<int>{4});
    EXPECT_EQ(first->position(), engine::Vec2(10, 20));
    ASSERT_TRUE(first->item.has_value());
    EXPECT_EQ(second->sivres, 35);
    EXPECT_TRUE(second->owners.empty());
    // The dedicated server has no avatar: it draws no drop.
    EXPECT_FALSE(first->is_visible());
}

// --- requests over the network ---------------------------------------------------------

namespace {

// A server with two clients A and B, each with its avatar on the server (and its own
// copy on its client, as the local avatar).
class GroundItemsOnline : public GroundItems {
protected:
    // The server has to be up before the clients join, and the peer ids are known only after that.
    // The avatars are named after those ids, so they come last.
    void SetUp() override {
        GroundItems::SetUp();
        world.start_server();
        a = &world.connect_client();
        b = &world.connect_client();
        peer_a = a->session.own_peer_id();
        peer_b = b->session.own_peer_id();
        avatar_a = world.add_avatar(*world.server, peer_a, ZONE, {100, 0});
        avatar_b = world.add_avatar(*world.server, peer_b, ZONE, {-100, 0});
        a->manager->local_player = world.add_avatar(*a, peer_a, ZONE, {100, 0});
        b->manager->local_player = world.add_avatar(*b, peer_b, ZONE, {-100, 0});
    }

    // The server's drop and a copy on each client, at the same path.
    GroundItem* drop_everywhere(const std::string& name, std::vector<int> owners, int64_t sivres = 0) {
        GroundItem* on_server = world.place_drop(*world.server, name, ZONE, owners);
        for (auto* peer : {a, b}) {
            GroundItem* copy = world.place_drop(*peer, name, ZONE, owners);
            // Gives the client's copy to the server, so that collecting it sends a request instead
            // of taking the item locally.
            copy->set_authority_peer(1);
            if (sivres > 0)
                copy->setup_sivres(sivres);
            else
                copy->setup(instance_of(SWORD));
        }
        if (sivres > 0)
            on_server->setup_sivres(sivres);
        else
            on_server->setup(instance_of(SWORD));
        return on_server;
    }
    // Calls the server's method directly with any name the test likes, past whatever the client's
    // own collect would fill in.
    void request(velmora::testing::GamePeer& from, const std::string& drop, const std::string& player_name) {
        from.session.call_remote_to(1, GroundWorld::drop_named(from, drop), "_request_collect", player_name);
    }

    velmora::testing::GamePeer* a = nullptr;
    velmora::testing::GamePeer* b = nullptr;
    int peer_a = 0;
    int peer_b = 0;
    game::PlayerCharacter* avatar_a = nullptr;
    game::PlayerCharacter* avatar_b = nullptr;
};

}  // namespace

TEST_F(GroundItemsOnline, AnOwnedDropIsShownToItsOwnerOnlyAndOnlyInItsZone) {
    drop_everywhere("Item_1", {peer_a});
    drop_everywhere("Item_2", {});
    for (auto* peer : {a, b})
        for (const char* name : {"Item_1", "Item_2"}) GroundWorld::drop_named(*peer, name)->refresh_visibility();

    EXPECT_TRUE(GroundWorld::drop_named(*a, "Item_1")->is_visible());
    EXPECT_FALSE(GroundWorld::drop_named(*b, "Item_1")->is_visible());
    // The drop's own centre: what a client may not see, it cannot click either.
    EXPECT_FALSE(GroundWorld::drop_named(*b, "Item_1")->contains_click_point({0, 0}));
    EXPECT_TRUE(GroundWorld::drop_named(*a, "Item_2")->is_visible());
    EXPECT_TRUE(GroundWorld::drop_named(*b, "Item_2")->is_visible());

    // A drop of another zone than the local avatar's is hidden, owners or not.
    auto* elsewhere = world.place_drop(*a, "Item_3", OTHER_ZONE);
    elsewhere->setup_sivres(4);
    elsewhere->set_authority_peer(1);
    elsewhere->refresh_visibility();
    EXPECT_FALSE(elsewhere->is_visible());
}

TEST_F(GroundItemsOnline, OnlyTheOwnerTakesAnOwnedDropEvenWhenTheRequestIsForged) {
    drop_everywhere("Item_1", {peer_a});
    // B asks for itself, then for A's avatar: neither is B's to take.
    EXPECT_TRUE(GroundWorld::drop_named(*b, "Item_1")->collect(b->manager->local_player.get()));
    request(*b, "Item_1", avatar_a->name());
    // The frames let the request travel to the server and be handled before the state is read.
    world.pump(2);
    ASSERT_NE(GroundWorld::drop_named(*world.server, "Item_1"), nullptr);
    EXPECT_TRUE(GroundWorld::bag(avatar_a).items.empty());
    EXPECT_TRUE(GroundWorld::bag(avatar_b).items.empty());

    // The owner's client asks through its own copy.
    EXPECT_TRUE(GroundWorld::drop_named(*a, "Item_1")->collect(a->manager->local_player.get()));
    world.pump(2);
    EXPECT_EQ(GroundWorld::bag(avatar_a).items.size(), 1u);
    EXPECT_EQ(GroundWorld::drop_named(*world.server, "Item_1"), nullptr);
}

TEST_F(GroundItemsOnline, ARequestNamesOnlyTheSendersOwnAvatar) {
    drop_everywhere("Item_1", {});
    const std::string own = avatar_a->name();
    // An empty name, paths that lead to the avatar by a detour, steps up to a parent and an
    // overlong name. The server must accept the plain name of the sender's avatar and nothing that
    // merely resolves to it.
    for (const std::string& forged : {std::string(), std::string("../Players/") + own, "Players/" + own, own + "/..",
                                      std::string(".."), std::string(300, 'x')}) {
        request(*a, "Item_1", forged);
        world.pump();
        EXPECT_NE(GroundWorld::drop_named(*world.server, "Item_1"), nullptr) << forged;
    }
    EXPECT_TRUE(GroundWorld::bag(avatar_a).items.empty());
    // The same sender, drop and place with the plain name succeed, which shows that the names
    // caused the refusals and not range, zone or owner.
    request(*a, "Item_1", own);
    world.pump();
    EXPECT_EQ(GroundWorld::bag(avatar_a).items.size(), 1u);
}

TEST_F(GroundItemsOnline, ARequestBeforeTheAvatarsSaveIsLoadedTakesNothing) {
    drop_everywhere("Item_1", {});
    // Everything else about the request is valid, so this flag alone causes the refusal. A refused
    // request is not kept for later: the client has to ask again once the flag is set.
    avatar_a->server_state_ready = false;
    request(*a, "Item_1", avatar_a->name());
    world.pump(2);
    EXPECT_NE(GroundWorld::drop_named(*world.server, "Item_1"), nullptr) << "the load would have overwritten it";
    EXPECT_TRUE(GroundWorld::bag(avatar_a).items.empty());
    avatar_a->server_state_ready = true;
    request(*a, "Item_1", avatar_a->name());
    world.pump(2);
    EXPECT_EQ(GroundWorld::bag(avatar_a).items.size(), 1u);
}

TEST_F(GroundItemsOnline, TwoRequestsInOneFrameGiveOneItemToOnePlayer) {
    drop_everywhere("Item_1", {});
    drop_everywhere("Item_2", {}, 50);
    // All four requests are queued before the server runs a frame. The order of the clients is
    // swapped for the second drop, so that neither is first both times.
    request(*a, "Item_1", avatar_a->name());
    request(*b, "Item_1", avatar_b->name());
    request(*b, "Item_2", avatar_b->name());
    request(*a, "Item_2", avatar_a->name());
    world.pump();

    // Sums over both bags, because who wins is left open: only one sword may exist, whoever got
    // it.
    const size_t items = GroundWorld::bag(avatar_a).items.size() + GroundWorld::bag(avatar_b).items.size();
    EXPECT_EQ(items, 1u);
    // Each purse starts at 100, so one payment of the pile makes 250 in total; paying it twice
    // would make 300.
    EXPECT_EQ(GroundWorld::bag(avatar_a).sivres + GroundWorld::bag(avatar_b).sivres, 100 + 100 + 50);
    EXPECT_EQ(GroundWorld::drop_named(*world.server, "Item_1"), nullptr);
    EXPECT_EQ(GroundWorld::drop_named(*world.server, "Item_2"), nullptr);
}

TEST_F(GroundItemsOnline, TheServerAsksForTheDropsZoneAndARangeOf220) {
    auto* drop = drop_everywhere("Item_1", {});
    // Moved off the origin, so the range must be measured from the drop: 320 is 220 away from x =
    // 100 and just inside, 321 is 221 away and outside.
    drop->set_position({100, 0});
    struct Case {
        engine::Vec2 at;
        const char* zone;
        bool taken;
    };
    // The successful case has to come last, since it empties the drop and any later case would be
    // refused for that reason alone.
    const Case cases[] = {
        {{321, 0}, ZONE, false},  // 221 px away
        {{100, 0}, OTHER_ZONE, false},
        {{320, 0}, ZONE, true},  // 220 px away
    };
    for (const Case& c : cases) {
        avatar_a->set_position(c.at);
        avatar_a->current_zone = c.zone;
        EXPECT_EQ(drop->collect(avatar_a), c.taken) << c.at.x << " " << c.zone;
    }
    EXPECT_EQ(GroundWorld::bag(avatar_a).items.size(), 1u);
}

TEST_F(GroundItemsOnline, AServerDropReachesItsOwnersClientAloneAndGoesWhenTaken) {
    // The server and both clients get the same builder, so the same spawn data gives the same drop
    // on each.
    for (auto* peer : {world.server, a, b}) {
        auto* nm = peer->manager;
        nm->item_spawner->set_spawn_function(
            [nm](const engine::Variant& data) { return nm->drops().spawn_drop(data); });
    }
    world.server->manager->drops().drop_sivres(35, {100, 0}, ZONE, {peer_a});
    world.server->manager->drops().drop_sivres(20, {-100, 0}, ZONE);
    // Enough frames for the spawned drops to reach the clients.
    world.pump(40);
    GroundItem* mine = GroundWorld::drop_named(*a, "Item_1");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->sivres, 35);
    EXPECT_TRUE(mine->is_visible());
    // The other client gets no copy at all, which is stronger than a hidden one: it cannot even
    // learn that the drop exists.
    EXPECT_EQ(GroundWorld::drop_named(*b, "Item_1"), nullptr);
    ASSERT_NE(GroundWorld::drop_named(*b, "Item_2"), nullptr);
    ASSERT_NE(GroundWorld::drop_named(*a, "Item_2"), nullptr);

    // Each avatar stands at the same place as the drop it takes, so range plays no part here.
    EXPECT_TRUE(mine->collect(a->manager->local_player.get()));
    EXPECT_TRUE(GroundWorld::drop_named(*b, "Item_2")->collect(b->manager->local_player.get()));
    world.pump(4);
    // 100 + 35 for the owner and 100 + 20 for the other player.
    EXPECT_EQ(GroundWorld::bag(avatar_a).sivres, 135);
    EXPECT_EQ(GroundWorld::bag(avatar_b).sivres, 120);
    // Taking a drop must remove it on the server and on both clients, or a client would keep
    // showing a pile that is gone.
    for (auto* peer : {world.server, a, b})
        for (const char* name : {"Item_1", "Item_2"}) EXPECT_EQ(GroundWorld::drop_named(*peer, name), nullptr);
}

namespace {

// Kill rewards whose drops are the server's own: owner sets reach the network manager.
class ServerDrops : public velmora::test::FakeCombatWorld {
public:
    // Keeps a reference only, so the manager must outlive this object.
    explicit ServerDrops(game::NetworkManager& nm) : _nm(nm) {}
    void drop_item(game::ItemData item, engine::Vec2 position, const std::string& zone,
                   const std::vector<int64_t>& owner_set) override {
        // Combat lists owners as 64-bit ids and the network manager as int, so the list is
        // converted element by element.
        _nm.drops().drop_item(std::move(item), position, zone, std::vector<int>(owner_set.begin(), owner_set.end()));
    }
    void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                     const std::vector<int64_t>& owner_set) override {
        _nm.drops().drop_sivres(amount, position, zone, std::vector<int>(owner_set.begin(), owner_set.end()));
    }

private:
    game::NetworkManager& _nm;
};

}  // namespace

TEST_F(GroundItemsOnline, LootOfAServerRunAllyIsForAnyoneAndAPlayersKillForThatPlayer) {
    auto& server = *world.server;
    ServerDrops combat(*server.manager);
    auto* guard = server.tree.root()->add_child(std::make_unique<engine::Node>("Garde"));
    // Peer 1 has no entry in characters, unlike peer_a below. A kill by the guard therefore has no
    // player to own it, and the drop must end up with an empty owner list rather than with owner
    // 1, which would hide it from both clients.
    combat.owners[guard] = 1;  // an ally the server itself runs
    combat.owners[avatar_a] = peer_a;
    combat.characters[peer_a] = {avatar_a};

    auto sword = std::make_shared<game::LootEntry>();
    sword->item = game::ItemData::load_template(SWORD);
    // A certain drop, so each kill leaves exactly one sword whatever the random numbers are.
    sword->drop_chance = 100.0;
    auto kill = [&](engine::Node* killer) {
        auto body = std::make_unique<game::Monster>("Loup");
        body->add_to_group("enemies");
        body->set_meta("current_zone", ZONE);
        body->set_position({0, 0});
        // The pointer stays valid after the body moves into the tree, because only the ownership
        // moves and not the node.
        auto* stats = body->add_child(std::make_unique<game::CharacterStats>());
        stats->loot_table = {sword};
        server.tree.root()->add_child(std::move(body));
        engine::Random rng(7);
        game::KillRewards(combat, rng).drop_loot(*stats, killer);
    };
    // The order of the two kills decides the names checked below.
    kill(guard);     // Item_1
    kill(avatar_a);  // Item_2
    world.pump(40);

    for (auto* peer : {a, b}) {
        GroundItem* common = GroundWorld::drop_named(*peer, "Item_1");
        ASSERT_NE(common, nullptr);
        EXPECT_TRUE(common->owners.empty());
        EXPECT_TRUE(common->is_visible());
    }
    ASSERT_NE(GroundWorld::drop_named(*a, "Item_2"), nullptr);
    EXPECT_EQ(GroundWorld::drop_named(*a, "Item_2")->owners, std::vector<int>{peer_a});
    EXPECT_EQ(GroundWorld::drop_named(*b, "Item_2"), nullptr);
    // Two kills, two drops: neither kill left one copy for everyone and another for its owner.
    EXPECT_EQ(GroundWorld::drop_named(server, "Item_3"), nullptr);
}
