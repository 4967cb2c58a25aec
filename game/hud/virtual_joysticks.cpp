/*
 * Turns touches, and the left mouse button treated as one more finger, into a walking direction
 * and aimed spell casts for the local avatar. handle_input sorts events into press, drag and
 * release; press decides which control a finger owns, and the later events act only for that
 * owner. At most one finger holds the stick and one holds a spell, so the avatar can walk and aim
 * together. While a spell is held, update recomputes its aim each frame and writes it to the
 * avatar's input, where it stays until the spell is released. All positions derive from the view's
 * corners plus a shift and a lift, which drawing and hit tests share.
 */
#include "game/hud/virtual_joysticks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/texture.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// Whether a circle meets a rectangle: its centre is nearer than its radius to the
// rectangle's nearest point.
bool circle_meets(Vec2 center, double radius, const engine::Rect& rect) {
    // An empty rectangle stands for nothing to avoid. Without this test its nearest point would
    // still exist and could fall inside the circle.
    if (rect.size.x <= 0 || rect.size.y <= 0) return false;
    return center.distance_to(rect.clamp_point(center)) < radius;
}

}  // namespace

VirtualJoysticks::VirtualJoysticks() : engine::UiControl(std::string(NODE_NAME)) {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    set_focus_mode(FocusMode::Never);
    set_update_enabled(true);
}

void VirtualJoysticks::setup(PlayerCharacter* avatar) { player = avatar; }

// The reference may be empty, and an avatar outside the tree counts as absent too. Calls that
// dereference the player directly rely on this check.
bool VirtualJoysticks::avatar_ready() const {
    PlayerCharacter* avatar = player.get();
    return avatar && avatar->is_inside_tree();
}

void VirtualJoysticks::on_enter_tree() {
    engine::UiControl::on_enter_tree();
    KeybindManager* keys = KeybindManager::current();
    set_shown(keys && keys->virtual_joysticks_enabled());
    // The node can enter the tree more than once, but the signals are connected a single time; a
    // second connection would run each handler twice.
    if (_listening) return;
    _listening = true;
    if (keys) keys->virtual_joysticks_toggled.connect(this, [this](bool enabled) { set_shown(enabled); });
    // A finger held while the game goes away may never be reported lifted.
    tree()->application_paused.connect(this, [this](bool paused) {
        if (paused) release_all();
    });
    tree()->focus_changed.connect(this, [this](bool focused) {
        if (!focused) release_all();
    });
}

void VirtualJoysticks::on_exit_tree() {
    // Abandons a held spell and zeroes the walking direction before the base class handles the
    // exit, so the avatar does not keep walking on the last value written.
    release_all();
    engine::UiControl::on_exit_tree();
}

void VirtualJoysticks::set_shown(bool shown) {
    // Holds are dropped before hiding, because a hidden overlay accepts no new point and update no
    // longer refreshes its aim.
    if (!shown) release_all();
    set_visible(shown);
}

// Uses the control's own size once layout has given it one, and the view's size until then, so
// that the corner-based positions never start from a zero extent.
Vec2 VirtualJoysticks::view_extent() const {
    Vec2 s = size();
    return s.x > 0 && s.y > 0 ? s : view_size();
}

Vec2 VirtualJoysticks::stick_center() const { return {MOVE_OFFSET.x + _move_shift, view_extent().y - MOVE_OFFSET.y}; }

// Finds a spell button from the bottom-right corner, raised by the current lift. In a 1280 by 720
// view with no lift, the main button is at (1168, 616) and slot 0, at 180 degrees, lies 132 to its
// left at (1036, 616). Since y grows downwards, angles above 180 place the other small buttons
// higher. A slot outside the known ones gets the main button's centre.
Vec2 VirtualJoysticks::button_center(int slot) const {
    const Vec2 corner = view_extent() - Vec2(0, _cluster_lift);
    const Vec2 main = corner - MAIN_OFFSET;
    if (slot >= 0 && slot < MAIN_SPELL) {
        const double a = SMALL_ANGLES[static_cast<size_t>(slot)] * DEG;
        return main + Vec2(std::cos(a), std::sin(a)) * ARC_RADIUS;
    }
    if (slot == ULT_SLOT) return corner - ULT_OFFSET;
    return main;
}

double VirtualJoysticks::button_radius(int slot) const {
    if (slot == MAIN_SPELL) return MAIN_RADIUS;
    if (slot == ULT_SLOT) return ULT_RADIUS;
    return SMALL_RADIUS;
}

Vec2 VirtualJoysticks::names_center() const { return view_extent() - Vec2(0, _cluster_lift) - NAMES_OFFSET; }

bool VirtualJoysticks::slot_has_spell(int slot) const {
    PlayerCharacter* avatar = player.get();
    return avatar && avatar->spell_in_slot(slot) != nullptr;
}

bool VirtualJoysticks::ultimate_shown() const { return slot_has_spell(ULT_SLOT); }

int VirtualJoysticks::button_at(Vec2 point) const {
    // The ultimate's area is tested only while the avatar holds one, so the empty place above the
    // cluster lets touches through.
    const int last = ultimate_shown() ? ULT_SLOT : SPELL_COUNT - 1;
    for (int slot = 0; slot <= last; ++slot)
        if (point.distance_to(button_center(slot)) <= button_radius(slot) + PRESS_MARGIN) return slot;
    return -1;
}

// Accepts the same areas that press tests, so the two must change together. The stick's area, 82 *
// 1.25 = 102.5 around its centre, is accepted even before the avatar is ready, although press then
// does nothing with it.
bool VirtualJoysticks::contains_point(Vec2 local) const {
    if (!is_visible()) return false;
    if (local.distance_to(stick_center()) <= MOVE_RADIUS * MOVE_PRESS_FACTOR) return true;
    if (!avatar_ready()) return false;
    if (local.distance_to(names_center()) <= NAMES_RADIUS + PRESS_MARGIN) return true;
    return button_at(local) >= 0;
}

void VirtualJoysticks::set_direction(Vec2 direction) const {
    if (PlayerCharacter* avatar = player.get()) avatar->walker().joystick_direction = direction;
}

void VirtualJoysticks::set_aim(std::optional<Vec2> point) const {
    if (PlayerCharacter* avatar = player.get()) avatar->avatar_input().aim_override = point;
}

// Keeps the knob within the stick's radius and sends only a unit direction, so pushing further
// does not change the vector. The dead zone is 0.18 * 82 = 14.76: a finger 10 to the right moves
// the knob but gives no direction, while one 40 to the right gives (1, 0).
void VirtualJoysticks::update_stick(Vec2 point) {
    Vec2 knob = point - stick_center();
    if (knob.length() > MOVE_RADIUS) knob = knob.normalized() * MOVE_RADIUS;
    _move_knob = knob;
    set_direction(knob.length() > MOVE_DEADZONE * MOVE_RADIUS ? knob.normalized() : Vec2());
}

void VirtualJoysticks::press(int finger, Vec2 point) {
    if (!avatar_ready()) return;
    // The stick is tried first and only while no finger owns it. A second finger landing there
    // falls through to the tests below instead of stealing it.
    if (!_move_finger && point.distance_to(stick_center()) <= MOVE_RADIUS * MOVE_PRESS_FACTOR) {
        _move_finger = finger;
        update_stick(point);
        return;
    }
    if (point.distance_to(names_center()) <= NAMES_RADIUS + PRESS_MARGIN) {
        if (auto& toggle = PlayerCharacter::input_hooks().toggle_names) toggle();
        queue_redraw();
        return;
    }
    const int slot = button_at(point);
    // One spell at a time: a second finger on a button is ignored until the first lets go. An
    // empty slot takes no hold either.
    if (slot < 0 || _spell_finger || !slot_has_spell(slot)) return;
    _spell_finger = finger;
    _spell_slot = slot;
    // The drag of the previous cast is still stored here. Clearing it first makes the opening aim
    // automatic instead of following the old direction.
    _spell_drag = Vec2();
    // The aim is written before the cast begins, so the override is already in place when the
    // avatar's input starts it.
    set_aim(aim_point_for(slot));
    player->avatar_input().touch_cast_begin(slot);
}

// Fingers that own nothing are ignored. The spell drag is measured from the button's centre and
// not from where the finger landed, so the aim follows the line drawn on screen.
void VirtualJoysticks::drag(int finger, Vec2 point) {
    if (_move_finger && *_move_finger == finger) {
        update_stick(point);
    } else if (_spell_finger && *_spell_finger == finger && _spell_slot >= 0) {
        _spell_drag = point - button_center(_spell_slot);
    }
}

void VirtualJoysticks::release(int finger, bool cancelled) {
    if (_move_finger && *_move_finger == finger) {
        _move_finger.reset();
        _move_knob = Vec2();
        set_direction(Vec2());
        return;
    }
    if (!_spell_finger || *_spell_finger != finger) return;
    // The slot is copied and the hold cleared before the avatar is checked, so losing the avatar
    // in mid-cast cannot leave a button held for good.
    const int slot = _spell_slot;
    _spell_finger.reset();
    _spell_slot = -1;
    if (!avatar_ready()) return;
    // The aim is refreshed from the last drag just before the cast ends, then removed after it.
    // Removing it earlier would end the cast without the chosen point; leaving it would keep the
    // override on the avatar's input after the cast.
    if (!cancelled) set_aim(aim_point_for(slot));
    player->avatar_input().touch_cast_end(slot, cancelled);
    set_aim(std::nullopt);
}

// The cast is ended as cancelled while the slot is still known, then the fields are reset. Calling
// it with nothing held only writes a zero direction again, so hiding, pausing and leaving the tree
// may all call it in turn.
void VirtualJoysticks::release_all() {
    if (_spell_finger && _spell_slot >= 0 && avatar_ready()) {
        player->avatar_input().touch_cast_end(_spell_slot, true);
        set_aim(std::nullopt);
    }
    _spell_finger.reset();
    _spell_slot = -1;
    _move_finger.reset();
    _move_knob = Vec2();
    set_direction(Vec2());
}

// Picks the aim in three steps: the finger's drag, else the nearest enemy, else a point in front
// of the avatar. Without an avatar the result is the zero point.
Vec2 VirtualJoysticks::aim_point_for(int slot) const {
    PlayerCharacter* avatar = player.get();
    if (!avatar) return {};
    const double range = avatar->spell_range_for_slot(slot);
    const Vec2 from = avatar->global_position();
    const double drag_length = _spell_drag.length();
    if (drag_length > AIM_DEADZONE) {
        // The drag's length sets the distance, up to the full range at 110. With a range of 200, a
        // drag of 55 aims 100 away. A range under 60 is treated as 60, so a short-range spell
        // still gets a usable direction.
        const double reach = std::min(drag_length / AIM_DRAG_FULL, 1.0) * std::max(range, AIM_MIN_REACH);
        return from + _spell_drag.normalized() * reach;
    }
    // The search covers at least 320 even when the spell reaches less, so a close-range spell can
    // turn towards an enemy that is still out of its reach.
    if (engine::Node* foe = avatar->avatar_input().nearest_enemy_within(std::max(range, AUTO_TARGET_MIN_RADIUS)))
        if (auto* placed = dynamic_cast<engine::WorldNode*>(foe)) return placed->global_position();
    // The facing index counts steps of 45 degrees: index 2 gives 90 degrees, the direction (0, 1).
    // The distance is the range held between 60 and 110.
    const double a = avatar->animator().last_direction_index * 45.0 * DEG;
    return from + Vec2(std::cos(a), std::sin(a)) * std::clamp(range, AIM_MIN_REACH, FORWARD_CAST_DISTANCE);
}

void VirtualJoysticks::update_avoidance() {
    engine::Rect avoid;
    if (engine::UiControl* control = avoid_control.get(); control && control->is_visible_in_tree())
        avoid = control->global_rect().grown(AVOID_MARGIN);
    // The layout is worked out again only when the avoided rectangle changes. The stored copy
    // stays in global space, since the next frame compares it before any conversion.
    if (avoid == _avoid_rect) return;
    _avoid_rect = avoid;
    // Both displacements return to zero before the tests, because the centres used below already
    // include them; otherwise each change would add to the last.
    _move_shift = 0.0;
    _cluster_lift = 0.0;
    if (avoid.size.x <= 0 || avoid.size.y <= 0) return;
    // Into the overlay's own space (it normally covers the view from its corner).
    avoid.position = avoid.position - global_position();
    // The stick moves left until its edge touches the rectangle, but its centre stays at least 82
    // + 8 = 90 from the view's edge. With a left edge at 200 the shift is 200 - 82 - 165 = -47,
    // which puts the centre at 118.
    if (circle_meets(stick_center(), MOVE_RADIUS, avoid))
        _move_shift =
            std::max(avoid.position.x - MOVE_RADIUS - MOVE_OFFSET.x, MOVE_RADIUS + AVOID_MARGIN - MOVE_OFFSET.x);
    // Only the five ordinary buttons are tested; the ultimate and the names button rise with them
    // by the same lift. The lift grows by 4 until they are clear, and stops at 300 even if they
    // still touch.
    auto cluster_meets = [&] {
        for (int slot = 0; slot < SPELL_COUNT; ++slot)
            if (circle_meets(button_center(slot), button_radius(slot), avoid)) return true;
        return false;
    };
    while (_cluster_lift < MAX_CLUSTER_LIFT && cluster_meets()) _cluster_lift += LIFT_STEP;
}

void VirtualJoysticks::update(double) {
    if (!is_visible_in_tree()) return;
    update_avoidance();
    // An automatic target is followed as it moves.
    if (_spell_finger && _spell_slot >= 0 && avatar_ready()) set_aim(aim_point_for(_spell_slot));
    queue_redraw();
}

bool VirtualJoysticks::handle_input(const engine::PlayerInput& event) {
    using engine::InputKind;
    switch (event.kind) {
        case InputKind::Touch:
            if (event.pressed)
                press(event.finger, event.position);
            else
                release(event.finger, event.cancelled);
            return true;
        case InputKind::TouchDrag: drag(event.finger, event.position); return true;
        case InputKind::MouseButton:
            // The platform's mouse copies of touches: the touches themselves come too.
            if (event.from_touch) return true;
            // Other mouse buttons over the controls are reported as handled without doing
            // anything.
            if (event.button != engine::MouseButton::Left) return true;
            if (event.pressed)
                press(MOUSE_FINGER, event.position);
            else
                release(MOUSE_FINGER);
            return true;
        case InputKind::MouseMotion:
            if (event.from_touch) return true;
            // Motion with the left button down is passed on as a drag, which ignores it unless the
            // mouse already holds the stick or a spell.
            if (event.held_buttons & engine::mouse_button_bit(engine::MouseButton::Left))
                drag(MOUSE_FINGER, event.position);
            return true;
        default: return false;
    }
}

// --- drawing -------------------------------------------------------------------------------

void VirtualJoysticks::draw_button(engine::Canvas& canvas, int slot) const {
    // The avatar is used without a null test: draw_control calls this only after avatar_ready.
    PlayerCharacter* avatar = player.get();
    const Vec2 c = button_center(slot);
    const double r = button_radius(slot);
    const SpellRef spell = avatar->spell_in_slot(slot);
    canvas.fill_circle(c, r, spell ? COLOR_PARCHMENT_STRONG : COLOR_PARCHMENT);
    // A spell without a picture keeps the plain disc.
    if (spell && !spell->icon.empty()) {
        if (auto icon = engine::ResourceCache::shared().load<engine::Texture>(spell->icon)) {
            std::vector<engine::Vertex> fan;
            fan.reserve(ICON_SEGMENTS * 3);
            const double inner = r - 2.0;
            // One direction gives both the position and the texture coordinate, so the picture is
            // cut to a disc without distortion. Scale 0 is the centre of both, scale 1 their edge,
            // at 0.42 of the picture's size from its middle.
            auto vertex = [&](double angle, double scale) {
                const Vec2 dir(std::cos(angle), std::sin(angle));
                return engine::Vertex{c + dir * inner * scale, engine::Color(1, 1, 1, 1),
                                      Vec2(0.5, 0.5) + dir * ICON_UV_RADIUS * scale};
            };
            for (int i = 0; i < ICON_SEGMENTS; ++i) {
                const double a0 = 2 * std::numbers::pi * i / ICON_SEGMENTS;
                const double a1 = 2 * std::numbers::pi * (i + 1) / ICON_SEGMENTS;
                fan.push_back(vertex(0, 0));
                fan.push_back(vertex(a0, 1));
                fan.push_back(vertex(a1, 1));
            }
            canvas.draw_triangles(fan, icon);
        }
    }
    PlayerSpellCaster* caster = PlayerSpellCaster::of(avatar);
    // Cooldowns are read for slots 0 to 4 only; the ultimate is paced by its charge instead.
    const double cooldown = slot < SPELL_COUNT && caster ? caster->cooldown_left(slot) : 0.0;
    const double charge = std::clamp(avatar->ultimate().charge(), 0.0, 1.0);
    if (spell) {
        const CharacterStats* stats = avatar->stats();
        // The mana test uses the caster's effective form of the spell, whose cost may differ from
        // the slot's own. If the stats are missing, the button is not dimmed for mana.
        const SpellRef paid = caster ? caster->effective(spell) : spell;
        const bool short_of_mana = stats && paid && stats->mana < paid->mana_cost;
        const bool ult_charging = slot == ULT_SLOT && charge < PlayerSpellCaster::ULTIMATE_READY;
        if (cooldown > 0 || ult_charging || short_of_mana) canvas.fill_circle(c, r, COLOR_DIM);
    }
    // The arc starts at the top and grows clockwise: a charge of 0.25 ends at angle 0, on the
    // right.
    if (slot == ULT_SLOT && charge > 0)
        canvas.draw_arc(c, r - 3, -std::numbers::pi / 2, -std::numbers::pi / 2 + charge * 2 * std::numbers::pi, 6,
                        COLOR_CHARGE);
    auto outlined = [](int size_px, engine::Color color) {
        engine::TextStyle style;
        style.size = size_px;
        style.color = color;
        style.outline_size = 4;
        return style;
    };
    auto& fonts = engine::FontLibrary::shared();
    if (cooldown > 0 && slot != ULT_SLOT) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", cooldown);
        const engine::TextStyle style = outlined(20, engine::Color(1, 1, 1));
        const double width = fonts.measure(style.font, style.size, text).x;
        canvas.draw_text(text, Vec2(c.x - width / 2, c.y + 7 - fonts.ascent(style.font, style.size)), style);
    }
    const bool held = _spell_slot == slot;
    if (held)
        canvas.draw_ring(c, r, 4, COLOR_GOLD);
    else
        canvas.draw_ring(c, r, 3, COLOR_WOOD);
    if (slot != MAIN_SPELL) {
        const std::string label = slot == ULT_SLOT ? "U" : std::to_string(slot + 1);
        canvas.draw_text(label, c + Vec2(0.5 * r, 0.95 * r) - Vec2(0, fonts.ascent("", 15)),
                         outlined(15, engine::Color(1, 1, 1)));
    }
    // The line stops at 110, the drag length at which aim_point_for reaches full range, so a
    // longer line would promise distance the cast does not have.
    if (held && _spell_drag.length() > AIM_DEADZONE) {
        const Vec2 end = c + _spell_drag.normalized() * std::min(_spell_drag.length(), AIM_DRAG_FULL);
        canvas.draw_line(c, end, COLOR_GOLD, 3);
        canvas.fill_circle(end, 10, COLOR_GOLD);
    }
}

void VirtualJoysticks::draw_control(engine::Canvas& canvas) {
    const Vec2 stick = stick_center();
    canvas.fill_circle(stick, MOVE_RADIUS, COLOR_PARCHMENT);
    canvas.draw_ring(stick, MOVE_RADIUS, 3, COLOR_WOOD);
    canvas.fill_circle(stick + _move_knob, MOVE_KNOB_RADIUS, _move_finger ? COLOR_GOLD : COLOR_PARCHMENT_STRONG);
    canvas.draw_ring(stick + _move_knob, MOVE_KNOB_RADIUS, 2, COLOR_WOOD);
    if (!avatar_ready()) return;
    const int last = ultimate_shown() ? ULT_SLOT : SPELL_COUNT - 1;
    for (int slot = 0; slot <= last; ++slot) draw_button(canvas, slot);
    // The hook may be unset, so it is tested before being called; unset counts as names hidden.
    const bool names_on = PlayerCharacter::input_hooks().names_shown && PlayerCharacter::input_hooks().names_shown();
    const Vec2 n = names_center();
    canvas.fill_circle(n, NAMES_RADIUS, names_on ? COLOR_PARCHMENT_STRONG : COLOR_PARCHMENT);
    canvas.draw_ring(n, NAMES_RADIUS, 3, names_on ? COLOR_GOLD : COLOR_WOOD);
    engine::TextStyle style;
    style.size = 14;
    style.color = COLOR_NAMES_TEXT;
    const std::string text = tr(NAMES_TEXT);
    auto& fonts = engine::FontLibrary::shared();
    const double width = fonts.measure(style.font, style.size, text).x;
    canvas.draw_text(text, Vec2(n.x - width / 2, n.y + 5 - fonts.ascent(style.font, style.size)), style);
}

}  // namespace velmora::game
