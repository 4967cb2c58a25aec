// Who may enter a dungeon instance: own keys only, a single-use pass to get in, members back
// in freely; leaving, cleaning the last one out, and the release of a peer.
#include <gtest/gtest.h>

#include "game/dungeon/dungeon_instances.hpp"
#include "game/dungeon/dungeon_manager.hpp"

using velmora::game::DungeonInstances;
using velmora::game::DungeonManager;

namespace {

const std::string ANTRE = DungeonManager::zone_path("Scenes/zone/grotte_varth");
const std::string CANOPEE = DungeonManager::zone_path("Scenes/zone/canopee_zumbar");
const std::string OLVARIS = DungeonManager::zone_path("Scenes/zone/olvaris");

std::string in(const std::string& base, const std::string& key) { return DungeonManager::composite_zone(base, key); }

}  // namespace

TEST(DungeonInstances, EntryRules) {
    struct Case {
        const char* what;
        std::string pass;  // the dungeon of the pass peer 7 holds, if any
        std::string zone;
        std::string own_key;
        bool allowed;
        bool pass_left;
    } cases[] = {
        {"a pass for the dungeon opens its own instance", ANTRE, in(ANTRE, "p7"), "p7", true, false},
        {"without a pass nobody gets in", "", in(ANTRE, "p7"), "p7", false, false},
        {"another peer's key is refused, the pass kept", ANTRE, in(ANTRE, "p8"), "p7", false, true},
        {"a party member enters by its group's key", ANTRE, in(ANTRE, "g3"), "g3", true, false},
        {"out of the party, the group's key is refused", ANTRE, in(ANTRE, "g3"), "p7", false, true},
        {"a pass for one dungeon does not open another", ANTRE, in(CANOPEE, "p7"), "p7", false, true},
        {"a zone without a key is no instance", ANTRE, ANTRE, "p7", false, true},
        {"a plain zone is no instance", ANTRE, in(OLVARIS, "p7"), "p7", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DungeonInstances book;
        if (!c.pass.empty()) book.grant_pass(7, c.pass);
        const DungeonInstances::Entry entry = book.enter(c.zone, 7, c.own_key, 1000);
        EXPECT_EQ(entry.allowed, c.allowed);
        EXPECT_EQ(entry.created, c.allowed);
        EXPECT_EQ(book.is_member(c.zone, 7), c.allowed);
        EXPECT_EQ(book.pass_of(7) != nullptr, c.pass_left);
        if (c.allowed) {
            EXPECT_EQ(book.instance(c.zone)->created_msec, 1000);
        }
    }
}

TEST(DungeonInstances, EachMemberBringsItsOwnPassAndMembersComeBackFreely) {
    DungeonInstances book;
    const std::string group = in(ANTRE, "g3");
    book.grant_pass(7, ANTRE);
    ASSERT_TRUE(book.enter(group, 7, "g3", 0).allowed);
    // The second member finds the instance open, but still needs a pass of its own.
    EXPECT_FALSE(book.enter(group, 8, "g3", 0).allowed);
    book.grant_pass(8, ANTRE);
    const DungeonInstances::Entry second = book.enter(group, 8, "g3", 0);
    EXPECT_TRUE(second.allowed && second.joined && !second.created);
    // A member's entry again changes nothing.
    const DungeonInstances::Entry again = book.enter(group, 7, "g3", 0);
    EXPECT_TRUE(again.allowed && !again.joined && !again.created);
    EXPECT_EQ(book.instance(group)->members, (std::vector<int>{7, 8}));

    // Leaving: the instance lives while a member remains; one who left needs a new key.
    const DungeonInstances::Leave first = book.leave(group, 7);
    EXPECT_TRUE(first.left && !first.cleaned);
    EXPECT_EQ(first.remaining, 1u);
    EXPECT_FALSE(book.enter(group, 7, "g3", 0).allowed);
    const DungeonInstances::Leave last = book.leave(group, 8);
    EXPECT_TRUE(last.left && last.cleaned);
    EXPECT_EQ(book.instance(group), nullptr);
    EXPECT_TRUE(book.zones().empty());
    // A leave from an instance that is gone, or by a stranger, does nothing.
    EXPECT_FALSE(book.leave(group, 8).left);
    book.grant_pass(9, ANTRE);
    ASSERT_TRUE(book.enter(in(ANTRE, "p9"), 9, "p9", 0).allowed);
    EXPECT_FALSE(book.leave(in(ANTRE, "p9"), 8).left);
    EXPECT_TRUE(book.is_member(in(ANTRE, "p9"), 9));
}

TEST(DungeonInstances, AReleasedPeerLosesItsPassItsRejectAndItsInstance) {
    DungeonInstances book;
    book.grant_pass(7, ANTRE);
    ASSERT_TRUE(book.enter(in(ANTRE, "p7"), 7, "p7", 0).allowed);
    book.grant_pass(7, CANOPEE);
    book.set_pending_reject(7, OLVARIS);
    DungeonInstances::Leave left;
    EXPECT_EQ(book.release(7, &left), in(ANTRE, "p7"));
    EXPECT_TRUE(left.cleaned);
    EXPECT_EQ(book.pass_of(7), nullptr);
    EXPECT_FALSE(book.take_pending_reject(7).has_value());
    EXPECT_EQ(book.release(7), "");
    // A new key use replaces the pass; a reject is read once.
    book.grant_pass(8, ANTRE);
    book.grant_pass(8, CANOPEE);
    EXPECT_EQ(*book.pass_of(8), CANOPEE);
    book.set_pending_reject(8, OLVARIS);
    EXPECT_EQ(book.take_pending_reject(8), OLVARIS);
    EXPECT_FALSE(book.take_pending_reject(8).has_value());
}

TEST(DungeonManager, ARefusedEntrySendsThePlayerToTheReturnZoneNowOrOnceReady) {
    DungeonManager dungeons;
    std::vector<std::pair<int, std::string>> sent;
    bool ready = false;
    dungeons.server_hooks().send_out = [&](int peer, const std::string& zone) {
        if (ready) sent.emplace_back(peer, zone);
        return ready;
    };
    const std::string back = DungeonManager::return_scene_of(ANTRE);
    // Not ready yet: the reject waits for the avatar.
    EXPECT_FALSE(dungeons.server_enter_instance(in(ANTRE, "p7"), 7));
    EXPECT_TRUE(sent.empty());
    ready = true;
    EXPECT_TRUE(dungeons.apply_pending_reject(7));
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{7, back}}));
    EXPECT_FALSE(dungeons.apply_pending_reject(7));
    // Ready: out at once, and a later admission lets the member's zone through.
    EXPECT_FALSE(dungeons.server_enter_instance(in(ANTRE, "p8"), 7));
    EXPECT_EQ(sent.size(), 2u);
    dungeons.instances().grant_pass(7, ANTRE);
    EXPECT_TRUE(dungeons.server_enter_instance(in(ANTRE, "p7"), 7));
    EXPECT_EQ(sent.size(), 2u);
    dungeons.handle_peer_disconnected(7);
    EXPECT_FALSE(dungeons.instances().is_member(in(ANTRE, "p7"), 7));
}
