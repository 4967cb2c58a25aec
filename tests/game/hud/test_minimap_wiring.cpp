// What the game assembly gives a drawing client: the HUD of the zone the own avatar enters
// holds its minimap, bound to that avatar, and the camera zoom, which the wheel then drives on the
// avatar's camera. A client that does not draw (the bot) gets neither.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/hud/camera_zoom.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/minimap.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using engine::Vec2;

class MinimapWiring : public ::testing::Test {
protected:
    void SetUp() override {
        game::Minimap::reset_shared_state();
        game::CameraZoom::set_notches(0);
        engine::set_user_dir(user.path);
        engine::UiControl::set_view_size(Vec2(1280, 720));
    }
    void TearDown() override {
        game::CameraZoom::set_notches(0);
        game::Minimap::reset_shared_state();
    }

    // The own avatar arriving in a fresh zone scene of the peer.
    engine::Node* arrive(testing::GamePeer& peer) {
        testing::pump(clock, {&peer});  // the start screen first, as a client opens on it
        auto scene = std::make_unique<engine::WorldNode>("Olvaris");
        auto limit = std::make_unique<game::MapLimit>("Map_Limit");
        limit->add_child(std::make_unique<engine::ShapeNode>(
            "Contour", engine::PhysicsShape::polygon({{0, 0}, {900, 0}, {900, 600}, {0, 600}})));
        scene->add_child(std::move(limit));
        engine::Node* zone = game::ZoneLoader::set_current_scene(&peer.tree, std::move(scene));
        // As the loader does for every zone it builds: the zone gets its HUD.
        if (game::ZoneLoader::hooks().zone_built) game::ZoneLoader::hooks().zone_built(*zone);
        auto own = std::make_unique<game::PlayerCharacter>("Player_1");
        peer.manager->local_player = engine::NodeRef<engine::Node>(own.get());
        avatar = peer.manager->players_root->add_child(std::move(own));
        testing::pump(clock, {&peer});
        return zone;
    }

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    test::TempDir user;
    game::PlayerCharacter* avatar = nullptr;
};

TEST_F(MinimapWiring, TheOwnAvatarsZoneGetsAMinimapAndAWheelZoom) {
    testing::GamePeer peer(clock, factory, {"--test-client"}, true);
    engine::Node* zone = arrive(peer);
    auto* hud = dynamic_cast<game::HUD*>(zone->find_child(game::HUD::NODE_NAME));
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->minimap, nullptr);
    ASSERT_NE(hud->camera_zoom, nullptr);

    auto* camera = avatar->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->make_current();
    auto* router = dynamic_cast<engine::UiEventRouter*>(peer.tree.first_in_group(engine::UiEventRouter::GROUP));
    if (!router) router = peer.tree.root()->add_child(std::make_unique<engine::UiEventRouter>());
    engine::InputDispatcher input(peer.tree.root(), nullptr);
    input.set_ui_pass(router);
    // Over the middle of the world, where no window stands.
    for (int i = 0; i < 10; ++i)
        input.dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::WheelUp, true, Vec2(640, 600)));
    testing::pump(clock, {&peer}, 60);
    EXPECT_EQ(camera->zoom(), Vec2(2.0, 2.0));
}

TEST_F(MinimapWiring, AClientThatDoesNotDrawGetsNeither) {
    testing::GamePeer peer(clock, factory, {"--test-client"}, false);
    engine::Node* zone = arrive(peer);
    auto* hud = dynamic_cast<game::HUD*>(zone->find_child(game::HUD::NODE_NAME));
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->minimap, nullptr);
    EXPECT_EQ(hud->camera_zoom, nullptr);
    EXPECT_EQ(zone->find_child(game::Minimap::NODE_NAME), nullptr);
}

}  // namespace
}  // namespace velmora
