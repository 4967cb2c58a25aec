// A save point as the avatar meets it: a click on the figure above it walks the avatar
// there and, on arrival, makes it the respawn point.
#include "engine/scene/class_registry.hpp"
#include "game/world/save_point.hpp"
#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using avatar_test::AvatarWorld;
using engine::Vec2;

TEST_F(AvatarWorld, AClickOnASavePointWalksThereAndMakesItTheRespawnPoint) {
    auto* point = add(std::make_unique<game::SavePoint>());
    point->set_position({300, 180});
    // 30 px beside the point on its figure, 80 px above its feet.
    avatar->avatar_input().click_at(point->get_interact_point() + Vec2(30, 0));
    EXPECT_EQ(avatar->walker().pending_savepoint_target.get(), point);
    steps(120);
    EXPECT_FALSE(avatar->walker().pending_savepoint_target.life_token());
    EXPECT_EQ(avatar->respawn_position, point->global_position());
}
