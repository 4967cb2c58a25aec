// The touch controls over a real offline avatar: the stick's reach and dead zone, which
// button a press lands on, where a cast aims, letting go of everything when the game goes
// away, the cluster keeping clear of the action bar, the mouse as a finger, and the plain
// disc of a spell without a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/input/action_map.hpp"
#include "engine/render/recording_canvas.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/hud/virtual_joysticks.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/temp_dir.hpp"
#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using engine::PlayerInput;
using engine::Vec2;
using game::VirtualJoysticks;

namespace {

constexpr Vec2 VIEW{1280, 720};

struct Joysticks : avatar_test::AvatarWorld {
    test::TempDir dir;
    engine::ActionMap actions;
    engine::AudioServer audio;
    game::KeybindManager* keys = nullptr;
    engine::UiEventRouter* router = nullptr;
    VirtualJoysticks* pad = nullptr;

    void SetUp() override {
        AvatarWorld::SetUp();
        engine::UiControl::set_view_size(VIEW);
        keys = game::KeybindManager::install(tree, actions, audio, dir.path / "keybindings.json");
        keys->set_virtual_joysticks_enabled(true);
        keys->set_spell_preview_enabled(false);
        router = add(std::make_unique<engine::UiEventRouter>());
        pad = add(std::make_unique<VirtualJoysticks>());
        pad->setup(avatar);
    }
    Vec2 direction() const { return avatar->walker().joystick_direction; }
    std::optional<Vec2> aim() const { return avatar->avatar_input().aim_override; }
};

TEST_F(Joysticks, TheStickGivesAUnitDirectionPastItsDeadZoneAndStopsItsKnobAtItsRim) {
    const Vec2 c = pad->stick_center();
    EXPECT_EQ(c, Vec2(165, VIEW.y - 108));
    struct Case {
        Vec2 offset;
        Vec2 direction;
        double knob;
    };
    const Case cases[] = {
        {{100, 0}, {1, 0}, 82.0},   // pressed near the edge of its area: moves at once
        {{10, 0}, {0, 0}, 10.0},    // inside the dead zone
        {{0, -15}, {0, -1}, 15.0},  // just past 14.76 px
        {{0, 200}, {0, 1}, 82.0},   // dragged far out
    };
    for (const Case& k : cases) {
        pad->press(1, c + Vec2(0, 1));
        pad->drag(1, c + k.offset);
        EXPECT_TRUE(direction().is_near(k.direction)) << k.offset.x << "," << k.offset.y;
        EXPECT_NEAR(pad->knob().length(), k.knob, 1e-9);
        pad->release(1);
        EXPECT_EQ(direction(), Vec2());
        EXPECT_FALSE(pad->holds_stick());
    }
    // Outside its 102.5 px press area the stick is not taken.
    pad->press(1, c + Vec2(103, 0));
    EXPECT_FALSE(pad->holds_stick());
}

TEST_F(Joysticks, APressLandsOnTheLowerSlotOfOverlappingButtonsAndOnlyOnHeldSpells) {
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(pad->button_at(pad->button_center(slot)), slot);
    EXPECT_TRUE(pad->button_center(0).is_near({VIEW.x - 244, VIEW.y - 104}, 0.01));
    EXPECT_TRUE(pad->button_center(3).is_near({VIEW.x - 91.35, VIEW.y - 234.37}, 0.01));
    // Halfway between slots 1 and 2 both press areas hold the point.
    const Vec2 between = (pad->button_center(1) + pad->button_center(2)) * 0.5;
    EXPECT_EQ(pad->button_at(between), 1);

    // An empty slot takes nothing; the ultimate's place reaches the game until it holds a spell.
    pad->press(2, pad->button_center(0));
    EXPECT_EQ(pad->held_slot(), -1);
    const Vec2 ult = pad->button_center(VirtualJoysticks::ULT_SLOT);
    EXPECT_FALSE(pad->contains_point(ult));
    avatar->spell_slots[5] = spell(200);
    EXPECT_TRUE(pad->contains_point(ult));
    EXPECT_EQ(pad->button_at(ult), VirtualJoysticks::ULT_SLOT);

    // While one button is held another press does nothing; a second finger on the stick's
    // area while the stick is held is tried against the buttons.
    avatar->spell_slots[0] = spell(200);
    avatar->spell_slots[1] = spell(200);
    pad->press(2, pad->button_center(0));
    EXPECT_EQ(pad->held_slot(), 0);
    pad->press(3, pad->button_center(1));
    EXPECT_EQ(pad->held_slot(), 0);
    pad->release(2);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].slot, 0);
    EXPECT_FALSE(aim().has_value());
}

TEST_F(Joysticks, ACastAimsAlongTheDragAtTheNearestEnemyOrStraightAhead) {
    struct Case {
        double range;
        Vec2 drag;
        bool enemy;
        Vec2 expected;  // from the avatar at (100, 100), facing down
    };
    const Case cases[] = {
        {400, {55, 0}, false, {200, 0}},     // half the full drag: half the reach
        {400, {0, -300}, false, {0, -400}},  // past the full drag: the whole reach
        {20, {110, 0}, false, {60, 0}},      // a short spell still reaches 60 px
        {400, {10, 0}, false, {0, 110}},     // no drag, nobody near: straight ahead, 110 px at most
        {30, {0, 0}, false, {0, 60}},        // ahead at least 60 px
        {400, {0, 0}, true, {250, 0}},       // an enemy within max(range, 320) px
    };
    for (const Case& k : cases) {
        casts.clear();
        engine::WorldNode* foe = k.enemy ? enemy({350, 100}) : nullptr;
        avatar->spell_slots[4] = spell(k.range);
        const Vec2 at = pad->button_center(4);
        pad->press(7, at);
        ASSERT_EQ(pad->held_slot(), 4);
        pad->drag(7, at + k.drag);
        pad->release(7);
        ASSERT_EQ(casts.size(), 1u);
        EXPECT_TRUE(casts[0].point.is_near(Vec2(100, 100) + k.expected, 1e-6))
            << k.range << " " << casts[0].point.x << "," << casts[0].point.y;
        if (foe) foe->delete_later();
        tree.process_frame(0.0);
    }
}

TEST_F(Joysticks, PauseFocusLossACancelledTouchOrTheSettingLetGoOfEverything) {
    avatar->spell_slots[0] = spell(200);
    struct Case {
        const char* what;
        std::function<void(Joysticks&)> trigger;
        bool hidden;
    };
    const Case cases[] = {
        {"pause", [](Joysticks& w) { w.tree.application_paused.emit(true); }, false},
        {"focus", [](Joysticks& w) { w.tree.focus_changed.emit(false); }, false},
        {"cancelled",
         [](Joysticks& w) {
             PlayerInput lost = PlayerInput::touch(2, false, Vec2());
             lost.cancelled = true;
             w.router->route_ui_input(lost);
         },
         false},
        {"setting", [](Joysticks& w) { w.keys->set_virtual_joysticks_enabled(false); }, true},
    };
    for (const Case& k : cases) {
        keys->set_virtual_joysticks_enabled(true);
        casts.clear();
        const Vec2 stick = pad->stick_center();
        ASSERT_TRUE(router->route_ui_input(PlayerInput::touch(1, true, stick + Vec2(60, 0))));
        ASSERT_TRUE(router->route_ui_input(PlayerInput::touch(2, true, pad->button_center(0))));
        ASSERT_EQ(pad->held_slot(), 0) << k.what;
        ASSERT_EQ(direction(), Vec2(1, 0));
        k.trigger(*this);
        EXPECT_EQ(pad->held_slot(), -1) << k.what;
        EXPECT_TRUE(casts.empty()) << k.what;  // abandoned, never cast
        EXPECT_FALSE(aim().has_value()) << k.what;
        if (std::string(k.what) != "cancelled") {
            EXPECT_EQ(direction(), Vec2()) << k.what;
            EXPECT_FALSE(pad->holds_stick()) << k.what;
        }
        EXPECT_EQ(pad->is_visible(), !k.hidden) << k.what;
        router->route_ui_input(PlayerInput::touch(1, false, stick));
        router->route_ui_input(PlayerInput::touch(2, false, stick));
    }
    // Hidden, nothing of it takes a touch: it reaches the game.
    EXPECT_FALSE(pad->contains_point(pad->stick_center()));
}

TEST_F(Joysticks, TheClusterRisesAndTheStickSlidesClearOfTheActionBar) {
    auto bar = std::make_unique<engine::UiControl>("ActionBar");
    bar->set_anchors(0, 0, 0, 0);
    bar->set_offsets(150, VIEW.y - 90, VIEW.x - 60, VIEW.y);
    engine::UiControl* placed = add(std::move(bar));
    pad->avoid_control = placed;
    pad->update_avoidance();
    const engine::Rect grown = placed->global_rect().grown(VirtualJoysticks::AVOID_MARGIN);
    EXPECT_GT(pad->cluster_lift(), 0.0);
    EXPECT_LE(pad->cluster_lift(), 300.0);
    EXPECT_EQ(std::fmod(pad->cluster_lift(), 4.0), 0.0);
    for (int slot = 0; slot < 5; ++slot) {
        const Vec2 c = pad->button_center(slot);
        EXPECT_GE(c.distance_to(grown.clamp_point(c)), pad->button_radius(slot)) << slot;
    }
    // The stick's edge touches the bar, its centre no nearer than 90 px to the left edge.
    EXPECT_DOUBLE_EQ(pad->move_shift(), 90.0 - 165.0);
    EXPECT_DOUBLE_EQ(pad->stick_center().x, 90.0);

    placed->set_visible(false);
    pad->update_avoidance();
    EXPECT_EQ(pad->cluster_lift(), 0.0);
    EXPECT_EQ(pad->move_shift(), 0.0);
}

TEST_F(Joysticks, AMouseWorksItAsFingerOneThousandAndTouchCopiesAreIgnored) {
    const Vec2 c = pad->stick_center();
    PlayerInput copy = PlayerInput::mouse_button(engine::MouseButton::Left, true, c, 1);
    copy.from_touch = true;
    router->route_ui_input(copy);
    EXPECT_FALSE(pad->holds_stick());
    ASSERT_TRUE(router->route_ui_input(PlayerInput::mouse_button(engine::MouseButton::Left, true, c, 1)));
    EXPECT_TRUE(pad->holds_stick());
    router->route_ui_input(PlayerInput::mouse_motion(c + Vec2(0, -50), Vec2(0, -50), 1));
    EXPECT_EQ(direction(), Vec2(0, -1));
    router->route_ui_input(PlayerInput::mouse_button(engine::MouseButton::Left, false, c + Vec2(0, -50), 0));
    EXPECT_EQ(direction(), Vec2());
    // A press away from every button is not the overlay's.
    EXPECT_FALSE(router->route_ui_input(PlayerInput::mouse_button(engine::MouseButton::Left, true, {640, 300}, 1)));
}

TEST_F(Joysticks, ASpellWithoutAPictureDrawsAPlainDiscAndNoAvatarOnlyTheStick) {
    avatar->spell_slots[0] = spell(200);  // no icon
    engine::RecordingCanvas canvas;
    pad->draw_control(canvas);
    for (const auto& call : canvas.calls()) EXPECT_TRUE(call.texture.empty()) << "textured call " << call.texture;
    EXPECT_EQ(canvas.texts().size(), 5u);  // labels 1..4 and "Noms"

    avatar->delete_later();
    canvas.clear();
    pad->draw_control(canvas);
    EXPECT_TRUE(canvas.texts().empty());
    pad->press(1, pad->button_center(0));
    EXPECT_EQ(pad->held_slot(), -1);
}

}  // namespace
