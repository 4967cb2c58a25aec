// The inventory as the one holder of what a character carries: room and stacking under one
// rule, uids, equip rules and the net stat change of worn items and sets, potions and their
// cooldowns, gems, pet feeding, the bank overflow, and the owner's requests and pushes.
#include <filesystem>
#include <fstream>

#include "engine/core/log.hpp"
#include "game/data/item_set.hpp"
#include "game/save/save_manager.hpp"
#include "player_world.hpp"

using velmora::engine::Variant;
using velmora::game::CharacterStats;
using velmora::game::ItemData;
using velmora::game::PlayerCharacter;
using velmora::game::PlayerInventory;
using namespace velmora::test;

namespace {

// Offline fixture: one avatar and short names for its bag and stats. Changes apply at once here,
// with no server or mirror in between.
class InventoryTest : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override { avatar = add_avatar(offline(), 1); }
    PlayerInventory& bag() { return avatar->inventory(); }
    CharacterStats& stats() { return *avatar->stats(); }
    // Tops the bag up with hats, which do not stack, so each one adds an entry and the loop ends.
    // The unchecked add ignores the bag limit, which is what lets tests build a bag of 301
    // entries.
    void fill(size_t entries) {
        while (bag().items.size() < entries) bag().add_item_unchecked(make_item(APPRENTICE_HAT));
    }
    PlayerCharacter* avatar = nullptr;
};

// The limit is 300 entries. At 300 or 301 a hat finds no room, but powder still fits when a stack
// is there to join, because joining adds no entry. Each case rebuilds the bag for both items.
TEST_F(InventoryTest, RoomAndAddFollowOneRule) {
    struct Case {
        size_t entries;
        bool powder_held;  // a stack of powder the incoming powder can join
        bool hat_fits;
        bool powder_fits;
    };
    for (Case c : {Case{299, false, true, true}, Case{300, false, false, false}, Case{300, true, false, true},
                   Case{301, true, false, true}, Case{301, false, false, false}}) {
        for (const char* path : {APPRENTICE_HAT, POWDER}) {
            bag().items.clear();
            // The powder goes in before the filling, so it counts as one of the entries and the
            // total is still the one the case asks for.
            if (c.powder_held) bag().add_item_unchecked(make_item(POWDER, 4));
            fill(c.entries);
            const ItemData incoming = make_item(path, 3);
            const bool fits = path == POWDER ? c.powder_fits : c.hat_fits;
            EXPECT_EQ(bag().has_room_for({&incoming}), fits) << c.entries << " " << path;
            // What the room test says, the add does.
            EXPECT_EQ(bag().add_item(incoming), fits) << c.entries << " " << path;
            // An add never pushes the bag past the limit. A bag that was already over it may stay
            // at its size but does not grow.
            EXPECT_LE(bag().items.size(), std::max<size_t>(c.entries, PlayerInventory::MAX_BAG_SLOTS));
        }
    }
    // Two powders for the last entry: the second stacks onto the first.
    bag().items.clear();
    fill(299);
    const ItemData a = make_item(POWDER, 2);
    const ItemData b = make_item(POWDER, 5);
    // The list is judged as a whole: the first powder takes the 300th entry and the second joins
    // it. Judged as two separate entries they would need 301.
    EXPECT_TRUE(bag().has_room_for({&a, &b}));
    // A stack at its cap takes nothing more: the room test and the add agree on a new entry.
    bag().items.clear();
    // The full stack is placed first and the bag filled around it, so the incoming powder could go
    // nowhere but into a 301st entry.
    bag().add_item_unchecked(make_item(POWDER, ItemData::MAX_QUANTITY));
    fill(300);
    EXPECT_FALSE(bag().has_room_for({&a}));
    EXPECT_FALSE(bag().add_item(a));
    EXPECT_EQ(bag().items.front().quantity, ItemData::MAX_QUANTITY);
}

TEST_F(InventoryTest, StacksJoinOnlyEqualItemsAndUidsAreFresh) {
    EXPECT_TRUE(bag().add_item(make_item(POWDER, 2)));
    EXPECT_TRUE(bag().add_item(make_item(POWDER, 3)));
    ASSERT_EQ(bag().items.size(), 1u);
    EXPECT_EQ(bag().items[0].quantity, 5);
    // Same template, but one stat differs, so it must not merge: a merged stack could not keep
    // both versions.
    ItemData odd = make_item(POWDER, 1);
    odd.set_stat("armor_bonus", 1.0);
    EXPECT_TRUE(bag().add_item(odd));
    EXPECT_EQ(bag().items.size(), 2u);
    const int64_t first = bag().items[0].uid;
    const int64_t second = bag().items[1].uid;
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    // A uid carried in from elsewhere is never kept.
    ItemData forged = make_item(APPRENTICE_HAT);
    // The bag gives out its own uid on entry. Keeping the copied one would leave two items
    // answering to the same uid, and lookups by uid could not tell them apart.
    forged.uid = first;
    bag().add_item(forged);
    EXPECT_NE(bag().items.back().uid, first);

    // Taking 2 of 5 splits the stack: the part leaves with uid 0, while the 3 left behind keep the
    // original uid.
    auto part = bag().take_by_uid(first, 2);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->quantity, 2);
    EXPECT_EQ(part->uid, 0);
    EXPECT_EQ(bag().find_by_uid(first)->quantity, 3);
    // Taking the whole stack hands over the item itself, uid included, and removes its entry.
    auto rest = bag().take_by_uid(first, 3);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->uid, first);
    EXPECT_FALSE(bag().find_by_uid(first));
    // Asking for 2 from a stack of 1 gives nothing at all, not the one that is there.
    EXPECT_FALSE(bag().take_by_uid(second, 2));
}

// Two rings of the same template cannot be worn together, which also stops the worn ruby from
// being offered to the second slot. Cosmetic hats and ordinary hats have separate slots, and an
// unknown slot name is refused.
TEST_F(InventoryTest, EquipRules) {
    const int64_t ruby = give(avatar, RUBY_RING);
    const int64_t ruby_twin = give(avatar, RUBY_RING);
    const int64_t sapphire = give(avatar, SAPPHIRE_RING);
    const int64_t party_hat = give(avatar, PARTY_HAT);
    const int64_t hat = give(avatar, APPRENTICE_HAT);
    ASSERT_TRUE(bag().equip_item("ring1", ruby));
    struct Case {
        const char* slot;
        int64_t uid;
        bool allowed;
    };
    // The ruby is already worn at this point, so the lookup is made with true to reach equipped
    // items as well as the bag.
    for (Case c : {Case{"ring2", ruby_twin, false}, Case{"ring2", ruby, false}, Case{"ring2", sapphire, true},
                   Case{"hat", party_hat, false}, Case{"cosm_hat", hat, false}, Case{"cosm_hat", party_hat, true},
                   Case{"amulet", hat, false}, Case{"nowhere", hat, false}})
        EXPECT_EQ(bag().can_equip(c.slot, *bag().find_by_uid(c.uid, true)), c.allowed) << c.slot << " " << c.uid;
    // The sapphire ring needs level 10, so 9 and 10 are the two sides of its rule.
    stats().level = 9;
    EXPECT_FALSE(bag().can_equip("ring2", *bag().find_by_uid(sapphire)));
    stats().level = 10;
    EXPECT_TRUE(bag().can_equip("ring2", *bag().find_by_uid(sapphire)));
    // The very item already in the slot: nothing moves.
    int changes = 0;
    // Equipping what is already there returns true, since the wish is met, but fires no signal;
    // otherwise listeners would react to a change that did not happen.
    bag().inventory_changed.connect([&] { ++changes; });
    EXPECT_TRUE(bag().equip_item("ring1", ruby));
    EXPECT_EQ(changes, 0);
}

TEST_F(InventoryTest, SwappingWornItemsNeverHeals) {
    // Every way a worn bonus leaves and comes back: the pools stay where they were.
    const int64_t ruby = give(avatar, RUBY_RING);
    const int64_t sapphire = give(avatar, SAPPHIRE_RING);
    const int64_t amulet = give(avatar, AMULET);
    ASSERT_TRUE(bag().equip_item("ring1", ruby));
    ASSERT_TRUE(bag().equip_item("ring2", sapphire));
    ASSERT_TRUE(bag().equip_item("amulet", amulet));
    // The pools are set far below their maxima, so any healing or loss during the swaps would
    // show.
    stats().vitality = 10.0;
    stats().mana = 5.0;
    const double max_vitality = stats().max_vitality;
    // Removed in a different order from the one they were put on in, so the result cannot depend
    // on the order of equipping.
    bag().unequip_slot("ring1");
    bag().unequip_slot("amulet");
    bag().unequip_slot("ring2");
    EXPECT_LT(stats().max_vitality, max_vitality);
    ASSERT_TRUE(bag().equip_item("ring1", ruby));
    ASSERT_TRUE(bag().equip_item("ring2", sapphire));
    ASSERT_TRUE(bag().equip_item("amulet", amulet));
    EXPECT_NEAR(stats().max_vitality, max_vitality, 1e-9);
    EXPECT_NEAR(stats().vitality, 10.0, 1e-9);
    EXPECT_NEAR(stats().mana, 5.0, 1e-9);
    // A worn ring cannot move to the other ring slot: its template is worn there already.
    EXPECT_FALSE(bag().equip_item("ring2", ruby));
}

// The set bonus is looked up by the number of distinct pieces worn. Dropping from two pieces to
// one replaces the tier 2 bonus with the tier 1 bonus; the tiers are not added together.
TEST_F(InventoryTest, SetBonusIsTheTierOfTheDistinctTemplatesWorn) {
    const int64_t hat = give(avatar, APPRENTICE_HAT);
    const int64_t cape = give(avatar, APPRENTICE_CAPE);
    const auto set = ItemData::load_template(APPRENTICE_HAT)->item_set;
    ASSERT_TRUE(set);
    // Taken before anything is worn, so the last checks can show that removing the pieces returns
    // exactly to it.
    const double base_vitality = stats().max_vitality;
    const double hat_vitality = bag().find_by_uid(hat)->get_stat("vitality_bonus");
    const double cape_vitality = bag().find_by_uid(cape)->get_stat("vitality_bonus");
    ASSERT_TRUE(bag().equip_item("hat", hat));
    ASSERT_TRUE(bag().equip_item("cape", cape));
    EXPECT_EQ(bag().get_equipped_set_count(set.get()), 2);
    EXPECT_NEAR(bag().active_set_bonus_totals().at("vitality_bonus"), set->bonus_at("vitality_bonus", 2), 1e-9);
    EXPECT_NEAR(stats().max_vitality, base_vitality + hat_vitality + cape_vitality + set->bonus_at("vitality_bonus", 2),
                1e-9);
    bag().unequip_slot("cape");
    EXPECT_NEAR(stats().max_vitality, base_vitality + hat_vitality + set->bonus_at("vitality_bonus", 1), 1e-9);
    bag().unequip_slot("hat");
    EXPECT_NEAR(stats().max_vitality, base_vitality, 1e-9);
    // The equipment share is tracked apart from the maximum itself, and must also come back to
    // zero or later changes would build on a leftover.
    EXPECT_NEAR(stats().equipment_vitality_bonus, 0.0, 1e-9);
}

TEST_F(InventoryTest, AFullBagSwapsButDoesNotUnequip) {
    const int64_t ruby = give(avatar, RUBY_RING);
    ASSERT_TRUE(bag().equip_item("ring1", ruby));
    const int64_t sapphire = give(avatar, SAPPHIRE_RING);
    // Filled after the sapphire is in the bag, so the sapphire is one of the 300 entries.
    fill(PlayerInventory::MAX_BAG_SLOTS);
    std::vector<std::string> warnings;
    bag().bag_full_warning.connect([&](std::string line) { warnings.push_back(line); });
    // The swap works in a full bag because the sapphire's entry is freed for the ruby, leaving
    // 300. Taking a ring off without a replacement would need a 301st entry, so it is refused with
    // one warning.
    EXPECT_TRUE(bag().equip_item("ring1", sapphire));
    EXPECT_EQ(bag().equipped.at("ring1").uid, sapphire);
    EXPECT_TRUE(bag().find_by_uid(ruby));
    EXPECT_EQ(bag().items.size(), static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS));
    bag().unequip_slot("ring1");
    EXPECT_EQ(bag().equipped.at("ring1").uid, sapphire);
    EXPECT_EQ(warnings.size(), 1u);

    // A worn ring moved onto the other, occupied ring slot frees no room for the one there.
    ASSERT_TRUE(bag().equip_item("ring2", ruby));
    // Wearing the ruby in the second slot freed an entry, so the bag is filled again before the
    // next attempt.
    fill(PlayerInventory::MAX_BAG_SLOTS);
    // The sapphire would come from a worn slot, not from the bag, so the ruby it displaces has no
    // entry to go to. The refusal must leave both rings where they were.
    EXPECT_FALSE(bag().equip_item("ring2", sapphire));
    EXPECT_EQ(bag().equipped.at("ring1").uid, sapphire);
    EXPECT_EQ(bag().equipped.at("ring2").uid, ruby);
    EXPECT_EQ(bag().items.size(), static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS));
}

// The three slots hold the same potion and draw on the same stack of five, but each has its own
// cooldown: slots 0 and 1 can drink one after the other, and a second try from slot 0 drinks
// nothing.
TEST_F(InventoryTest, PotionCooldownsArePerSlotAndTheDeadDrinkNothing) {
    give(avatar, LIFE_POTION, 5);
    const ItemData potion = make_item(LIFE_POTION);
    for (int slot = 0; slot < 3; ++slot) bag().equip_potion(slot, potion);
    stats().vitality = 100.0;
    bag().use_potion(0);
    bag().use_potion(1);
    EXPECT_EQ(bag().count_of(LIFE_POTION), 3);
    bag().use_potion(0);
    // At 29.9 s slot 1 is still waiting, and 8 more steps of 0.025 s bring it to 30.1 s, just past
    // the 30 s cooldown.
    step(static_cast<int>(29.9 / 0.025));
    bag().use_potion(1);
    EXPECT_EQ(bag().count_of(LIFE_POTION), 3);
    step(8);
    bag().use_potion(1);
    EXPECT_EQ(bag().count_of(LIFE_POTION), 2);
    stats().kill_self();
    // Slot 2 has not been used yet, so its cooldown is not what stops it. A refused drink must
    // start no cooldown either.
    bag().use_potion(2);
    EXPECT_EQ(bag().count_of(LIFE_POTION), 2);
    EXPECT_EQ(bag().get_potion_cooldowns().count(2), 0u);
    // Only potions reach a slot.
    bag().equip_potion(2, make_item(RUBY_RING));
    EXPECT_EQ(bag().potion_slots[2], LIFE_POTION);
}

TEST_F(InventoryTest, CountingAndSpendingByTemplate) {
    bag().add_item_unchecked(make_item(POWDER, 1));
    bag().add_item_unchecked(make_item(APPRENTICE_HAT));
    // Pushed straight into the list so that the powder stays in separate stacks of 1, 5 and 2;
    // add_item would have merged them.
    bag().items.push_back(make_item(POWDER, 5));
    bag().items.push_back(make_item(POWDER, 2));
    EXPECT_EQ(bag().count_of(POWDER), 8);
    // Asking for 9 when 8 are held takes nothing: spending is all or nothing.
    EXPECT_FALSE(bag().consume_of(POWDER, 9));
    EXPECT_EQ(bag().count_of(POWDER), 8);
    // Three are taken from the front: the stack of 1 is used up and removed, and the stack of 5
    // gives 2. That leaves the hat, then 3, then 2.
    EXPECT_TRUE(bag().consume_of(POWDER, 3));
    ASSERT_EQ(bag().items.size(), 3u);
    EXPECT_EQ(bag().items[1].quantity, 3);
    EXPECT_EQ(bag().items[2].quantity, 2);
    // A grant never passes the largest stack a record may hold.
    bag().items.clear();
    // The grant reports success even though it was cut down to one full stack, so the return value
    // does not tell the caller how much was given.
    EXPECT_TRUE(bag().grant_of(POWDER, ItemData::MAX_QUANTITY * 4));
    EXPECT_EQ(bag().count_of(POWDER), ItemData::MAX_QUANTITY);
    EXPECT_FALSE(bag().grant_of("Items/nulle_part", 1));
}

TEST_F(InventoryTest, GemsOnWornItemsAndPetFeedingMoveStatsAtOnce) {
    const int64_t ring = give(avatar, RUBY_RING);
    ASSERT_TRUE(bag().equip_item("ring1", ring));
    give(avatar, AMETHYST_GEM);
    const double before = stats().max_vitality;
    // The ring is changed while it is worn, so the avatar's stats must follow without taking it
    // off and putting it on again. The gem itself leaves the bag.
    ASSERT_TRUE(bag().socket_gem(ring, AMETHYST_GEM));
    const double gem = stats().max_vitality - before;
    EXPECT_GT(gem, 0.0);
    EXPECT_EQ(bag().count_of(AMETHYST_GEM), 0);
    EXPECT_FALSE(bag().socket_gem(ring, AMETHYST_GEM));
    // Taking the gem out gives it back to the bag and undoes exactly the stat gain it brought.
    ASSERT_TRUE(bag().unsocket_gem(ring));
    EXPECT_NEAR(stats().max_vitality, before, 1e-9);
    EXPECT_EQ(bag().count_of(AMETHYST_GEM), 1);

    const double damage = stats().damage_bonus;
    const int64_t pet = give(avatar, WOLF_PET);
    ASSERT_TRUE(bag().equip_item("pet", pet));
    // A reference to the pet in its slot, not a copy, so the feeding below can be read through it.
    ItemData& worn = bag().equipped.at("pet");
    // One kill short of the maximum, so a single matching kill completes the growth. The spider
    // does not count for this pet and the wolf does.
    worn.pet_kills = worn.pet_kills_to_max - 1;
    bag().feed_pet("araignee");
    EXPECT_EQ(worn.pet_kills, worn.pet_kills_to_max - 1);
    bag().feed_pet("loup");
    EXPECT_EQ(worn.pet_kills, worn.pet_kills_to_max);
    EXPECT_DOUBLE_EQ(worn.get_stat("damage_bonus"),
                     worn.stat_max[static_cast<size_t>(velmora::game::bonus_stat_index("damage_bonus"))]);
    // The avatar's bonus must match the pet's new value, not the old value plus the new one.
    EXPECT_NEAR(stats().damage_bonus, damage + worn.get_stat("damage_bonus"), 1e-9);
    bag().feed_pet("loup");
    EXPECT_EQ(worn.pet_kills, worn.pet_kills_to_max);
}

// Offline the overflow goes into the bag past its limit, making 301 entries, rather than the item
// being lost.
TEST_F(InventoryTest, OfflineOverflowStaysInTheBag) {
    fill(PlayerInventory::MAX_BAG_SLOTS);
    bag().add_or_bank(make_item(RUBY_RING));
    EXPECT_EQ(bag().items.size(), static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS) + 1);
}

// --- online ---------------------------------------------------------------------------------

class OnlineInventoryTest : public ::testing::Test, public PlayerWorld {
protected:
    // The owner's character exists on the server, on its owner's client and on the other client.
    // The third copy is not kept in a field; tests find it by the name it shares with the server's
    // copy.
    void SetUp() override {
        start_server();
        owner = &join();
        other = &join();
        owner_peer = owner->session.own_peer_id();
        on_server = add_avatar(*server, owner_peer);
        mirror = add_avatar(*owner, owner_peer);
        add_avatar(*other, owner_peer);
        step(2);
    }
    // The bag that decides. Requests sent from the mirror are checked and carried out here.
    PlayerInventory& server_bag() { return on_server->inventory(); }
    // The owner's copy, filled by pushes from the server. Calling equip or unequip on it sends a
    // request.
    PlayerInventory& mirror_bag() { return mirror->inventory(); }

    velmora::testing::GamePeer* owner = nullptr;
    velmora::testing::GamePeer* other = nullptr;
    int owner_peer = 0;
    PlayerCharacter* on_server = nullptr;
    PlayerCharacter* mirror = nullptr;
};

TEST_F(OnlineInventoryTest, OnlyTheOwnerHearsOfItsBagAndOnlyItsRequestsCount) {
    int other_pushes = 0;
    PlayerInventory::of(other->manager->players_root->find_child(on_server->name()))->inventory_changed.connect([&] {
        ++other_pushes;
    });
    int pushes = 0;
    mirror_bag().inventory_changed.connect([&] { ++pushes; });
    // Many changes in one moment make one push.
    for (int i = 0; i < 5; ++i) give(on_server, RUBY_RING);
    step(12);
    EXPECT_EQ(pushes, 1);
    ASSERT_EQ(mirror_bag().items.size(), 5u);
    EXPECT_EQ(mirror_bag().items[0].uid, server_bag().items[0].uid);
    EXPECT_EQ(other_pushes, 0);

    const int64_t uid = mirror_bag().items[0].uid;
    // On the mirror, true means that the request was sent. The ring is worn once the server has
    // done it and pushed the result back, which the checks after the steps confirm.
    EXPECT_TRUE(mirror_bag().equip_item("ring1", uid));
    step(12);
    EXPECT_EQ(server_bag().equipped.at("ring1").uid, uid);
    EXPECT_EQ(mirror_bag().equipped.at("ring1").uid, uid);
    EXPECT_EQ(mirror_bag().items.size(), 4u);

    // Another client naming the owner's item is not heard.
    auto* foreign = PlayerInventory::of(other->manager->players_root->find_child(on_server->name()));
    // The call is sent by the other client on its own copy of the character; the server ignores it
    // because the sender is not the owner.
    other->session.call_remote_to(1, foreign, "_req_unequip", std::string("ring1"));
    step(12);
    EXPECT_EQ(server_bag().equipped.count("ring1"), 1u);
    // Nor is the owner before its saved state is in.
    on_server->server_state_ready = false;
    mirror_bag().unequip_slot("ring1");
    step(12);
    EXPECT_EQ(server_bag().equipped.count("ring1"), 1u);
    on_server->server_state_ready = true;
    mirror_bag().unequip_slot("ring1");
    step(12);
    EXPECT_EQ(server_bag().equipped.count("ring1"), 0u);
}

TEST_F(OnlineInventoryTest, RequestsBeyondTheRateAreDropped) {
    const int64_t ruby = give(on_server, RUBY_RING);
    step(12);
    // Calls the server directly, past whatever the mirror's own methods would do first, so that
    // the count of requests is exactly the one the loop makes.
    auto send = [&](bool wear) {
        if (wear)
            owner->session.call_remote_to(1, &mirror_bag(), "_req_equip", std::string("ring1"), ruby);
        else
            owner->session.call_remote_to(1, &mirror_bag(), "_req_unequip", std::string("ring1"));
    };
    // Ten requests in a second are heard; the eleventh is not.
    for (int i = 0; i < 5; ++i) {
        send(true);
        send(false);
    }
    send(true);
    step(4);
    EXPECT_EQ(server_bag().equipped.count("ring1"), 0u);
    // 40 steps are one second, after which the count has room again.
    step(40);
    send(true);
    step(4);
    EXPECT_EQ(server_bag().equipped.count("ring1"), 1u);
}

TEST_F(OnlineInventoryTest, TheOwnerHearsOfAFullBagAndOfTheBankInItsErrorChat) {
    // Bank files are kept per account name, so the avatar's peer must be logged in before anything
    // can be sent to the bank.
    server->manager->complete_authentication(owner_peer, "alice", [] {});
    while (server_bag().items.size() < PlayerInventory::MAX_BAG_SLOTS)
        server_bag().add_item_unchecked(make_item(APPRENTICE_HAT));
    using Line = std::pair<std::string, std::string>;
    std::vector<Line> heard, overheard;
    owner->manager->chat_message_received.connect(
        [&](std::string channel, std::string, std::string text) { heard.emplace_back(channel, text); });
    other->manager->chat_message_received.connect(
        [&](std::string channel, std::string, std::string text) { overheard.emplace_back(channel, text); });
    // The second warning within 15 s is not sent.
    server_bag().warn_bag_full();
    server_bag().warn_bag_full();
    const ItemData ring = make_item(RUBY_RING);
    server_bag().add_or_bank(ring);
    step(4);
    // Exactly two lines, in this order. A repeated bag warning would appear as a third one and
    // fail the comparison.
    const std::vector<Line> expected = {
        {"error", velmora::engine::format_text(PlayerInventory::BAG_FULL_MESSAGE, PlayerInventory::MAX_BAG_SLOTS)},
        {"error", velmora::engine::format_text(PlayerInventory::BANK_OVERFLOW_MESSAGE, ring.item_name.c_str())}};
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(overheard.empty());
}

TEST_F(OnlineInventoryTest, AFullBagSendsTheRewardToTheBankUnlessTheBankCannotBeWritten) {
    server->manager->complete_authentication(owner_peer, "alice", [] {});
    while (server_bag().items.size() < PlayerInventory::MAX_BAG_SLOTS)
        server_bag().add_item_unchecked(make_item(APPRENTICE_HAT));
    std::vector<std::string> notices;
    server_bag().bank_notice.connect([&](std::string line) { notices.push_back(line); });
    // Three rewards make two bank entries, because the second potion joins the first for a
    // quantity of 5. Each reward still gives its own notice.
    server_bag().add_or_bank(make_item(RUBY_RING));
    server_bag().add_or_bank(make_item(LIFE_POTION, 2));
    server_bag().add_or_bank(make_item(LIFE_POTION, 3));
    EXPECT_EQ(server_bag().items.size(), static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS));
    const Variant bank = velmora::game::SaveManager::load_bank("alice");
    ASSERT_EQ(bank["items"].size(), 2u);
    // The uid belongs to the bag that gave it out, so it is not written to the bank.
    EXPECT_FALSE(bank["items"][0].contains("uid"));
    EXPECT_EQ(bank["items"][1]["quantity"], 5);
    EXPECT_EQ(notices.size(), 3u);

    // A bank folder that cannot be written: the reward stays with the player, no notice.
    std::filesystem::remove_all(velmora::game::SaveManager::bank_dir());
    std::ofstream(velmora::game::SaveManager::bank_dir()) << "not a folder";
    server_bag().add_or_bank(make_item(AMULET));
    // When the bank write fails, the reward goes into the bag as entry 301, and no notice claims
    // that it was banked.
    EXPECT_EQ(server_bag().items.size(), static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS) + 1);
    EXPECT_EQ(notices.size(), 3u);
}

}  // namespace
