// The network manager's lookups that server requests lean on (who owns a node, which
// non-player character a request names), what leaving a game forgets, and the local
// system line a guest's client shows when its avatar arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/world_node.hpp"
#include "hosting_fixture.hpp"
#include "support/loopback_world.hpp"

using namespace velmora;
using velmora::engine::Node;
using velmora::engine::Vec2;
using velmora::testing::HostingWorld;
using velmora::testing::map_object;
namespace fs = std::filesystem;

namespace {

// Two kinds of non-player characters, placed by the zone maps.
class TestMerchant : public engine::WorldNode {
public:
    // Joining the group in the constructor means a character built from a zone map and one built
    // by hand in a test are both found through "npcs", with no further setup.
    TestMerchant() { add_to_group("npcs"); }
};
class TestSmith : public engine::WorldNode {
public:
    TestSmith() { add_to_group("npcs"); }
};

// The registry is shared by the whole process, so a later test in the same run finds the names
// already there; the has() checks keep a class from being added twice.
void register_npc_classes() {
    auto& registry = engine::ClassRegistry::shared();
    if (!registry.has("TestMerchant")) registry.add_class<TestMerchant>("TestMerchant", "WorldNode");
    if (!registry.has("TestSmith")) registry.add_class<TestSmith>("TestSmith", "WorldNode");
}

class NpcLookup : public HostingWorld {
protected:
    // The maps name their characters by class name, so the two classes are registered before a
    // test can host the zones.
    void SetUp() override {
        HostingWorld::SetUp();
        register_npc_classes();
        // alpha's characters stand at (300, 300); beta's merchant at the origin, a spot
        // that alpha's players may also stand near: the zones share coordinates.
        write_zone("alpha", engine::Variant::array({map_object(1, "Marchand", "TestMerchant", 300, 300),
                                                    map_object(2, "Forgeron", "TestSmith", 300, 300)}));
        // Same id, name and class as alpha's merchant, so a lookup can tell the two apart by
        // nothing but their zone and position.
        write_zone("beta", engine::Variant::array({map_object(1, "Marchand", "TestMerchant", 0, 0)}));
        use_temp_data();
    }
    // The result is asserted non-null by the callers before they use it, because placed()
    // dereferences the root it is given.
    Node* root_of(const std::string& name) { return manager().zones().hosted_zone_root(zone(name)); }
    // The character of that name placed in the zone's map.
    Node* placed(Node* zone_root, const std::string& name) {
        // The group spans the whole tree and so holds the characters of both hosted zones; the
        // ancestor test keeps those under the given root. Without it, "Marchand" could come back
        // from the wrong zone.
        for (Node* member : tree.nodes_in_group("npcs"))
            if (zone_root->is_ancestor_of(member) && member->name() == name) return member;
        return nullptr;
    }
};

}  // namespace

// Reach is 220 pixels, bound included. From (80, 300) to (300, 300) is exactly 220 and is
// accepted; from (79.5, 300) it is 220.5 and gives null. The beta rows stand at (220, 0), again
// 220 from the merchant at the origin but about 310 from alpha's characters, so the zone alone
// decides them. The "WorldNode" row shows that naming the parent class of both characters matches
// neither.
TEST_F(NpcLookup, TheServerFindsTheNamedCharacterInThePlayersOwnZoneWithinReach) {
    host(false);
    Node* alpha = root_of("alpha");
    Node* beta = root_of("beta");
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    Node* alpha_merchant = placed(alpha, "Marchand");
    Node* alpha_smith = placed(alpha, "Forgeron");
    Node* beta_merchant = placed(beta, "Marchand");
    ASSERT_NE(alpha_merchant, nullptr);
    ASSERT_NE(alpha_smith, nullptr);
    ASSERT_NE(beta_merchant, nullptr);

    // One row per player placement and request; "what" is printed when the row fails, since the
    // loop would otherwise not say which one it was.
    struct Case {
        const char* what;
        std::string zone;
        Vec2 at;
        std::string script_class;
        std::string node_name;
        std::string group;
        Node* expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"exactly at reach", zone("alpha"), {80, 300}, "TestMerchant", "", "npcs", alpha_merchant},
        {"half a pixel too far", zone("alpha"), {79.5, 300}, "TestMerchant", "", "npcs", nullptr},
        {"the other class at the same spot", zone("alpha"), {80, 300}, "TestSmith", "", "npcs", alpha_smith},
        {"the node name given", zone("alpha"), {80, 300}, "TestMerchant", "Marchand", "npcs", alpha_merchant},
        {"another node name", zone("alpha"), {80, 300}, "TestMerchant", "Forgeron", "npcs", nullptr},
        {"another group", zone("alpha"), {80, 300}, "TestMerchant", "", "gardes", nullptr},
        {"a class no character has", zone("alpha"), {80, 300}, "WorldNode", "", "npcs", nullptr},
        {"beta's merchant in reach but in another zone", zone("alpha"), {220, 0}, "TestMerchant", "", "npcs", nullptr},
        {"beta's merchant for a player of beta", zone("beta"), {220, 0}, "TestMerchant", "", "npcs", beta_merchant},
        {"a dungeon instance shares its base zone's", zone("alpha") + ":g3", {80, 300}, "TestMerchant", "", "npcs",
         alpha_merchant},
    };
    // clang-format on
    for (const Case& c : cases) {
        game::PlayerCharacter* player = add_player(c.zone, c.at);
        EXPECT_EQ(manager().server_find_npc(player, c.script_class, c.node_name, c.group), c.expected) << c.what;
        // Takes this row's player out of the tree before the next is added. The returned ownership
        // is dropped, so the player is destroyed here.
        player->get_parent()->remove_child(player);
    }
    // A request without a player is answered with null rather than dereferenced.
    EXPECT_EQ(manager().server_find_npc(nullptr, "TestMerchant"), nullptr);
}

// host() is not called here, so there is no hosted zone root to search under and the merchant is
// found although it hangs from an ordinary node. The distances are 200 pixels at (300, 100),
// within reach, and 221 at (300, 79), just outside it.
TEST_F(NpcLookup, OutsideTheServerTheWholeTreeIsTheCurrentZone) {
    Node* scene = tree.root()->add_child(std::make_unique<engine::WorldNode>("alpha"));
    auto* merchant = scene->add_child(std::make_unique<TestMerchant>());
    merchant->set_position({300, 300});
    game::PlayerCharacter* player = add_player(zone("alpha"), {300, 100});
    EXPECT_EQ(manager().server_find_npc(player, "TestMerchant"), merchant);
    player->set_position({300, 79});
    EXPECT_EQ(manager().server_find_npc(player, "TestMerchant"), nullptr);
}

// peer_of looks beyond the node itself: "Arme" has no authority of its own set and still answers
// 7, through its parent. The hero, with none set on it, answers 1. Null answers 0, which keeps "no
// node" distinct from the server's 1.
TEST_F(NpcLookup, APlayerIsOwnedByItsPeerAndWhatTheServerOwnsByPeerOne) {
    Node* avatar = manager().players_root->add_child(std::make_unique<engine::WorldNode>("Player_7"));
    avatar->set_authority_peer(7);
    Node* part = avatar->add_child(std::make_unique<Node>("Arme"));
    Node* hero = manager().players_root->add_child(std::make_unique<engine::WorldNode>("Hero_1"));
    EXPECT_EQ(game::NetworkManager::peer_of(avatar), 7);
    EXPECT_EQ(game::NetworkManager::peer_of(part), 7);
    EXPECT_EQ(game::NetworkManager::peer_of(hero), 1);
    EXPECT_EQ(game::NetworkManager::peer_of(nullptr), 0);
}

TEST_F(NpcLookup, LeavingTheGameForgetsTheIdentitiesAndTheOwnAvatar) {
    Node* avatar = manager().players_root->add_child(std::make_unique<engine::WorldNode>("Player_3"));
    // The identity is written straight into the table, so the test needs neither a connection nor
    // a login to have something to forget.
    manager().spawning().connected_identities[3] = {{"character_name", "Aline"}};
    manager().local_player = avatar;
    manager().leave_game();
    EXPECT_TRUE(manager().spawning().connected_identities.empty());
    EXPECT_FALSE(manager().local_player.valid());
    EXPECT_EQ(manager().local_player.get(), nullptr);
}

namespace {

constexpr int TEST_PORT = 47793;

class GuestReminder : public ::testing::Test, public velmora::testing::LoopbackWorld {
protected:
    // The user folder is set before the first peer exists, so nothing a peer reads or writes lands
    // in the real one. The handler on system_message collects into lines, which the tests then
    // count.
    void SetUp() override {
        engine::set_user_dir(user.path);
        server = add_peer({"--test-client", "--port=" + std::to_string(TEST_PORT)});
        ASSERT_EQ(server->manager->host_dedicated_server(), 0);
        client = connect_client(TEST_PORT);
        ASSERT_NE(client, nullptr);
        client->manager->system_message.connect([this](std::string text) { lines.push_back(std::move(text)); });
    }
    // The peers go while lines and user still exist. Both are members of this class and would be
    // destroyed before the base that holds the peers, leaving the connected handler with a dead
    // vector.
    void TearDown() override { peers.clear(); }

    // The own avatar as the spawner hands it over: taken as local_player, then added.
    Node* arrive(const std::string& name) {
        auto avatar = std::make_unique<engine::WorldNode>(name);
        avatar->add_to_group("player");
        // Set before add_child, so that whatever reacts to the node's arrival can already
        // recognise it as the own avatar. The raw pointer has to be read before the move empties
        // the unique_ptr.
        client->manager->local_player = avatar.get();
        return client->manager->players_root->add_child(std::move(avatar));
    }
    // Turns seconds into steps of 0.025 s; the added step makes up for the truncation, so a wait
    // does not fall short. One second gives 40 + 1 = 41 steps.
    void wait(double seconds) { step(static_cast<int>(seconds / 0.025) + 1); }

    test::TempDir user;
    velmora::testing::GamePeer* server = nullptr;
    velmora::testing::GamePeer* client = nullptr;
    std::vector<std::string> lines;
};

}  // namespace

// The waits of 3.9 and 0.2 seconds bracket the delay: nothing has been said just before four
// seconds, and one line is there just after.
TEST_F(GuestReminder, AGuestIsRemindedOnceFourSecondsAfterEachNewAvatar) {
    client->manager->is_guest = true;
    Node* avatar = arrive("Player_2");
    wait(3.9);
    EXPECT_TRUE(lines.empty());
    wait(0.2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], game::NetworkManager::GUEST_REMINDER_MESSAGE);

    // Another node of the tree, or the same avatar moved, says nothing more.
    client->manager->players_root->add_child(std::make_unique<engine::WorldNode>("Hero_1"));
    // remove_child hands the ownership back, so the very same node is added again. Its second
    // arrival must not count as a new avatar.
    auto moved = avatar->get_parent()->remove_child(avatar);
    client->manager->players_root->add_child(std::move(moved));
    wait(5);
    EXPECT_EQ(lines.size(), 1u);

    // A new entry into play is reminded again; one left before the delay is not.
    client->manager->local_player = nullptr;
    arrive("Player_2b");
    wait(4.1);
    EXPECT_EQ(lines.size(), 2u);
    Node* short_stay = arrive("Player_2c");
    wait(1);
    // Leaves one second after arriving. The following wait of four seconds runs past the moment
    // its reminder would have been due, so the count staying at 2 means it was dropped and not
    // merely late.
    short_stay->get_parent()->remove_child(short_stay);
    client->manager->local_player = nullptr;
    wait(4);
    EXPECT_EQ(lines.size(), 2u);
}

// is_guest is left as it was, and five seconds is longer than the reminder's delay, so an empty
// list is a real absence.
TEST_F(GuestReminder, AnAccountThatIsNoGuestGetsNoReminderAndLocalLinesStayLocal) {
    arrive("Player_2");
    wait(5);
    EXPECT_TRUE(lines.empty());
    std::vector<std::string> on_server;
    server->manager->system_message.connect([&](std::string text) { on_server.push_back(std::move(text)); });
    client->manager->show_system_message("Affichage du loot au sol : activé.");
    // Gives a relayed line time to reach the server; checked at once, the empty list there would
    // prove nothing.
    step(3);
    EXPECT_EQ(lines, std::vector<std::string>{"Affichage du loot au sol : activé."});
    EXPECT_TRUE(on_server.empty());
}
