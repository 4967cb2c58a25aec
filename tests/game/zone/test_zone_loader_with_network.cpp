// The loader against the real network manager: the manager learns which node its client
// zone root is, and a connected client with no avatar yet (the first entry after choosing
// a character) counts as arrived at once yet keeps the screen up for the hold.
#include <gtest/gtest.h>

#include "support/loopback_world.hpp"
#include "zone_loading_fixture.hpp"

namespace velmora::zone_loading_test {
namespace {

constexpr int TEST_PORT = 47915;

class ZoneLoaderWithNetworkTest : public ZoneLoadingTest, public velmora::testing::LoopbackWorld {
protected:
    void SetUp() override {
        ZoneLoadingTest::SetUp();
        engine::set_user_dir(user.path);
    }
    void TearDown() override {
        peers.clear();
        ZoneLoadingTest::TearDown();
    }
    test::TempDir user;
};

TEST_F(ZoneLoaderWithNetworkTest, AConnectedClientWithoutAvatarArrivesAtOnceAndHoldsTheScreen) {
    velmora::testing::GamePeer* server = add_peer({"--test-client", "--port=" + std::to_string(TEST_PORT)});
    step();
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    velmora::testing::GamePeer* client = connect_client(TEST_PORT);
    ASSERT_TRUE(client->manager->is_active());
    engine::NodeTree& t = client->tree;
    EXPECT_FALSE(client->manager->zones().client_zone_root);

    ASSERT_TRUE(ZoneLoader::change_scene_plainly(&t, zone("alpha")));
    ASSERT_TRUE(client->manager->zones().client_zone_root);
    EXPECT_EQ(client->manager->zones().client_zone_root(), ZoneLoader::current_scene(&t));

    ZoneLoader::change_scene(&t, zone("olvaris"));
    engine::NodeRef<ZoneLoadingScreen> s(ZoneLoader::running_screen());
    ASSERT_TRUE(s.valid());
    int guard = 0;
    while (s.valid() && s->phase() != Phase::ARRIVING && guard++ < 500) {
        engine::ResourceCache::shared().wait_background();
        step();
    }
    ASSERT_TRUE(s.valid());
    // The manager's zone root follows the current scene through the change.
    EXPECT_EQ(client->manager->zones().client_zone_root(), ZoneLoader::current_scene(&t));
    int arriving = 0;
    while (s.valid() && s->phase() == Phase::ARRIVING && arriving < 500) {
        step();
        ++arriving;
    }
    // Frames of 25 ms: two idle, the 0.6 s hold, then three fast frames.
    EXPECT_GE(arriving * 25, 600);
    EXPECT_LE(arriving * 25, 600 + 6 * 25);
}

}  // namespace
}  // namespace velmora::zone_loading_test
