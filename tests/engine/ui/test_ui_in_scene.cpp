#include <gtest/gtest.h>

#include "engine/render/scene_drawer.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/pointer_cursor.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

namespace {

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
    Rect on_screen(button->global_rect().position + layer->offset(), button->size());
    EXPECT_TRUE(on_screen.encloses(a->rect)) << "the text sits inside the button, layer offset included";

    scene.click(on_screen.center());
    EXPECT_EQ(presses, 1);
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

    EXPECT_FALSE(cursor.set_arrow_image(nullptr, Vec2()));
    auto picture = Texture::from_image(Image(32, 32, Color(1, 0, 0)), "curseur");
    uint64_t before = cursor.arrow_image_changes();
    EXPECT_TRUE(cursor.set_arrow_image(picture, Vec2(40, 3)));
    EXPECT_EQ(cursor.arrow_hotspot(), Vec2(31, 3)) << "the hotspot stays on the picture";
    EXPECT_EQ(cursor.arrow_image_changes(), before + 1);
    cursor.clear_arrow_image();
    EXPECT_FALSE(cursor.has_arrow_image());
}
