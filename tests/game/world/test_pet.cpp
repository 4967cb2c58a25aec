// The pet through the game assembly: it follows its owner, catches up when left far behind
// (farther with over-max progress), walks to the owner's loot and takes it for the owner
// under the drop's own rules, follows into a new zone; on the server the worn pet item
// decides which pet stands beside the avatar; offline the worn pet comes out by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/monster/pet.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/zone_loader.hpp"
#include "ground_world.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;
using velmora::testing::GamePeer;

constexpr const char* PET_ITEM = "Items/Familiers/familier_loup";

class PetRoad : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = &world.offline();
        owner = world.add_avatar(*game_, 1, ZONE, {0, 0});
        // Offline the pet's owner is the local player.
        owner->add_to_group("player");
    }
    game::Pet* add_pet(Vec2 at, bool can_loot = true) {
        auto made = std::make_unique<game::Pet>("Pet_1");
        made->owner_peer_id = 1;
        made->can_loot = can_loot;
        made->current_zone = ZONE;
        made->set_position(at);
        return game_->manager->pets_root->add_child(std::move(made));
    }
    game::GroundItem* pile(const std::string& name, Vec2 at, std::vector<int> owners = {}) {
        game::GroundItem* drop = world.place_drop(*game_, name, ZONE, std::move(owners), at);
        drop->setup_sivres(50);
        return drop;
    }
    // Frames with their physics step, which moves the pet (the test pump runs frames only).
    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.pump();
            game_->tree.process_fixed(0.025);
        }
    }
    void wear_pet(double overmax) {
        game::ItemData pet = instance_of(PET_ITEM);
        pet.pet_overmax = overmax;
        owner->inventory().equipped["pet"] = pet;
    }

    GroundWorld world;
    GamePeer* game_ = nullptr;
    game::PlayerCharacter* owner = nullptr;
};

TEST_F(PetRoad, FollowsItsOwnerAndStandsWithinItsBuffer) {
    game::Pet* pet = add_pet({-200, 0});
    run(5);
    EXPECT_TRUE(pet->moving);
    EXPECT_LT(pet->position().x, 0.0);
    EXPECT_GT(pet->position().x, -200.0);
    run(80);
    EXPECT_FALSE(pet->moving);
    EXPECT_LE(pet->position().distance_to(owner->position()), pet->follow_buffer + 1.0);
}

TEST_F(PetRoad, LeftFarBehindItCatchesUpUnlessOverMaxLengthensItsLeash) {
    struct Case {
        double overmax;
        bool teleports;
    };
    for (const Case& c : {Case{0.0, true}, Case{1.0, false}}) {
        SCOPED_TRACE(c.overmax);
        wear_pet(c.overmax);
        game::Pet* pet = add_pet({-401, 0});
        run();
        const double gap = pet->position().distance_to(owner->position());
        if (c.teleports) {
            EXPECT_NEAR(gap, pet->follow_buffer, 1e-6);
            EXPECT_FALSE(pet->moving);
        } else {
            EXPECT_GT(gap, 380.0);  // a walk, 1.3 x 220 px/s for one frame
            EXPECT_TRUE(pet->moving);
        }
        pet->get_parent()->remove_child(pet);
    }
}

TEST_F(PetRoad, WalksToTheOwnersLootAndTakesItButNotAnothersDrop) {
    game::Pet* pet = add_pet({0, 20});
    engine::NodeRef<game::GroundItem> own(pile("Tas", {150, 100}));
    engine::NodeRef<game::GroundItem> other(pile("Autre", {-150, 100}, {7}));
    run(100);
    EXPECT_FALSE(own.alive());
    EXPECT_EQ(owner->inventory().sivres, 150);
    ASSERT_TRUE(other.alive());
    EXPECT_EQ(other.get()->sivres, 50);
    EXPECT_EQ(pet->loot_target(), nullptr);
}

TEST_F(PetRoad, APetThatDoesNotLootLeavesTheDropWhereItLies) {
    add_pet({140, 100}, false);
    engine::NodeRef<game::GroundItem> drop(pile("Tas", {150, 100}));
    run(40);
    EXPECT_TRUE(drop.alive());
    EXPECT_EQ(owner->inventory().sivres, 100);
}

TEST_F(PetRoad, FollowsItsOwnerIntoANewZone) {
    game::Pet* pet = add_pet({30, 0});
    owner->current_zone = OTHER_ZONE;
    owner->set_position({500, 500});
    run();
    EXPECT_EQ(pet->current_zone, OTHER_ZONE);
    EXPECT_EQ(pet->position(), Vec2(500, 500));
}

TEST(PetOnServer, TheWornPetItemDecidesWhichPetStandsBesideTheAvatar) {
    GroundWorld world;
    GamePeer& server = world.start_server();
    GamePeer& client = world.connect_client();
    const int peer = client.session.own_peer_id();
    game::PlayerCharacter* avatar = world.add_avatar(server, peer, ZONE, {40, 40});
    game::NetworkManager& nm = *server.manager;
    world.pump();

    game::Pet::refresh_for(nm, *avatar);
    EXPECT_EQ(nm.spawning().pet_of(peer), nullptr);  // nothing worn, nothing shown

    avatar->inventory().equipped["pet"] = instance_of(PET_ITEM);
    game::Pet::refresh_for(nm, *avatar);
    auto* pet = dynamic_cast<game::Pet*>(nm.spawning().pet_of(peer));
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->name(), "Pet_" + std::to_string(peer));
    EXPECT_EQ(pet->scene_path, "Scenes/familier/louveteau");
    EXPECT_TRUE(pet->can_loot);
    EXPECT_NE(pet->sprite(), nullptr);
    // The same item again keeps the same pet.
    engine::NodeRef<game::Pet> first(pet);
    game::Pet::refresh_for(nm, *avatar);
    EXPECT_EQ(nm.spawning().pet_of(peer), first.get());

    avatar->inventory().equipped.erase("pet");
    game::Pet::refresh_for(nm, *avatar);
    world.pump();
    EXPECT_EQ(nm.spawning().pet_of(peer), nullptr);
    EXPECT_FALSE(first.alive());
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Offline the avatar played is the zone's own, never spawned: its worn pet comes out at the
// zone entry, changes with the pet worn (each pet item's scene walks and stands with its own
// art) and goes when taken off.
TEST(OfflinePet, TheWornPetComesOutAtTheZoneEntryFollowsThePetSlotAndGoesWhenTakenOff) {
    GroundWorld world;
    GamePeer& game = world.offline();
    game::PlayerCharacter* avatar = world.add_avatar(game, 1, ZONE, {40, 40});
    avatar->add_to_group("player");
    game::NetworkManager& nm = *game.manager;
    const int own = engine::Transport::SERVER_PEER;
    avatar->inventory().equipped["pet"] = instance_of(PET_ITEM);
    game::ZoneLoader::zone_entered().emit(&game.tree, ZONE);
    world.pump();
    auto* pet = dynamic_cast<game::Pet*>(nm.spawning().pet_of(own));
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->scene_path, "Scenes/familier/louveteau");

    for (const char* item : {"Items/Familiers/familier_araignee", "Items/Familiers/familier_loup"}) {
        SCOPED_TRACE(item);
        avatar->inventory().equipped["pet"] = instance_of(item);
        avatar->inventory().equipment_changed.emit("pet", true);
        world.pump();
        pet = dynamic_cast<game::Pet*>(nm.spawning().pet_of(own));
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->scene_path, instance_of(item).pet_scene);
        ASSERT_NE(pet->sprite(), nullptr);
        ASSERT_NE(pet->sprite()->frames(), nullptr);
        for (const char* animation :
             {"idle_e", "idle_se", "idle_s", "idle_ne", "idle_n", "walk_e", "walk_se", "walk_s", "walk_ne", "walk_n"})
            EXPECT_TRUE(pet->sprite()->frames()->has_animation(animation)) << animation;
    }

    avatar->inventory().equipped.erase("pet");
    avatar->inventory().equipment_changed.emit("pet", false);
    world.pump();
    EXPECT_EQ(nm.spawning().pet_of(own), nullptr);
}

}  // namespace
}  // namespace velmora::test
