// The slider: a press on the track jumps to the pointer, a drag carries the grip wherever the
// pointer goes while the button is held, every real change is emitted once, in steps.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/ui_slider.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

TEST(UiSlider, APressJumpsADragFollowsAndEachStepIsEmittedOnce) {
    UiTestScene scene;
    auto* slider = scene.add(std::make_unique<UiSlider>());
    slider->set_position(Vec2(100, 100));
    slider->set_size(Vec2(218, 24));  // 200 px of travel between the grip's two stops
    slider->set_range(0, 100);
    slider->set_step(1);
    std::vector<double> seen;
    slider->value_changed.connect([&](double v) { seen.push_back(v); });
    const double y = 112;
    const double left = 100 + UiSlider::GRIP_RADIUS;

    ASSERT_TRUE(scene.press(Vec2(left + 50, y)));
    EXPECT_EQ(slider->value(), 25);
    scene.send(PlayerInput::mouse_motion(Vec2(left + 100.4, y + 80), Vec2(), mouse_button_bit(MouseButton::Left)));
    EXPECT_EQ(slider->value(), 50) << "followed off the control, rounded to the step";
    scene.send(PlayerInput::mouse_motion(Vec2(left + 100.6, y), Vec2(), mouse_button_bit(MouseButton::Left)));
    scene.send(PlayerInput::mouse_motion(Vec2(900, y), Vec2(), mouse_button_bit(MouseButton::Left)));
    EXPECT_EQ(slider->value(), 100) << "held at the end of its range";
    scene.release(Vec2(900, y));
    scene.move_to(Vec2(left, y));
    EXPECT_EQ(slider->value(), 100) << "a move after the release leaves it";
    EXPECT_EQ(seen, (std::vector<double>{25, 50, 100}));
}
