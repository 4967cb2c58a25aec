#pragma once
// A headless interface scene for the UI tests: a tree on a manual clock, the event
// router, the input state and dispatcher wired as the client loop wires them, a view of
// 800 x 600, and helpers that click and type through the three input passes.
#include <SDL_keycode.h>

#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/i18n/translation_service.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/ui/ui_drawer.hpp"
#include "engine/ui/ui_event_router.hpp"

namespace velmora::engine::test {

struct UiTestScene {
    ManualClock clock;
    NodeTree tree{clock};
    ActionMap map;
    InputState state{map};
    UiEventRouter* router = nullptr;
    InputDispatcher dispatcher{tree.root(), &state};

    UiTestScene() {
        UiControl::set_view_size(Vec2(800, 600));
        router = tree.root()->add_child(std::make_unique<UiEventRouter>());
        dispatcher.set_ui_pass(router);
    }
    ~UiTestScene() {
        TranslationService::shared().remove_all_tables();
        TranslationService::shared().set_locale("fr");
    }

    template <class T>
    T* add(std::unique_ptr<T> node) {
        return tree.root()->add_child(std::move(node));
    }

    bool send(const PlayerInput& e) { return dispatcher.dispatch(e); }
    void move_to(Vec2 p) { send(PlayerInput::mouse_motion(p, Vec2())); }
    bool press(Vec2 p, MouseButton b = MouseButton::Left) {
        move_to(p);
        return send(PlayerInput::mouse_button(b, true, p, mouse_button_bit(b)));
    }
    bool release(Vec2 p, MouseButton b = MouseButton::Left) { return send(PlayerInput::mouse_button(b, false, p, 0)); }
    void click(Vec2 p, MouseButton b = MouseButton::Left) {
        press(p, b);
        release(p, b);
    }
    // True when a control took the key press.
    bool key(int32_t code, KeyModifiers mods = {}) {
        send(PlayerInput::key(code, true, 0, mods));
        bool taken = dispatcher.last_stage() == InputDispatcher::Stage::Ui;
        send(PlayerInput::key(code, false, 0, mods));
        return taken;
    }
    void type(const std::string& text) { send(PlayerInput::typed(text)); }
    void frame(int64_t ms = 16) {
        clock.advance_msec(ms);
        tree.process_frame(ms / 1000.0);
        state.begin_frame();
    }
    RecordingCanvas draw() {
        RecordingCanvas canvas;
        UiDrawer::draw(tree.root(), canvas);
        return canvas;
    }
};

}  // namespace velmora::engine::test
