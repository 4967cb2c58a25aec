// A real window (Xvfb in CI): the avatar, in its generated class art, walks by a click on
// the far side of a wall, goes round the wall's end, faces where it goes, and stands idle on
// arrival. A click on an NPC fixture brings it there and talks once. The screenshots are kept
// under the build folder for a look by eye.
#include <filesystem>

#include "engine/input/input_dispatcher.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/data/class_table.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/character_recolor.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/nav_fixture.hpp"
#include "support/picture_compare.hpp"
#include "tests/game/player/avatar_fixture.hpp"

namespace velmora::nav_test {
namespace {

// The walled zone with its navigation built, and the avatar on the wall's left.
class AvatarInZone : public NavWorld {
protected:
    void SetUp() override {
        NavWorld::SetUp();
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        write_zone("muraille", walled_square());
        scene = enter_zone("muraille");
        ASSERT_TRUE(scene);
        ASSERT_TRUE(built_client_nav("muraille"));
        camera = tree.root()->add_child(std::make_unique<engine::ViewCamera>("Camera"));
        camera->set_global_position({240, 240});
        camera->make_current();
        auto made = std::make_unique<game::PlayerCharacter>("Player");
        made->current_zone = zone("muraille");
        made->set_position({120, 100});
        made->add_child(std::make_unique<engine::ShapeNode>("CollisionShape"));
        avatar = scene->add_child(std::move(made));
        avatar->apply_class_visuals(game::ClassTable::get_class_visuals("brask", "male"));
    }
    void TearDown() override {
        game::AvatarInput::pointer() = {};
        NavWorld::TearDown();
    }

    // A left click at a world point, through the input passes as the window would send it.
    void click(Vec2 world) {
        game::AvatarInput::pointer().world = [world] { return world; };
        engine::InputDispatcher input(tree.root(), nullptr);
        const Vec2 on_screen = camera->world_to_view(world, {480, 480});
        input.dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, on_screen));
        input.dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, false, on_screen));
    }

    engine::ViewCamera* camera = nullptr;
    Node* scene = nullptr;
    game::PlayerCharacter* avatar = nullptr;
};

class AvatarOnScreen : public AvatarInZone {
protected:
    void SetUp() override {
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        _was_headless = engine::Platform::shared().is_headless();
        engine::Platform::shared().set_headless(false);
        AvatarInZone::SetUp();
        engine::RenderWindow::Options o;
        o.width = 480;
        o.height = 480;
        o.software = true;
        o.vsync = false;
        o.hidden = true;
        ASSERT_TRUE(window.open(o));
        game::CharacterRecolor::define_effect(engine::PictureEffects::shared());
        shots = std::filesystem::path(VELMORA_GENERATED_DATA_DIR).parent_path() / "test-screenshots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        window.close();
        engine::Platform::shared().set_headless(_was_headless);
        AvatarInZone::TearDown();
    }
    engine::Image shot(const std::string& name) {
        window.render(tree.root(), engine::Color(0.2, 0.3, 0.2, 1));
        auto image = window.capture();
        std::string error;
        EXPECT_TRUE(window.save_screenshot(shots / (name + ".png"), &error)) << error;
        return image ? *image : engine::Image();
    }

    engine::RenderWindow window;
    std::filesystem::path shots;
    bool _was_headless = true;
};

TEST_F(AvatarOnScreen, AClickBeyondTheWallWalksRoundItFacingTheWay) {
    engine::AnimatedSpriteNode* body = avatar->animator().body();
    ASSERT_TRUE(body && body->frames());
    const engine::Image before = shot("avatar_avant_clic");
    click({360, 100});
    ASSERT_TRUE(avatar->walker().moving);
    double lowest = 0;
    bool faced_south = false, faced_north = false;
    int steps_taken = 0;
    for (; steps_taken < 400 && avatar->walker().moving; ++steps_taken) {
        step();
        const Vec2 at = avatar->global_position();
        lowest = std::max(lowest, at.y);
        // The wall stands between x 220 and 260 down to y 350: never walked through.
        EXPECT_FALSE(at.x > 220 && at.x < 260 && at.y < 350) << at.x << "," << at.y;
        if (at.x < 200 && at.y > 150)
            faced_south |= avatar->animator().last_direction_index >= 1 && avatar->animator().last_direction_index <= 3;
        if (at.x > 280 && at.y < 300)
            faced_north |= avatar->animator().last_direction_index >= 5 && avatar->animator().last_direction_index <= 7;
        if (steps_taken == 60) {
            EXPECT_TRUE(body->animation().starts_with("walk_")) << body->animation();
            shot("avatar_en_chemin");
        }
    }
    EXPECT_GT(lowest, 350.0);  // round the wall's end
    EXPECT_TRUE(faced_south);
    EXPECT_TRUE(faced_north);
    EXPECT_LE(avatar->global_position().distance_to({360, 100}), game::AvatarWalker::ARRIVAL_DISTANCE + 1.0);
    step();
    EXPECT_TRUE(body->animation().starts_with("idle_")) << body->animation();
    const engine::Image after = shot("avatar_arrive");
    EXPECT_GT(test::share_differing(after, before), 0.001);
}

TEST_F(AvatarInZone, AClickOnAnNpcWalksThereAndTalksOnce) {
    auto* npc = scene->add_child(std::make_unique<avatar_test::CountingNpc>(Vec2(120, 300)));
    click({125, 305});
    for (int i = 0; i < 200; ++i) step();
    EXPECT_EQ(npc->talks, 1);
    EXPECT_LE(avatar->global_position().distance_to(npc->global_position()), game::AvatarWalker::NPC_INTERACT_RANGE);
}

}  // namespace
}  // namespace velmora::nav_test
