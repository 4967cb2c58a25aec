// The camera zoom: wheel notches and their bounds, the wheel left to controls that take
// the mouse, the easing toward the target with its snap, a new camera starting at the
// chosen level, and the easing running before the frame's other updates.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/hud/camera_zoom.hpp"

namespace velmora {
namespace {

using engine::MouseButton;
using engine::Vec2;
using game::CameraZoom;

// A node of default priority that reads the camera's zoom in its update, as the avatar's
// pointer picking does.
class ZoomReader : public engine::Node {
public:
    explicit ZoomReader(engine::ViewCamera* cam) : engine::Node("Reader"), camera(cam) { set_update_enabled(true); }
    engine::ViewCamera* camera;
    double seen = 0;

protected:
    void update(double) override { seen = camera->zoom().x; }
};

class ZoomWorld : public ::testing::Test {
protected:
    void SetUp() override {
        CameraZoom::set_notches(0);
        engine::UiControl::set_view_size(Vec2(1280, 720));
        router = tree.root()->add_child(std::make_unique<engine::UiEventRouter>());
        dispatcher.set_ui_pass(router);
        reader = tree.root()->add_child(std::make_unique<ZoomReader>(nullptr));
        camera = tree.root()->add_child(std::make_unique<engine::ViewCamera>("Camera"));
        camera->make_current();
        reader->camera = camera;
        zoom = tree.root()->add_child(std::make_unique<CameraZoom>());
        ui = tree.root()->add_child(std::make_unique<engine::DrawLayer>("HUD"));
        frame();
    }
    void TearDown() override { CameraZoom::set_notches(0); }

    void frame(double seconds = 1.0 / 60) {
        clock.advance_msec(static_cast<int64_t>(seconds * 1000));
        tree.process_frame(seconds);
    }
    bool wheel(bool up, Vec2 at = Vec2(640, 360)) {
        const MouseButton b = up ? MouseButton::WheelUp : MouseButton::WheelDown;
        const bool used = dispatcher.dispatch(engine::PlayerInput::mouse_button(b, true, at));
        dispatcher.dispatch(engine::PlayerInput::mouse_button(b, false, at));
        return used;
    }
    engine::UiControl* control(Vec2 at, Vec2 size, engine::UiControl::PointerMode mode) {
        auto* c = ui->add_child(std::make_unique<engine::UiControl>("Window"));
        c->set_position(at);
        c->set_size(size);
        c->set_pointer_mode(mode);
        return c;
    }

    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::InputDispatcher dispatcher{tree.root(), nullptr};
    engine::UiEventRouter* router = nullptr;
    ZoomReader* reader = nullptr;
    engine::ViewCamera* camera = nullptr;
    CameraZoom* zoom = nullptr;
    engine::DrawLayer* ui = nullptr;
};

TEST_F(ZoomWorld, NotchesStepByATenthBetweenOneAndTwo) {
    struct Case {
        int ups, downs;
        double target;
    };
    for (const Case& c :
         {Case{10, 0, 2.0}, Case{11, 0, 2.0}, Case{0, 1, 1.0}, Case{3, 1, 1.2}, Case{10, 10, 1.0}, Case{25, 3, 1.7}}) {
        CameraZoom::set_notches(0);
        for (int i = 0; i < c.ups; ++i) EXPECT_TRUE(wheel(true));
        for (int i = 0; i < c.downs; ++i) EXPECT_TRUE(wheel(false));
        // Exactly the level of the notch count, with no drift from summed steps.
        EXPECT_EQ(CameraZoom::target(), 1.0 + 0.1 * CameraZoom::notches()) << c.ups << " " << c.downs;
        EXPECT_DOUBLE_EQ(CameraZoom::target(), c.target) << c.ups << " " << c.downs;
    }
    CameraZoom::set_notches(0);
    for (int i = 0; i < 10; ++i) wheel(true);
    EXPECT_EQ(CameraZoom::target(), 2.0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(camera->zoom(), Vec2(2.0, 2.0));
}

TEST_F(ZoomWorld, TheWheelIsLeftOnlyToShownControlsThatTakeTheMouse) {
    using Mode = engine::UiControl::PointerMode;
    control(Vec2(0, 0), Vec2(1280, 720), Mode::PassUp);  // a full-screen holder
    auto* window = control(Vec2(100, 100), Vec2(200, 200), Mode::Consume);
    auto* closed = control(Vec2(600, 100), Vec2(200, 200), Mode::Consume);
    closed->hide();
    struct Case {
        Vec2 at;
        bool zooms;
    };
    for (const Case& c : {Case{{150, 150}, false}, Case{{700, 150}, true}, Case{{900, 600}, true}}) {
        CameraZoom::set_notches(0);
        wheel(true, c.at);
        EXPECT_EQ(CameraZoom::notches(), c.zooms ? 1 : 0) << c.at.x << "," << c.at.y;
    }
    window->hide();
    CameraZoom::set_notches(0);
    wheel(true, Vec2(150, 150));
    EXPECT_EQ(CameraZoom::notches(), 1);
}

TEST_F(ZoomWorld, EasingCoversItsShareAndSnaps) {
    // 14/60 of the gap per frame at 60 frames per second.
    EXPECT_NEAR(CameraZoom::eased(1.0, 1.1, 1.0 / 60), 1.0 + 0.1 * 14.0 / 60.0, 1e-12);
    EXPECT_EQ(CameraZoom::eased(1.0985, 1.1, 1.0 / 60), 1.1);  // within 0.002 after the step
    EXPECT_EQ(CameraZoom::eased(1.0, 1.1, 1.0 / 14), 1.1);
    EXPECT_EQ(CameraZoom::eased(1.0, 1.1, 0.5), 1.1);
    EXPECT_EQ(CameraZoom::eased(1.3, 1.3, 1.0 / 60), 1.3);

    wheel(true);
    frame();
    EXPECT_NEAR(camera->zoom().x, 1.0 + 0.1 * 14.0 / 60.0, 1e-9);
    EXPECT_EQ(camera->zoom().x, camera->zoom().y);
    int frames = 1;
    while (camera->zoom().x != 1.1 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(camera->zoom().x, 1.1);
    EXPECT_LT(frames, 30);
}

TEST_F(ZoomWorld, ANewCameraStartsAtTheChosenLevelAndTheEasingRunsFirst) {
    for (int i = 0; i < 5; ++i) wheel(true);
    // The zone changes: a new camera and a new zoom node, the level kept.
    camera->delete_later();
    zoom->delete_later();
    frame();
    auto* next = tree.root()->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    next->make_current();
    reader->camera = next;
    tree.root()->add_child(std::make_unique<CameraZoom>());
    frame();
    EXPECT_EQ(next->zoom(), Vec2(1.5, 1.5));

    // The reader comes earlier in the tree, yet sees this frame's eased zoom.
    wheel(true);
    frame();
    EXPECT_GT(reader->seen, 1.5);
    EXPECT_EQ(reader->seen, next->zoom().x);
}

TEST_F(ZoomWorld, APictureTakenOffScreenKeepsItsOwnCamera) {
    auto* view = tree.root()->add_child(std::make_unique<engine::OffscreenView>("Snapshot"));
    auto* picture_camera = view->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    picture_camera->set_zoom(Vec2(0.3, 0.3));
    picture_camera->make_current();  // the newest current camera of the tree
    for (int i = 0; i < 4; ++i) wheel(true);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(picture_camera->zoom(), Vec2(0.3, 0.3));
    EXPECT_DOUBLE_EQ(camera->zoom().x, 1.4);
    EXPECT_DOUBLE_EQ(camera->zoom().y, 1.4);
}

}  // namespace
}  // namespace velmora
