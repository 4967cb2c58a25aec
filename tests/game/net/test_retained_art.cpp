// The client's retention of departed art: an avatar or pet that leaves the client's view
// leaves its art held for 90 s (until the next purge), a hero leaves nothing, the server
// keeps nothing, and background loads handed over by a leaving avatar are kept once done.
#include <gtest/gtest.h>

#include "engine/core/resource_cache.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/data/item_data.hpp"
#include "visibility_world.hpp"

using namespace velmora;
using velmora::test::Probe;
using velmora::test::ProbeArt;
using velmora::test::VisibilityWorld;
using velmora::test::ZONE_A;
using velmora::test::ZONE_B;

namespace {

class RetainedArt : public ::testing::Test {
protected:
    // Gives the client's copy of an entity some art and lets go of every other reference.
    std::weak_ptr<const engine::Resource> give_art(velmora::testing::GamePeer& p, const Probe* on_server) {
        Probe* copy = world.copy_on(p, on_server);
        EXPECT_NE(copy, nullptr) << on_server->name();
        if (!copy) return {};
        copy->art = std::make_shared<ProbeArt>();
        return copy->art;
    }

    VisibilityWorld world;
};

}  // namespace

TEST_F(RetainedArt, ADepartedAvatarOrPetKeepsItsArtFor90SecondsAndAHeroNothing) {
    auto& viewer = world.connect_client();
    auto& leaver = world.connect_client();
    const int l = world.id(leaver);
    world.spawn_avatar(world.id(viewer), ZONE_A);
    Probe* avatar = world.spawn_avatar(l, ZONE_A);
    Probe* hero = world.spawn_hero(l, 0, ZONE_A);
    Probe* pet = world.spawn_pet(l, ZONE_A);
    world.pump(20);
    auto avatar_art = give_art(viewer, avatar);
    auto hero_art = give_art(viewer, hero);
    auto pet_art = give_art(viewer, pet);

    world.move(avatar, ZONE_B);
    world.move(hero, ZONE_B);
    pet->current_zone = ZONE_B;
    world.nm().visibility().refresh_entity_zone_visibility(pet);
    world.pump();
    ASSERT_EQ(world.copy_on(viewer, avatar), nullptr);
    ASSERT_EQ(world.copy_on(viewer, pet), nullptr);
    EXPECT_TRUE(viewer.manager->visibility().is_retained(avatar->name()));
    EXPECT_FALSE(avatar_art.expired());
    EXPECT_FALSE(pet_art.expired());
    EXPECT_TRUE(hero_art.expired()) << "heroes come back with their leader";
    EXPECT_FALSE(world.nm().visibility().is_retained(avatar->name())) << "the server keeps nothing";

    world.pump(89'000 / 25);
    EXPECT_FALSE(avatar_art.expired());
    world.pump(6'100 / 25);  // past 90 s and the next 5 s purge
    EXPECT_TRUE(avatar_art.expired());
    EXPECT_TRUE(pet_art.expired());
    EXPECT_FALSE(viewer.manager->visibility().is_retained(avatar->name()));
}

TEST_F(RetainedArt, ADepartedAvatarKeepsTheFramesOfItsAnimatedSpritesDeepDown) {
    auto& viewer = world.connect_client();
    auto& leaver = world.connect_client();
    world.spawn_avatar(world.id(viewer), ZONE_A);
    Probe* avatar = world.spawn_avatar(world.id(leaver), ZONE_A);
    world.pump(20);
    Probe* copy = world.copy_on(viewer, avatar);
    ASSERT_NE(copy, nullptr);
    // The body sits below a holder node, as an avatar's drawn parts do.
    engine::Node* holder = copy->add_child(std::make_unique<engine::Node>("Visuel"));
    auto* body = holder->add_child(std::make_unique<engine::AnimatedSpriteNode>("Corps"));
    auto frames = std::make_shared<engine::SpriteFrameSet>();
    std::weak_ptr<const engine::SpriteFrameSet> watched = frames;
    body->set_frames(std::move(frames));

    world.move(avatar, ZONE_B);
    world.pump();
    ASSERT_EQ(world.copy_on(viewer, avatar), nullptr);
    EXPECT_FALSE(watched.expired());
    world.pump(95'100 / 25);  // past 90 s and the next 5 s purge
    EXPECT_TRUE(watched.expired());
}

TEST_F(RetainedArt, AComingBackAvatarRestartsItsRetention) {
    auto& viewer = world.connect_client();
    auto& leaver = world.connect_client();
    world.spawn_avatar(world.id(viewer), ZONE_A);
    Probe* avatar = world.spawn_avatar(world.id(leaver), ZONE_A);
    world.pump(20);
    auto first = give_art(viewer, avatar);
    world.move(avatar, ZONE_B);
    world.pump(20'000 / 25);
    world.move(avatar, ZONE_A);
    world.pump(2);
    auto second = give_art(viewer, avatar);
    world.move(avatar, ZONE_B);  // leaves again 20 s after the first departure
    world.pump();
    EXPECT_TRUE(first.expired()) << "a later departure under the same key replaces the record";
    world.pump(76'000 / 25);  // past the first record's 90 s and its purge
    EXPECT_FALSE(second.expired()) << "its 90 s started again";
}

TEST_F(RetainedArt, AdoptedLoadsAreKeptOnceDoneAndFailedOnesAreNot) {
    auto& client = world.connect_client();
    auto& cache = engine::ResourceCache::shared();
    game::ItemData::register_loader(cache);
    const std::string good = "Items/bottes_apprenti";
    const std::string missing = "Items/bottes_introuvables";
    cache.request_background<game::ItemData>(good);
    cache.request_background<game::ItemData>(missing);
    client.manager->visibility().adopt_threaded_loads<game::ItemData>({good, missing});

    cache.wait_background();
    world.pump();
    EXPECT_TRUE(client.manager->visibility().is_retained("chargement " + good));
    EXPECT_FALSE(client.manager->visibility().is_retained("chargement " + missing));
}
