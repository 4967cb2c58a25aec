// The drop-down choice, the colour picker and drag and drop, each driven by mouse events
// through the three input passes as a player's would be.
#include <gtest/gtest.h>

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_color_picker.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_overlay_panel.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

namespace {

// The scene takes over the unique_ptr. The raw pointer returned does not own the control but keeps
// its concrete type T, so a test can call methods that UiControl lacks.
template <class T>
T* place(UiTestScene& scene, std::unique_ptr<T> control, Rect at) {
    T* c = scene.add(std::move(control));
    c->set_position(at.position);
    c->set_size(at.size);
    return c;
}

Vec2 centre_of(const UiControl* c) { return c->global_rect().center(); }

}  // namespace

TEST(UiOptionButton, AClickOpensTheListAndAClickOnAnItemChoosesIt) {
    UiTestScene scene;
    auto* menu = place(scene, std::make_unique<UiOptionButton>(), Rect(100, 100, 140, 30));
    for (int id : {10, 20, 30}) menu->add_item("Choix " + std::to_string(id), id);
    // The first item added becomes the choice by itself: index 0, whose id is 10.
    EXPECT_EQ(menu->selected(), 0);
    EXPECT_EQ(menu->text(), "Choix 10");
    std::vector<int> chosen;
    // The signal carries the index and not the id, so choosing the third item gives 2 here while
    // selected_id gives 30.
    menu->item_selected.connect([&](int i) { chosen.push_back(i); });

    scene.click(Vec2(150, 115));
    UiOverlayPanel* list = menu->list();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->global_rect().position.y, 130.0);  // below the button
    // The list names its entries by index from 0, so Item2 is the third one, with id 30.
    auto* third = dynamic_cast<UiControl*>(list->find("Items/Item2"));
    ASSERT_NE(third, nullptr);
    scene.click(centre_of(third));
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(menu->selected_id(), 30);
    EXPECT_EQ(menu->text(), "Choix 30");
    EXPECT_EQ(menu->list(), nullptr);

    // A press outside closes the list without a choice; so does Escape.
    scene.click(Vec2(150, 115));
    ASSERT_NE(menu->list(), nullptr);
    scene.click(Vec2(600, 500));
    EXPECT_EQ(menu->list(), nullptr);
    scene.click(Vec2(150, 115));
    scene.key(SDLK_ESCAPE);
    EXPECT_EQ(menu->list(), nullptr);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(menu->selected_id(), 30);

    // Three items give the indices 0 to 2, so 7 clears the earlier choice to -1 instead of keeping
    // index 2.
    menu->select(7);
    EXPECT_EQ(menu->selected(), -1);
    EXPECT_EQ(menu->item_id(7), -1);
}

TEST(UiColorPicker, PressAndDragChooseSaturationBrightnessAndHue) {
    UiTestScene scene;
    auto* picker = place(scene, std::make_unique<UiColorPicker>(), Rect(100, 100, 222, 200));
    std::vector<Color> changes;
    picker->color_changed.connect([&](Color c) { changes.push_back(c); });
    Rect square = picker->square_rect();  // 200 x 200 at the control's origin
    ASSERT_DOUBLE_EQ(square.size.x, 200);

    // Top right of the square: full saturation and brightness of hue 0 (red).
    scene.click(Vec2(100 + 199.9, 100));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes.back().r, 1.0, 0.01);
    EXPECT_NEAR(changes.back().g, 0.0, 0.01);

    // A third down the strip is green; the square keeps its point.
    scene.click(Vec2(100 + 214, 100 + 200.0 / 3));
    EXPECT_NEAR(picker->hue(), 1.0 / 3, 0.01);
    EXPECT_NEAR(picker->color().g, 1.0, 0.02);
    EXPECT_NEAR(picker->color().r, 0.0, 0.02);

    // Dragging from the square to its bottom edge (and past it) darkens to black.
    scene.press(Vec2(150, 150));
    scene.move_to(Vec2(150, 250));
    scene.move_to(Vec2(150, 450));
    scene.release(Vec2(150, 450));
    EXPECT_NEAR(picker->value(), 0.0, 1e-9);
    EXPECT_NEAR(picker->color().g, 0.0, 1e-9);

    // Setting a colour reads it back, and emits nothing.
    size_t before = changes.size();
    picker->set_color(Color(0.2, 0.4, 0.8));
    EXPECT_NEAR(picker->color().r, 0.2, 1e-9);
    EXPECT_NEAR(picker->color().g, 0.4, 1e-9);
    EXPECT_NEAR(picker->color().b, 0.8, 1e-9);
    EXPECT_EQ(changes.size(), before);
    EXPECT_GT(scene.draw().calls().size(), 0u);
}

// Googletest builds a new fixture for each test, so the lists and the counter start empty. The
// controls pointed to belong to the scene.
struct DragTest : ::testing::Test {
    UiTestScene scene;
    UiColorBlock* source = nullptr;
    UiButton* button = nullptr;
    UiColorBlock* target = nullptr;
    UiColorBlock* refusing = nullptr;
    // Filled by both targets, so that a delivery by the refusing one would show up as well.
    std::vector<Variant> received;
    std::vector<bool> ended;
    int clicks = 0;

    void SetUp() override {
        source = place(scene, std::make_unique<UiColorBlock>(), Rect(50, 50, 100, 100));
        // A button inside the source: its press starts a drag of the source, not a click.
        button = source->add_child(std::make_unique<UiButton>("Objet"));
        // Relative to the source, so on screen the button spans 60 to 140 both ways and a press at
        // (100, 100) lands on it.
        button->set_position(Vec2(10, 10));
        button->set_size(Vec2(80, 80));
        button->pressed.connect([this] { ++clicks; });
        // Called with the press position in the source's own coordinates; the result holds the
        // data to carry and the preview, whose ownership moves along.
        source->set_drag_source([](Vec2 at) -> std::optional<UiControl::DragStart> {
            UiControl::DragStart start;
            start.data = {{"slot", 3}, {"x", at.x}};
            auto preview = std::make_unique<UiLabel>("Glissé");
            preview->set_requested_minimum(Vec2(40, 20));
            start.preview = std::move(preview);
            return start;
        });
        source->drag_ended.connect([this](bool dropped) { ended.push_back(dropped); });
        target = place(scene, std::make_unique<UiColorBlock>(), Rect(400, 50, 100, 100));
        target->set_drop_target([](Vec2, const Variant& d) { return d.contains("slot"); },
                                [this](Vec2, const Variant& d) { received.push_back(d); });
        refusing = place(scene, std::make_unique<UiColorBlock>(), Rect(400, 300, 100, 100));
        refusing->set_drop_target([](Vec2, const Variant&) { return false; },
                                  [this](Vec2, const Variant& d) { received.push_back(d); });
    }
};

TEST_F(DragTest, ADraggedItemLandsOnTheTargetWithAPreviewFollowingThePointer) {
    scene.press(Vec2(100, 100));
    scene.move_to(Vec2(102, 101));  // too short to be a drag
    EXPECT_FALSE(scene.router->is_dragging());
    scene.move_to(Vec2(200, 120));
    ASSERT_TRUE(scene.router->is_dragging());
    EXPECT_EQ((*scene.router->drag_data())["slot"], 3);
    // The source starts at x 50, so the press at 100 gives 50; taking the first move instead would
    // give 52.
    EXPECT_DOUBLE_EQ((*scene.router->drag_data())["x"].get<double>(), 50.0);  // where the press began
    UiControl* preview = scene.router->drag_preview();
    ASSERT_NE(preview, nullptr);
    scene.move_to(Vec2(450, 100));
    EXPECT_NEAR(preview->global_rect().center().x, 450, 1);
    EXPECT_NEAR(preview->global_rect().center().y, 100, 1);
    EXPECT_EQ(scene.router->control_at(Vec2(450, 100)), target) << "the preview never takes the mouse";
    scene.release(Vec2(450, 100));
    scene.frame();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["slot"], 3);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(clicks, 0) << "a drag is no click";
    EXPECT_FALSE(scene.router->is_dragging());
    EXPECT_EQ(scene.router->drag_preview(), nullptr);
    // The button saw the press but must not go on waiting for a release that ended the drag.
    EXPECT_NE(button->draw_state(), UiButton::DrawState::Pressed);

    scene.click(Vec2(100, 100));  // an ordinary click still clicks
    EXPECT_EQ(clicks, 1);
}

TEST_F(DragTest, ADropNowhereOrRefusedOrCancelledGivesNothing) {
    // (700, 500) lies over no control, (450, 350) over the refusing block.
    for (Vec2 drop : {Vec2(700, 500), Vec2(450, 350)}) {
        scene.press(Vec2(100, 100));
        scene.move_to(Vec2(300, 300));
        scene.move_to(drop);
        scene.release(drop);
    }
    scene.press(Vec2(100, 100));
    scene.move_to(Vec2(450, 100));
    // Escape comes while the pointer is over the willing target, so only the cancelling can keep
    // the data from it; the release that follows must neither drop nor click.
    scene.key(SDLK_ESCAPE);
    EXPECT_FALSE(scene.router->is_dragging());
    scene.release(Vec2(450, 100));
    scene.frame();
    EXPECT_TRUE(received.empty());
    // One false for each of the two failed drops and one for Escape; the late release adds no
    // fourth.
    EXPECT_EQ(ended, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(DragTest, ASourceFreedMidDragEndsItQuietly) {
    scene.press(Vec2(100, 100));
    scene.move_to(Vec2(300, 300));
    ASSERT_TRUE(scene.router->is_dragging());
    source->delete_later();
    // The source and its button are gone after this frame, so neither pointer may be used below.
    scene.frame();
    scene.move_to(Vec2(450, 100));
    scene.release(Vec2(450, 100));
    EXPECT_EQ(received.size(), 1u);  // the data was taken at the start
    EXPECT_FALSE(scene.router->is_dragging());
}
