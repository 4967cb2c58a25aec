/*
 * Tests the stages that turn window events into game actions. The translator makes player inputs
 * from SDL events, the dispatcher offers each input to listeners before the UI, to the UI, and to
 * listeners after it until one takes it, and the action map links keys and buttons to named
 * actions. The input state is told of inputs whoever takes them, and its pressed and released
 * marks last until the next begin_frame.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/input/input_state.hpp"
#include "engine/input/key_names.hpp"
#include "engine/input/sdl_event_translator.hpp"
#include "engine/input/ui_input_pass.hpp"

using namespace velmora::engine;

namespace {

// A listener that writes down when it heard an event, and takes it when told to.
class Ear : public Node, public InputListener {
public:
    // The log is held by reference, so several listeners and the UI stub write into one list and
    // their calling order can be compared. The list must exist whenever an input is dispatched.
    Ear(std::string name, std::vector<std::string>& log) : Node(name), _log(log) {}
    // Returning true takes the input, which ends the dispatch: no later listener or pass sees it.
    bool on_input_before_ui(const PlayerInput&) override {
        _log.push_back(name() + ":input");
        return take_input;
    }
    bool on_input_after_ui(const PlayerInput&) override {
        _log.push_back(name() + ":unhandled");
        return take_unhandled;
    }
    bool take_input = false;
    bool take_unhandled = false;

private:
    std::vector<std::string>& _log;
};

class UiStub : public UiInputPass {
public:
    explicit UiStub(std::vector<std::string>& log) : _log(log) {}
    // Logs without a name, as there is one UI pass between the two listener passes.
    bool route_ui_input(const PlayerInput&) override {
        _log.push_back("ui");
        return take;
    }
    bool take = false;

private:
    std::vector<std::string>& _log;
};

}  // namespace

TEST(InputDispatcher, RunsTheThreePassesLaterSiblingsAndChildrenFirst) {
    ManualClock clock;
    NodeTree tree(clock);
    std::vector<std::string> log;
    auto* a = tree.root()->add_child(std::make_unique<Ear>("A", log));
    auto* a_child = a->add_child(std::make_unique<Ear>("A1", log));
    auto* b = tree.root()->add_child(std::make_unique<Ear>("B", log));
    UiStub ui(log);
    // Without an input state, only the routing is under test.
    InputDispatcher dispatcher(tree.root(), nullptr);
    dispatcher.set_ui_pass(&ui);

    // Both listener passes walk the tree backwards: B was added after A and comes first, and A1
    // comes before its parent. Nobody takes the input, so all seven calls happen and the result is
    // false.
    EXPECT_FALSE(dispatcher.dispatch(PlayerInput::key(SDLK_a, true)));
    EXPECT_EQ(log, (std::vector<std::string>{"B:input", "A1:input", "A:input", "ui", "B:unhandled", "A1:unhandled",
                                             "A:unhandled"}));
    EXPECT_EQ(dispatcher.last_stage(), InputDispatcher::Stage::None);

    struct Case {
        const char* what;
        std::vector<std::string> expected;
        InputDispatcher::Stage stage;
    } cases[] = {
        {"A1 takes the input", {"B:input", "A1:input"}, InputDispatcher::Stage::BeforeUi},
        {"the UI takes it", {"B:input", "A1:input", "A:input", "ui"}, InputDispatcher::Stage::Ui},
        {"B takes the unhandled",
         {"B:input", "A1:input", "A:input", "ui", "B:unhandled"},
         InputDispatcher::Stage::AfterUi},
    };
    // Each round has exactly one taker. All three flags are set again every time, which clears the
    // taker of the round before.
    for (int i = 0; i < 3; ++i) {
        a_child->take_input = i == 0;
        ui.take = i == 1;
        b->take_unhandled = i == 2;
        log.clear();
        EXPECT_TRUE(dispatcher.dispatch(PlayerInput::key(SDLK_a, true))) << cases[i].what;
        EXPECT_EQ(log, cases[i].expected) << cases[i].what;
        EXPECT_EQ(dispatcher.last_stage(), cases[i].stage) << cases[i].what;
    }

    // A paused subtree hears nothing; a freed listener is skipped.
    a->set_processing(false);
    // B was left taking inputs by the last round. Clearing it leaves the pause as the only cause
    // of the shorter log.
    b->take_unhandled = false;
    log.clear();
    dispatcher.dispatch(PlayerInput::key(SDLK_a, true));
    EXPECT_EQ(log, (std::vector<std::string>{"B:input", "ui", "B:unhandled"}));
}

TEST(InputState, PressedAndJustPressedFollowFramesWhoeverConsumedTheEvent) {
    ActionMap map;
    map.add_binding("cast_spell_1", ActionBinding::key(SDLK_1));
    map.add_binding("cast_spell_1", ActionBinding::mouse(MouseButton::Right));
    map.add_binding("zoom_in", ActionBinding::mouse(MouseButton::WheelUp));
    InputState state(map);
    ManualClock clock;
    NodeTree tree(clock);
    std::vector<std::string> log;
    UiStub ui(log);
    ui.take = true;  // a control takes every event: the state must still see them
    InputDispatcher dispatcher(tree.root(), &state);
    dispatcher.set_ui_pass(&ui);

    dispatcher.dispatch(PlayerInput::key(SDLK_1, true));
    EXPECT_TRUE(state.action_held("cast_spell_1"));
    EXPECT_TRUE(state.action_pressed_now("cast_spell_1"));
    // A new frame clears only the pressed and released marks. What is held stays held until its
    // release arrives.
    state.begin_frame();
    EXPECT_TRUE(state.action_held("cast_spell_1"));
    EXPECT_FALSE(state.action_pressed_now("cast_spell_1"));

    // Two bindings held: the action stays down until both are up.
    dispatcher.dispatch(PlayerInput::mouse_button(MouseButton::Right, true, Vec2()));
    // The key goes up while the right button is still down, so the action stays held. Only the
    // button's release lets it go and sets the released mark.
    dispatcher.dispatch(PlayerInput::key(SDLK_1, false));
    EXPECT_TRUE(state.action_held("cast_spell_1"));
    EXPECT_FALSE(state.action_pressed_now("cast_spell_1")) << "no second press while held";
    dispatcher.dispatch(PlayerInput::mouse_button(MouseButton::Right, false, Vec2()));
    EXPECT_FALSE(state.action_held("cast_spell_1"));
    EXPECT_TRUE(state.action_released_now("cast_spell_1"));

    // A wheel step is a press and a release in one go: still "just pressed" this frame.
    state.begin_frame();
    // The release in the same frame must not erase the press, or code that polls once per frame
    // would miss every wheel step.
    dispatcher.dispatch(PlayerInput::mouse_button(MouseButton::WheelUp, true, Vec2()));
    dispatcher.dispatch(PlayerInput::mouse_button(MouseButton::WheelUp, false, Vec2()));
    EXPECT_TRUE(state.action_pressed_now("zoom_in"));
    EXPECT_FALSE(state.action_held("zoom_in"));

    // Key repeats and mouse copies of touches do not press again; losing focus lets go.
    PlayerInput copy = PlayerInput::mouse_button(MouseButton::Right, true, Vec2());
    copy.from_touch = true;
    // The right button was up before this, so a copy counted as a real press would show as held.
    dispatcher.dispatch(copy);
    EXPECT_FALSE(state.action_held("cast_spell_1"));
    dispatcher.dispatch(PlayerInput::key(SDLK_1, true));
    // Called with the key still down and no release sent, as happens when the window loses focus
    // and the key-up goes elsewhere.
    state.release_all();
    EXPECT_FALSE(state.action_held("cast_spell_1"));
    EXPECT_FALSE(state.is_key_pressed(SDLK_1));
}

TEST(ActionMap, LogicalAndPhysicalBindingsServeAzertyAndQwerty) {
    ActionMap map;
    // "Z" by its label (follows the layout) and the key at the place of QWERTY's W.
    map.add_binding("hero_follow", ActionBinding::key(SDLK_z));
    map.add_binding("move_up", ActionBinding::scan_code_key(SDL_SCANCODE_W));
    // On AZERTY the key labelled Z sits where QWERTY has W.
    PlayerInput azerty_z = PlayerInput::key(SDLK_z, true, SDL_SCANCODE_W);
    PlayerInput qwerty_z = PlayerInput::key(SDLK_z, true, SDL_SCANCODE_Z);
    PlayerInput qwerty_w = PlayerInput::key(SDLK_w, true, SDL_SCANCODE_W);
    EXPECT_EQ(map.actions_for(azerty_z), (std::vector<std::string>{"hero_follow", "move_up"}));
    EXPECT_EQ(map.actions_for(qwerty_z), (std::vector<std::string>{"hero_follow"}));
    EXPECT_EQ(map.actions_for(qwerty_w), (std::vector<std::string>{"move_up"}));
    // Modifiers do not stop a binding.
    EXPECT_TRUE(
        map.event_matches(PlayerInput::key(SDLK_z, true, 0, KeyModifiers{true, false, false, false}), "hero_follow"));
}

TEST(ActionMap, RebindingReplacesTheKeyInMemoryAndNamesIt) {
    ActionMap map;
    map.add_binding("cast_ultimate", ActionBinding::key(SDLK_r));
    map.add_binding("cast_ultimate", ActionBinding::mouse(MouseButton::Middle));
    // Declares an action without a binding, so that its display name can be asked for below.
    map.declare_action("toggle_names");
    std::vector<std::string> changed;
    map.bindings_changed.connect([&](std::string a) { changed.push_back(a); });

    // Removes the R key and the middle button together, and reports one change, not one for each
    // binding.
    map.rebind_key("cast_ultimate", SDLK_F1);
    EXPECT_EQ(map.first_key("cast_ultimate"), SDLK_F1);
    ASSERT_EQ(map.bindings("cast_ultimate").size(), 1u) << "the new key is the only binding";
    EXPECT_TRUE(map.event_matches(PlayerInput::key(SDLK_F1, true), "cast_ultimate"));
    EXPECT_FALSE(map.event_matches(PlayerInput::key(SDLK_r, true), "cast_ultimate"));
    EXPECT_EQ(changed, (std::vector<std::string>{"cast_ultimate"}));
    EXPECT_EQ(map.actions_with_key(SDLK_F1), (std::vector<std::string>{"cast_ultimate"}));
    // The second argument leaves an action out, so a search for conflicts need not report the
    // action being rebound.
    EXPECT_TRUE(map.actions_with_key(SDLK_F1, "cast_ultimate").empty());

    // Key code 0 stands for no key. The action loses its key and is shown as "?".
    map.rebind_key("cast_ultimate", 0);
    EXPECT_EQ(map.first_key("cast_ultimate"), 0);
    EXPECT_EQ(map.binding_display_name("cast_ultimate"), "?");
    EXPECT_EQ(map.binding_display_name("toggle_names"), "?");
    // An event can carry code 0 as well, so a plain comparison 0 == 0 would wrongly fire the
    // action.
    EXPECT_FALSE(map.event_matches(PlayerInput::key(0, true), "cast_ultimate")) << "no key never fires";

    struct Case {
        ActionBinding binding;
        std::string name;
    } names[] = {
        {ActionBinding::key(SDLK_F1), "F1"},
        {ActionBinding::key(SDLK_a), "A"},
        {ActionBinding::key(SDLK_1), "1"},
        {ActionBinding::key(0), "?"},
        {ActionBinding::scan_code_key(SDL_SCANCODE_Q), "Q"},
        {ActionBinding::mouse(MouseButton::Right), "Clic droit"},
        {ActionBinding::mouse(MouseButton::WheelUp), "Molette haut"},
    };
    // Keys are shown by their label and mouse buttons by French names. A binding to no key shows
    // "?".
    for (const auto& c : names) EXPECT_EQ(c.binding.display_name(), c.name);
    EXPECT_EQ(KeyNames::key_code_from_name("F1"), SDLK_F1);
    // An unknown name gives 0, the same value as no key.
    EXPECT_EQ(KeyNames::key_code_from_name("pas une touche"), 0);
}

TEST(SdlEventTranslator, TurnsWindowEventsIntoInputEvents) {
    SdlEventTranslator tr;
    tr.set_view_size(Vec2(800, 600));
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_z;
    ev.key.keysym.scancode = SDL_SCANCODE_W;
    ev.key.keysym.mod = KMOD_LSHIFT;
    ev.key.repeat = 1;
    // The result is a list because one SDL event can give no input, one, or two.
    auto out = tr.translate(ev);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].is_key() && out[0].pressed && out[0].repeat && out[0].modifiers.shift);
    EXPECT_EQ(out[0].key_code, SDLK_z);
    EXPECT_EQ(out[0].scan_code, SDL_SCANCODE_W);

    // Clears the whole union, so no field of the key event is read as part of the wheel event.
    ev = {};
    ev.type = SDL_MOUSEWHEEL;
    // A negative amount means down. The direction goes into the button and the size, 2, into
    // wheel_amount, which stays positive.
    ev.wheel.preciseY = -2;
    out = tr.translate(ev);
    ASSERT_EQ(out.size(), 2u) << "a press and a release";
    EXPECT_EQ(out[0].button, MouseButton::WheelDown);
    EXPECT_TRUE(out[0].pressed);
    EXPECT_FALSE(out[1].pressed);
    EXPECT_DOUBLE_EQ(out[0].wheel_amount, 2);

    // Fingers get small numbers, the lowest free first, and positions in view pixels.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event f{};
        f.type = type;
        f.tfinger.fingerId = id;
        f.tfinger.x = x;
        f.tfinger.y = y;
        return tr.translate(f);
    };
    auto first = finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f);
    auto second = finger(SDL_FINGERDOWN, 42, 0.25f, 0.0f);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].finger, 0);
    EXPECT_EQ(second[0].finger, 1);
    EXPECT_EQ(first[0].position, Vec2(400, 300));
    // Frees number 0 while finger 42 still holds 1, so the next finger gets 0 and not 2.
    finger(SDL_FINGERUP, 9001, 0.5f, 0.5f);
    EXPECT_EQ(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f)[0].finger, 0);
    // Without a finger-down there is no number to report, so the motion is dropped.
    EXPECT_TRUE(finger(SDL_FINGERMOTION, 123456, 0.1f, 0.1f).empty()) << "a finger never seen down";

    ev = {};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    // SDL puts this id on mouse events it makes from touches. The translator passes that on as
    // from_touch, the flag that keeps the input state from counting the press.
    ev.button.which = SDL_TOUCH_MOUSEID;
    ev.button.x = 10;
    ev.button.y = 20;
    out = tr.translate(ev);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].from_touch);
    // The held buttons already include the one whose press this event reports.
    EXPECT_EQ(out[0].held_buttons, mouse_button_bit(MouseButton::Left));

    ev = {};
    ev.type = SDL_WINDOWEVENT;
    // The window event's own subtype is left at zero, and it produces no input.
    EXPECT_TRUE(tr.translate(ev).empty());
}

TEST(SdlEventTranslator, FingersStillDownAreReleasedAsCancelledWhenTheGameGoesAway) {
    SdlEventTranslator tr;
    auto finger_down = [&](SDL_FingerID id) {
        SDL_Event f{};
        f.type = SDL_FINGERDOWN;
        f.tfinger.fingerId = id;
        return tr.translate(f);
    };
    SDL_Event focus_lost{};
    focus_lost.type = SDL_WINDOWEVENT;
    focus_lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    // One translator serves both rounds, so a finger left over from the first would spoil the
    // count of two in the second.
    for (const SDL_Event& away : {focus_lost, background}) {
        finger_down(11);
        finger_down(12);
        auto out = tr.translate(away);
        ASSERT_EQ(out.size(), 2u);
        for (const PlayerInput& e : out) EXPECT_TRUE(e.kind == InputKind::Touch && !e.pressed && e.cancelled);
        // With the two lowest numbers given out, a sum of 1 means 0 and 1, in either order.
        EXPECT_EQ(out[0].finger + out[1].finger, 1);
        // Their numbers are free again, and nothing is left to cancel.
        EXPECT_EQ(finger_down(13)[0].finger, 0);
        // Cancels finger 13, so the second call finds nothing and the next round starts empty.
        tr.translate(away);
        EXPECT_TRUE(tr.translate(away).empty());
    }
}
