// The narrow role question, asked of any node of a tree: what this process is on the
// network and who it plays, on the server, on a client and without a manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "game/net/peer_role.hpp"
#include "support/loopback_world.hpp"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr int TEST_PORT = 47791;

// Gives the peers a user folder of their own, named after the process.
class PeerRoleOfATree : public ::testing::Test, public velmora::testing::LoopbackWorld {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("velmora_peer_role_" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        engine::set_user_dir(_dir);
    }
    void TearDown() override {
        // The peers are released before their folder is deleted, so none of them outlives it.
        peers.clear();
        fs::remove_all(_dir);
    }
    fs::path _dir;
};

// Two managers live in one process here, so the answer has to come from the tree the asked node
// hangs in and not from anything global.
TEST_F(PeerRoleOfATree, EveryNodeOfATreeAsksTheManagerOfItsOwnTree) {
    velmora::testing::GamePeer* server = add_peer({"--test-client", "--port=" + std::to_string(TEST_PORT)});
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    velmora::testing::GamePeer* client = connect_client(TEST_PORT);
    ASSERT_NE(client, nullptr);

    const game::PeerRole* on_server = game::PeerRole::of(server->manager->players_root);
    // Compares addresses: the role returned is the manager of this very tree seen as its PeerRole
    // base, not a copy.
    ASSERT_EQ(on_server, static_cast<const game::PeerRole*>(server->manager));
    EXPECT_TRUE(on_server->is_dedicated_server);
    EXPECT_TRUE(on_server->is_host());
    EXPECT_TRUE(on_server->is_state_authority());
    EXPECT_EQ(on_server->own_peer_id(), 1);

    const game::PeerRole* on_client = game::PeerRole::of(client->manager->monsters_root);
    ASSERT_EQ(on_client, static_cast<const game::PeerRole*>(client->manager));
    EXPECT_FALSE(on_client->is_dedicated_server);
    EXPECT_TRUE(on_client->is_active());
    EXPECT_FALSE(on_client->is_host());
    EXPECT_FALSE(on_client->is_state_authority());
    EXPECT_EQ(on_client->own_peer_id(), client->session.own_peer_id());
    // Peer 1 is the server, so a client's id is above it.
    EXPECT_GT(on_client->own_peer_id(), 1);
}

// Null is the answer in three cases: a tree that holds no manager, a node that was never added to
// a tree, and no node at all. Callers therefore have to test the result before using it.
TEST(PeerRoleOutsideAGame, ATreeWithoutManagerOrANodeOutsideATreeHasNoRole) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    engine::Node* lone = tree.root()->add_child(std::make_unique<engine::Node>("Seul"));
    EXPECT_EQ(game::PeerRole::of(lone), nullptr);
    engine::Node loose("Hors");
    EXPECT_EQ(game::PeerRole::of(&loose), nullptr);
    EXPECT_EQ(game::PeerRole::of(nullptr), nullptr);
}

}  // namespace
