#pragma once
// VirtualJoysticks: the touch controls over the in-world screen. It owns a movement stick
// at the bottom left and, at the bottom right, a cluster of spell buttons (four small ones
// on an arc around the main one, the ultimate's above them once the avatar holds one) and a
// "Noms" button. The stick writes the avatar walker's `joystick_direction`; a spell button
// starts the avatar's touch cast when pressed, aims while the finger drags (or at the
// nearest enemy, or straight ahead) and casts when it lifts. The cluster keeps clear of the
// `avoid_control` (the HUD's action bar): the stick slides left, the cluster rises.
// A full-screen control that takes input only inside its buttons, so every other touch
// reaches the game. Shown while the settings store says the touch controls are on; hidden,
// paused, unfocused or left, it lets go of everything (a held spell is abandoned and the
// avatar stops). The HUD makes it as its child "VirtualJoysticks" on clients and offline,
// never on a dedicated server, and binds it with `setup`. Main thread.
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class PlayerCharacter;

class VirtualJoysticks : public engine::UiControl {
public:
    static constexpr std::string_view NODE_NAME = "VirtualJoysticks";
    static constexpr int SPELL_COUNT = 5;
    static constexpr int MAIN_SPELL = 4;
    static constexpr int ULT_SLOT = 5;
    // Offsets of the right cluster are measured from the bottom-right corner; the stick's x
    // from the left edge, its y up from the bottom edge.
    static constexpr engine::Vec2 ULT_OFFSET{172, 335};
    static constexpr double ULT_RADIUS = 42.0;
    static constexpr engine::Vec2 MOVE_OFFSET{165, 108};
    static constexpr double MOVE_RADIUS = 82.0;
    static constexpr double MOVE_KNOB_RADIUS = 34.0;
    static constexpr double MOVE_DEADZONE = 0.18;
    static constexpr double MOVE_PRESS_FACTOR = 1.25;
    static constexpr engine::Vec2 MAIN_OFFSET{112, 104};
    static constexpr double MAIN_RADIUS = 54.0;
    static constexpr double SMALL_RADIUS = 38.0;
    static constexpr double ARC_RADIUS = 132.0;
    // Degrees around the main button, 0 pointing right, growing clockwise on screen.
    static constexpr std::array<double, 4> SMALL_ANGLES = {180.0, 213.0, 246.0, 279.0};
    static constexpr engine::Vec2 NAMES_OFFSET{58, 380};
    static constexpr double NAMES_RADIUS = 30.0;
    static constexpr double PRESS_MARGIN = 6.0;
    static constexpr double AIM_DRAG_FULL = 110.0;
    static constexpr double AIM_DEADZONE = 22.0;
    static constexpr double AUTO_TARGET_MIN_RADIUS = 320.0;
    static constexpr double FORWARD_CAST_DISTANCE = 110.0;
    static constexpr double AIM_MIN_REACH = 60.0;
    static constexpr double AVOID_MARGIN = 8.0;
    static constexpr double MAX_CLUSTER_LIFT = 300.0;
    static constexpr double LIFT_STEP = 4.0;
    static constexpr int MOUSE_FINGER = 1000;
    static constexpr double ICON_UV_RADIUS = 0.42;
    static constexpr int ICON_SEGMENTS = 40;
    static constexpr engine::Color COLOR_WOOD{0.35, 0.14, 0.05, 0.85};
    static constexpr engine::Color COLOR_PARCHMENT{0.93, 0.86, 0.7, 0.45};
    static constexpr engine::Color COLOR_PARCHMENT_STRONG{0.93, 0.86, 0.7, 0.85};
    static constexpr engine::Color COLOR_GOLD{0.85, 0.6, 0.15, 0.95};
    static constexpr engine::Color COLOR_DIM{0, 0, 0, 0.55};
    static constexpr engine::Color COLOR_CHARGE{0.98, 0.78, 0.25};
    static constexpr engine::Color COLOR_NAMES_TEXT{0.35, 0.14, 0.05};
    static constexpr std::string_view NAMES_TEXT = "Noms";

    VirtualJoysticks();

    // The local avatar; the controls stay inert (only the stick drawn) until it is ready.
    engine::NodeRef<PlayerCharacter> player;
    // Set by the HUD before the overlay enters the tree.
    engine::NodeRef<engine::UiControl> avoid_control;
    void setup(PlayerCharacter* avatar);

    // One finger (MOUSE_FINGER for a real mouse), in the overlay's space.
    void press(int finger, engine::Vec2 point);
    void drag(int finger, engine::Vec2 point);
    // `cancelled`: the touch ended without the finger lifting; a held spell is abandoned.
    void release(int finger, bool cancelled = false);
    // Lets go of the stick and of any held spell (abandoned).
    void release_all();

    // Centre of a button with the current shift and lift (slots 0..5).
    engine::Vec2 stick_center() const;
    engine::Vec2 button_center(int slot) const;
    double button_radius(int slot) const;
    engine::Vec2 names_center() const;
    // The shown spell button whose press area holds the point, lower slot first; -1 for none.
    int button_at(engine::Vec2 point) const;
    // Where a cast of the slot would go now, with the current drag.
    engine::Vec2 aim_point_for(int slot) const;
    // Shifts the stick and lifts the cluster clear of the avoided control (every frame).
    void update_avoidance();

    bool avatar_ready() const;
    bool holds_stick() const { return _move_finger.has_value(); }
    int held_slot() const { return _spell_slot; }
    engine::Vec2 knob() const { return _move_knob; }
    double move_shift() const { return _move_shift; }
    double cluster_lift() const { return _cluster_lift; }

    bool contains_point(engine::Vec2 local) const override;
    void draw_control(engine::Canvas& canvas) override;

protected:
    bool handle_input(const engine::PlayerInput& event) override;
    void on_enter_tree() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    void set_shown(bool shown);
    void update_stick(engine::Vec2 point);
    void set_direction(engine::Vec2 direction) const;
    void set_aim(std::optional<engine::Vec2> point) const;
    bool slot_has_spell(int slot) const;
    bool ultimate_shown() const;
    engine::Vec2 view_extent() const;
    void draw_button(engine::Canvas& canvas, int slot) const;

    std::optional<int> _move_finger;
    engine::Vec2 _move_knob;
    std::optional<int> _spell_finger;
    int _spell_slot = -1;
    engine::Vec2 _spell_drag;
    engine::Rect _avoid_rect;
    double _move_shift = 0.0;
    double _cluster_lift = 0.0;
    bool _listening = false;
};

}  // namespace velmora::game
