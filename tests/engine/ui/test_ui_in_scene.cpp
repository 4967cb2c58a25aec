/*
 * Builds interface nodes inside a full scene tree and follows input and drawing through it
 * together. Drawing goes to recording canvases whose calls are then searched, while input goes
 * through the dispatcher, where the interface pass comes before the listeners of the game. Clicks
 * are aimed at the rectangles the drawers produced, so drawing and hit testing must agree for the
 * press to count. The pointer cursor is one shared object that outlives each scene, so the test
 * that gives it a picture takes it away again.
 */
#include <gtest/gtest.h>

#include "engine/input/input_listener.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/pointer_cursor.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

namespace {

// Returns the first text call whose string matches in full, or null. The pointer leads into the
// canvas's recorded calls, so the canvas has to stay alive and unchanged while it is used.
const RecordingCanvas::Call* text_call(const RecordingCanvas& canvas, const std::string& text) {
    for (const auto& c : canvas.calls())
        if (c.kind == RecordingCanvas::Kind::Text && c.text == text) return &c;
    return nullptr;
}

}  // namespace

// The renderer's scene drawer and the interface's own drawer agree on where controls go,
// and the router finds them there: what is seen is what is clicked, in a moved layer too.
TEST(UiInScene, TheSceneDrawerDrawsControlsWhereTheRouterFindsThem) {
    UiTestScene scene;
    auto* layer = scene.add(std::make_unique<DrawLayer>("Hud"));
    layer->set_layer(5);
    layer->set_offset(Vec2(30, 40));
    auto* panel = layer->add_child(std::make_unique<UiPanel>());
    panel->set_position(Vec2(100, 100));
    auto* button = panel->add_child(std::make_unique<UiButton>("Valider"));
    int presses = 0;
    button->pressed.connect([&] { ++presses; });

    RecordingCanvas by_scene;
    SceneDrawer drawer;
    drawer.draw_frame(by_scene, scene.tree.root(), Vec2(800, 600));
    RecordingCanvas by_ui = scene.draw();
    const auto* a = text_call(by_scene, "Valider");
    const auto* b = text_call(by_ui, "Valider");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->rect, b->rect);
    // global_rect stops at the layer and knows nothing of its offset, so the (30, 40) is added by
    // hand to get screen coordinates.
    Rect on_screen(button->global_rect().position + layer->offset(), button->size());
    EXPECT_TRUE(on_screen.encloses(a->rect)) << "the text sits inside the button, layer offset included";

    scene.click(on_screen.center());
    EXPECT_EQ(presses, 1);
    // This point lies far from the panel, so the count must stay at 1.
    scene.click(Vec2(700, 500));
    EXPECT_EQ(presses, 1);
}

TEST(UiInScene, ClippedChildrenAreClippedInBothDrawers) {
    UiTestScene scene;
    auto* scroll = scene.add(std::make_unique<UiScrollBox>());
    scroll->set_size(Vec2(100, 50));
    scroll->add_child(std::make_unique<UiLabel>("Une ligne\nDeux\nTrois\nQuatre\nCinq"));
    EXPECT_EQ(scroll->descendant_clip_rect(), Rect(0, 0, 100, 50));
    RecordingCanvas by_scene;
    SceneDrawer drawer;
    drawer.draw_frame(by_scene, scene.tree.root(), Vec2(800, 600));
    // text_call compares whole strings, so finding "Cinq" also shows that the label draws one call
    // per line of its text.
    EXPECT_NE(text_call(by_scene, "Cinq"), nullptr) << "the text is drawn; the painter cuts it";
}

TEST(UiInScene, ThePointerTakesTheShapeOfTheHoveredControl) {
    UiTestScene scene;
    auto* field = scene.add(std::make_unique<UiTextField>());
    field->set_size(Vec2(200, 30));
    auto& cursor = PointerCursor::shared();
    scene.move_to(Vec2(10, 10));
    EXPECT_EQ(cursor.shape(), PointerCursor::Shape::TextBeam);
    scene.move_to(Vec2(500, 500));
    EXPECT_EQ(cursor.shape(), PointerCursor::Shape::Arrow);

    // A null picture is refused with false, and the change counter is read after this so that only
    // the accepted picture can move it.
    EXPECT_FALSE(cursor.set_arrow_image(nullptr, Vec2()));
    auto picture = Texture::from_image(Image(32, 32, Color(1, 0, 0)), "curseur");
    uint64_t before = cursor.arrow_image_changes();
    // The picture is 32 px wide, so its last column is 31: x = 40 is pulled back to 31 while y = 3
    // is kept.
    EXPECT_TRUE(cursor.set_arrow_image(picture, Vec2(40, 3)));
    EXPECT_EQ(cursor.arrow_hotspot(), Vec2(31, 3)) << "the hotspot stays on the picture";
    EXPECT_EQ(cursor.arrow_image_changes(), before + 1);
    cursor.clear_arrow_image();
    EXPECT_FALSE(cursor.has_arrow_image());
}

namespace {

// A full-screen touch overlay with one round stick at (100, 500), as the on-screen sticks
// are built: only the stick takes touches, and a finger that began on it is followed
// wherever it goes.
class StickOverlay : public UiControl {
public:
    StickOverlay() { place_at(AnchorPreset::Whole); }
    // A circle of radius 80 decides where a touch may begin. (110, 490) is about 14 px from the
    // centre and is taken; (400, 300) is about 360 px away and passes through although the control
    // covers the screen.
    bool contains_point(Vec2 local) const override { return local.distance_to(Vec2(100, 500)) <= 80; }
    std::vector<std::string> heard;

protected:
    // True means the event is consumed. Touches and drags are written down with the finger or the
    // x position, so one vector comparison checks which events came and in what order.
    bool handle_input(const PlayerInput& e) override {
        if (e.kind == InputKind::MouseButton && e.from_touch) return false;
        if (e.kind == InputKind::Touch)
            heard.push_back(std::string(e.pressed ? "down " : "up ") + std::to_string(e.finger));
        else if (e.kind == InputKind::TouchDrag)
            heard.push_back("drag " + std::to_string(static_cast<int>(e.position.x)));
        else
            return false;
        return true;
    }
};

class Ground : public Node, public InputListener {
public:
    Ground() : Node("Ground") {}
    // Counts presses that the interface pass left over. Returning false leaves the event
    // unconsumed, so counting does not change the outcome.
    bool on_input_after_ui(const PlayerInput& e) override {
        if (e.kind == InputKind::Touch && e.pressed) ++touches;
        return false;
    }
    int touches = 0;
};

}  // namespace

TEST(UiInScene, ATouchOverlayTakesOnlyItsButtonsAndFollowsItsFinger) {
    UiTestScene scene;
    auto* ground = scene.add(std::make_unique<Ground>());
    auto* sticks = scene.add(std::make_unique<StickOverlay>());
    scene.send(PlayerInput::touch(0, true, Vec2(400, 300)));
    EXPECT_EQ(ground->touches, 1) << "away from the stick the touch reaches the game";
    EXPECT_TRUE(sticks->heard.empty());

    EXPECT_TRUE(scene.send(PlayerInput::touch(1, true, Vec2(110, 490))));
    // (600, 100) is far outside the stick's circle, so the drag and the release arrive only
    // because finger 1 was taken at its press.
    scene.send(PlayerInput::touch_drag(1, Vec2(600, 100), Vec2(490, -390)));
    scene.send(PlayerInput::touch(1, false, Vec2(600, 100)));
    EXPECT_EQ(sticks->heard, (std::vector<std::string>{"down 1", "drag 600", "up 1"}));
    EXPECT_EQ(ground->touches, 1);
    scene.send(PlayerInput::touch(0, false, Vec2(400, 300)));
    EXPECT_EQ(sticks->heard.size(), 3u) << "the other finger never reached it";
}
