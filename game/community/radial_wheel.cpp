/*
 * Runs the life of a wheel: opening fixes its centre, world point and sectors, input moves the
 * hovered index, and a confirmation closes the wheel before handing the choice to the subclass.
 * Hit testing and drawing share the same angular layout, so a change to one must be made in the
 * other. The holding flag separates the drag gesture from later clicks, and it also decides
 * whether a pointer beyond the rim still selects.
 */
#include "game/community/radial_wheel.hpp"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/player/avatar_input.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::Vec2;

// With an outer radius of 205 the distance kept is 213: on a view 1280 wide, a press at x = 50
// centres the wheel at 213. On a view 400 wide it goes to 200; there the lower bound would exceed
// the upper one, which std::clamp does not allow.
Vec2 RadialWheel::clamp_center(Vec2 point, Vec2 view, double outer) {
    const double keep = outer + SCREEN_MARGIN;
    // A screen smaller than the wheel centres it rather than pushing it off one edge.
    auto clamp_axis = [keep](double v, double size) {
        return size < 2 * keep ? size / 2.0 : std::clamp(v, keep, size - keep);
    };
    return Vec2(clamp_axis(point.x, view.x), clamp_axis(point.y, view.y));
}

// Half a step is added so that sector 0 straddles the vertical. With 8 sectors of 45 degrees, an
// offset straight to the right has angle 0, turned 112.5, and gives sector 2.
int RadialWheel::sector_at(Vec2 offset, int count, double outer, bool holding) {
    const double length = offset.length();
    if (count <= 0 || length < INNER_RADIUS || (!holding && length > outer)) return -1;
    const double step = 360.0 / count;
    const double a = std::atan2(offset.y, offset.x) * 180.0 / M_PI;
    double turned = std::fmod(a + 90.0 + step / 2.0, 360.0);
    // fmod keeps the sign of its operand. Up and to the left is -135 degrees, which with 8 sectors
    // turns to -22.5, then 337.5, and so gives sector 7.
    if (turned < 0) turned += 360.0;
    // The modulo covers a tiny negative angle that rounds to exactly 360 after the addition, which
    // would otherwise give an index equal to the count.
    return static_cast<int>(std::floor(turned / step)) % count;
}

RadialWheel::RadialWheel(std::string name, double outer_radius)
    : engine::UiControl(std::move(name)), _outer(outer_radius) {
    set_pointer_mode(PointerMode::Ignore);
    hide();
}

void RadialWheel::on_enter_tree() {
    engine::UiControl::on_enter_tree();
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
}

bool RadialWheel::over_interface() {
    const AvatarInput::Pointer& pointer = AvatarInput::pointer();
    return pointer.over_ui && pointer.over_ui();
}

Vec2 RadialWheel::world_under(Vec2 screen_point) const {
    engine::NodeTree* t = tree();
    engine::ViewCamera* camera = t ? engine::SceneDrawer::find_camera(t->root()) : nullptr;
    return camera ? camera->view_to_world(screen_point, view_size()) : screen_point;
}

// The order matters: on_opened runs before build_sectors so that a subclass can build from what it
// has just captured, and the hover needs the centre, the holding flag and the sectors. Near an
// edge the centre moves away from the press, so a sector may be hovered from the start.
void RadialWheel::open_at(Vec2 point) {
    _center = clamp_center(point, view_size(), _outer);
    _press_point = point;
    _world_point = world_under(point);
    _holding = true;
    on_opened();
    _sectors = build_sectors();
    show();
    _update_hover(point);
}

void RadialWheel::close() {
    hide();
    _holding = false;
    _hover = -1;
}

void RadialWheel::_update_hover(Vec2 at) {
    _hover = sector_at(at - _center, static_cast<int>(_sectors.size()), _outer, _holding);
    // A disabled sector counts as no sector, so confirming over it closes the wheel without a
    // choice.
    if (_hover >= 0 && !_sectors[static_cast<size_t>(_hover)].enabled) _hover = -1;
}

// The index and the sectors are copied first because close() resets the hover, and because
// confirm() may open the wheel again and replace the list its argument would refer to.
void RadialWheel::_confirm() {
    const int chosen = _hover;
    const std::vector<Sector> sectors = _sectors;
    close();
    if (chosen >= 0 && chosen < static_cast<int>(sectors.size())) confirm(sectors[static_cast<size_t>(chosen)]);
}

bool RadialWheel::on_input_before_ui(const engine::PlayerInput& event) {
    if (!is_visible()) return false;
    if (event.is_key()) {
        if (!event.pressed || event.key_code != SDLK_ESCAPE) return false;
        close();
        return true;
    }
    if (event.kind == engine::InputKind::MouseMotion) {
        _update_hover(event.position);
        // Motion updates the hover but is passed on, as are keys other than a pressed Escape.
        return false;
    }
    if (!event.is_mouse_button()) return false;
    // Computed while the holding flag still stands, so a drag released beyond the rim confirms the
    // sector in that direction.
    _update_hover(event.position);
    if (!event.pressed) {
        if (event.button == engine::MouseButton::Middle && _holding) {
            _holding = false;
            // Measured from the press itself and not from the wheel's centre, which may have been
            // shifted. A release within 12 pixels counts as a click and leaves the wheel open.
            if (event.position.distance_to(_press_point) >= CLICK_TOLERANCE)
                _confirm();
            else
                _update_hover(event.position);
        }
        return true;
    }
    if (event.button == engine::MouseButton::Left || event.button == engine::MouseButton::Middle)
        _confirm();
    else if (event.button == engine::MouseButton::Right)
        close();
    return true;
}

void RadialWheel::draw_control(engine::Canvas& canvas) {
    const int n = static_cast<int>(_sectors.size());
    if (n == 0) return;
    const double step = 2 * M_PI / n;
    const Color wood(NpcUI::COL_WOOD.r, NpcUI::COL_WOOD.g, NpcUI::COL_WOOD.b, 0.9);
    for (int i = 0; i < n; ++i) {
        const Sector& s = _sectors[static_cast<size_t>(i)];
        // The same layout as sector_at, in radians: with 8 sectors, index 2 has its middle at 0,
        // to the right.
        const double mid = -M_PI / 2 + i * step;
        const double from = mid - (step / 2 - SECTOR_GAP), to = mid + (step / 2 - SECTOR_GAP);
        auto arc_point = [&](double radius, int k) {
            const double a = from + (to - from) * k / ARC_STEPS;
            return _center + Vec2(std::cos(a), std::sin(a)) * radius;
        };
        const double dark = 1.0 - hover_darkening();
        const Color fill = i == _hover ? Color(s.color.r * dark, s.color.g * dark, s.color.b * dark, s.color.a) : wood;
        // The ring sector as quads between the two arcs (the polygon is not convex).
        for (int k = 0; k < ARC_STEPS; ++k) {
            const Vec2 quad[4] = {arc_point(INNER_RADIUS, k), arc_point(_outer, k), arc_point(_outer, k + 1),
                                  arc_point(INNER_RADIUS, k + 1)};
            canvas.fill_polygon(quad, fill);
            const Vec2 rim[4] = {arc_point(_outer - 5, k), arc_point(_outer, k), arc_point(_outer, k + 1),
                                 arc_point(_outer - 5, k + 1)};
            canvas.fill_polygon(rim, s.color);
        }
        const double label_radius = (INNER_RADIUS + _outer) / 2.0;
        draw_sector_face(canvas, s, _center + Vec2(std::cos(mid), std::sin(mid)) * label_radius);
    }
    canvas.fill_circle(_center, INNER_RADIUS - 4, wood, 40);
    canvas.draw_ring(_center, INNER_RADIUS - 4, 2, NpcUI::COL_GOLD, 40);
    draw_centre(canvas, _hover >= 0);
}

// The label turns from gold to cream while a sector is hovered; gold tells the player that
// confirming now would cancel.
void RadialWheel::draw_centre(engine::Canvas& canvas, bool any_hovered) {
    PartySignalsOverlay::draw_centered_text(canvas, "", Loc::t("Annuler"), _center, 14,
                                            any_hovered ? CREAM : NpcUI::COL_GOLD);
}

}  // namespace velmora::game
