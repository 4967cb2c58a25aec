// A save point as the avatar meets it: a click on the figure above it walks the avatar
// there and, on arrival, makes it the respawn point.
#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_node.hpp"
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

// The statue is the picture the build draws, standing on the point's position.
TEST_F(AvatarWorld, ASavePointStandsAsTheStatueTheBuildDraws) {
    auto* point = add(std::make_unique<game::SavePoint>());
    auto* statue = point->find_as<engine::SpriteNode>(game::SavePoint::STATUE_NODE);
    ASSERT_NE(statue, nullptr);
    const Vec2 size = statue->texture_size();
    EXPECT_GT(size.x, 0.0);
    EXPECT_GT(size.y, 0.0);
    // Its base, not its middle, on the point: the figure rises above it.
    EXPECT_LT(statue->local_rect().position.y + statue->local_rect().size.y, 10.0);
    EXPECT_LT(statue->local_rect().position.y, -90.0);
}
