// The hero order layer's targeting mode, entered by a hero card's "hold" or "focus" button:
// its hint, what cancels it, and the ground press that ends it without reaching the world.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/player_input.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/hud/hero_order_input.hpp"

namespace velmora::game {
namespace {

using engine::MouseButton;
using engine::PlayerInput;

TEST(HeroOrderTargeting, HintCancelAndTheGroundPressThatEndsIt) {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    auto* layer = tree.root()->add_child(std::make_unique<HeroOrderInput>());
    EXPECT_EQ(HeroOrderInput::instance(), layer);
    auto* hint = dynamic_cast<engine::UiLabel*>(layer->find_child("TargetingHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->is_visible());
    // Outside the mode nothing is taken.
    EXPECT_FALSE(layer->on_input_before_ui(PlayerInput::mouse_button(MouseButton::Left, true, {10, 10})));

    struct Case {
        const char* order;
        PlayerInput event;
        const char* hint;
    };
    const std::vector<Case> cases = {
        {"hold", PlayerInput::mouse_button(MouseButton::Right, true, {10, 10}), HeroOrderInput::HOLD_HINT},
        {"focus", PlayerInput::key(SDLK_ESCAPE, true), HeroOrderInput::FOCUS_HINT},
        // A left press on the ground gives the order (none without heroes) and ends the mode.
        {"hold", PlayerInput::mouse_button(MouseButton::Left, true, {400, 300}), HeroOrderInput::HOLD_HINT},
    };
    for (const Case& c : cases) {
        layer->begin_targeting(c.order, {0});
        EXPECT_TRUE(hint->is_visible());
        EXPECT_EQ(hint->text(), c.hint);
        // Other events pass while the mode is on.
        EXPECT_FALSE(layer->on_input_before_ui(PlayerInput::mouse_motion({5, 5}, {1, 1})));
        EXPECT_TRUE(layer->on_input_before_ui(c.event)) << c.order;
        EXPECT_EQ(layer->targeting(), "");
        EXPECT_FALSE(hint->is_visible());
    }
    layer->delete_later();
    tree.process_frame(0.0);
    EXPECT_EQ(HeroOrderInput::instance(), nullptr);
}

}  // namespace
}  // namespace velmora::game
