// The dungeon gatekeeper online: the server takes the keys of the gatekeeper named and
// standing by the avatar, stores a single-use pass and tells the client, which goes in; the
// pass then opens the player's own instance, once.
#include <gtest/gtest.h>

#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/orsinel.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_inventory.hpp"
#include "tests/game/player/player_world.hpp"

using namespace velmora;
using engine::Vec2;
using game::DungeonManager;
using game::Orsinel;

namespace {

constexpr const char* KEY = "Items/cles/cle_canopee_orrath";
constexpr const char* OTHER_KEY = "Items/cles/cle_canopee_zumbar";
const std::string DUNGEON = DungeonManager::zone_path("Scenes/zone/canopee_orrath");

class OnlineGatekeeper : public test::OnlinePlayerWorld {
protected:
    void SetUp() override {
        OnlinePlayerWorld::SetUp();
        owner_dungeons()->change_scene = [this](const std::string& scene) { scenes.push_back(scene); };
    }
    // The same gatekeeper on each side; only the server's place counts.
    void place(const std::string& name, Vec2 at, std::vector<std::string> extra = {}) {
        for (velmora::testing::GamePeer* on : {server, owner}) {
            auto made = std::make_unique<Orsinel>();
            made->set_name(name);
            made->dungeon_scene = DUNGEON;
            made->key_template_path = KEY;
            made->extra_key_template_paths = extra;
            made->set_position(on == server ? at : Vec2{40, 0});
            on->tree.root()->add_child(std::move(made));
        }
    }
    DungeonManager* owner_dungeons() { return DungeonManager::of(owner->manager); }
    DungeonManager* server_dungeons() { return DungeonManager::of(server->manager); }
    void use_key(const std::string& name) {
        owner_dungeons()->request_use_key(name);
        step(12);
    }

    std::vector<std::string> scenes;
};

}  // namespace

TEST_F(OnlineGatekeeper, TheKeysOfTheGatekeeperByTheAvatarBuyOnePassThatOpensTheOwnInstanceOnce) {
    place("Orsinel_loin", {900, 500});
    place("Orsinel_deux", {520, 500}, {OTHER_KEY, KEY});
    place("Orsinel_pres", {500, 600});
    game::PlayerInventory& bag = on_server->inventory();
    give(on_server, KEY, 2);
    const game::DungeonInstances& book = server_dungeons()->instances();

    // Out of reach, an unknown name, or a key missing: nothing is taken and no pass is made.
    for (const char* name : {"Orsinel_loin", "Orsinel_inconnu", "Orsinel_deux"}) {
        SCOPED_TRACE(name);
        use_key(name);
        EXPECT_EQ(bag.count_of(KEY), 2);
        EXPECT_EQ(bag.count_of(OTHER_KEY), 0);
        EXPECT_EQ(book.pass_of(owner_peer), nullptr);
        EXPECT_TRUE(scenes.empty());
    }

    // By the avatar with its key: one key goes, the pass is stored and the client goes in,
    // to stand by its gatekeeper on coming out.
    use_key("Orsinel_pres");
    EXPECT_EQ(bag.count_of(KEY), 1);
    ASSERT_NE(book.pass_of(owner_peer), nullptr);
    EXPECT_EQ(*book.pass_of(owner_peer), DUNGEON);
    EXPECT_EQ(scenes, std::vector<std::string>{DUNGEON});
    EXPECT_EQ(owner_dungeons()->return_position(), Vec2(40, 50));

    // A second use while the pass waits charges nothing more: the player just goes in.
    give(on_server, OTHER_KEY, 1);
    use_key("Orsinel_deux");
    EXPECT_EQ(bag.count_of(KEY), 1);
    EXPECT_EQ(bag.count_of(OTHER_KEY), 1);
    EXPECT_EQ(scenes.size(), 2u);

    // The pass opens the player's own instance and is spent.
    const std::string own = DungeonManager::composite_zone(DUNGEON, "p" + std::to_string(owner_peer));
    owner_dungeons()->request_enter_instance(own);
    step(12);
    EXPECT_TRUE(book.is_member(own, owner_peer));
    EXPECT_EQ(book.pass_of(owner_peer), nullptr);
    // Leaving empties it; coming back needs a new pass, and every required key is taken, each once.
    owner_dungeons()->request_leave_instance(own);
    step(12);
    EXPECT_EQ(book.instance(own), nullptr);
    use_key("Orsinel_deux");
    EXPECT_EQ(bag.count_of(KEY), 0);
    EXPECT_EQ(bag.count_of(OTHER_KEY), 0);
    ASSERT_NE(book.pass_of(owner_peer), nullptr);
}
