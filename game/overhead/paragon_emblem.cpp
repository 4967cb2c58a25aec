/*
 * Turns a paragon level into a tier and paints an ornament around the control's rectangle from
 * lines, triangles and circles. set_tier stores the tier, shows or hides the control and switches
 * on the per-frame update for the animated tiers. draw_control then adds parts by tier threshold,
 * from back to front, so later parts cover earlier ones. The animation time advanced by update
 * drives the glow of the frame, the sparkles and the hue of the last tier.
 */
#include "game/overhead/paragon_emblem.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/canvas.hpp"

namespace velmora::game {

using engine::Color;
using engine::Vec2;

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// The black end of the blend carries the colour's own alpha, so only the shade changes, not the
// opacity.
Color darkened(const Color& c, double p) { return c.lerp(Color{0.0, 0.0, 0.0, c.a}, p); }
Color lightened(const Color& c, double p) { return c.lerp(Color{1.0, 1.0, 1.0, c.a}, p); }
Color faded(Color c, double alpha) {
    c.a *= alpha;
    return c;
}

Vec2 unit(Vec2 v) {
    const double length = std::hypot(v.x, v.y);
    // Two points that coincide have no direction; the x axis stands in and avoids a division by
    // zero.
    return length > 0.0 ? Vec2{v.x / length, v.y / length} : Vec2{1.0, 0.0};
}

void outline(engine::Canvas& canvas, const std::vector<Vec2>& points, const Color& color, double width) {
    // The remainder joins the last point back to the first, closing the shape.
    for (size_t i = 0; i < points.size(); ++i)
        canvas.draw_line(points[i], points[(i + 1) % points.size()], color, width);
}

// A kite or any polygon seen whole from its first point: filled as a fan from there.
void fill_fan(engine::Canvas& canvas, const std::vector<Vec2>& points, const Color& color) {
    // Four points give the triangles 0-1-2 and 0-2-3; fewer than three points draw nothing.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const std::array<Vec2, 3> triangle = {points[0], points[i], points[i + 1]};
        canvas.fill_polygon(triangle, color);
    }
}

Color hue(double h, double saturation, double value) {
    // Keeps the fraction of a turn, so 1.25 and 0.25 are the same hue, and scales it to six
    // sectors.
    h = (h - std::floor(h)) * 6.0;
    // A tiny negative hue can round up to a full 6.0 above; the remainder folds it back to sector
    // 0.
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    // Hue 0.25 becomes 1.5: sector 1 with f = 0.5. At full saturation and value that is p = 0 and
    // q = 0.5, giving {0.5, 1, 0}.
    switch (sector) {
        case 0: return {value, t, p};
        case 1: return {q, value, p};
        case 2: return {p, value, t};
        case 3: return {p, q, value};
        case 4: return {t, p, value};
        default: return {value, p, q};
    }
}

}  // namespace

ParagonEmblem::ParagonEmblem() : engine::UiControl(NODE_NAME) {
    set_pointer_mode(PointerMode::Ignore);
    set_visible(false);
}

int ParagonEmblem::tier_for_level(int64_t paragon_level) {
    // Limited while still 64 bits wide, so a huge level cannot overflow the int. 99 gives 0, 250
    // gives 2 and 5000 gives 10.
    return static_cast<int>(std::clamp<int64_t>(paragon_level / LEVELS_PER_TIER, 0, MAX_TIER));
}

void ParagonEmblem::set_tier(int value) {
    _tier = std::clamp(value, 0, MAX_TIER);
    set_visible(_tier > 0);
    // Only the glowing tiers move; the others cost one drawing per change.
    set_update_enabled(_tier >= 5);
    queue_redraw();
}

Color ParagonEmblem::metal(int tier, double t) {
    if (tier <= 1) return BRONZE;
    if (tier == 2) return SILVER;
    if (tier < MAX_TIER) return GOLD;
    // A full turn of the hue takes 1 / 0.12, about 8.3 units of t.
    return hue(0.12 * t, 0.45, 1.0);
}

void ParagonEmblem::update(double delta) {
    // Written as a negation so that a NaN delta is refused too; once added, it would stay in
    // _time.
    if (_tier < 5 || !(delta > 0.0)) return;
    _time += delta;
    queue_redraw();
}

void ParagonEmblem::draw_control(engine::Canvas& canvas) {
    if (_tier <= 0) return;
    const Vec2 s = size();
    const Color m = metal(_tier, _time);
    // Wings come first so that the wreath, crown and gem lie over them.
    if (_tier >= 8) draw_wings(canvas, s, m);
    if (_tier >= 5) {
        // The glow swings between 0.1 and 0.5. The frame sits 2.5 outside each edge, hence the 5
        // added to both dimensions.
        const double glow = 0.3 + 0.2 * std::sin(2.6 * _time);
        canvas.draw_rect_outline(engine::Rect{-2.5, -2.5, s.x + 5.0, s.y + 5.0}, faded(m, glow), 2.0);
    }
    draw_laurels(canvas, s, m);
    if (_tier >= 6) draw_crown(canvas, s, m);
    if (_tier >= 4) draw_gem(canvas, s);
    if (_tier >= 9) draw_sparkles(canvas, s, m);
}

void ParagonEmblem::draw_wings(engine::Canvas& canvas, Vec2 s, const Color& m) const {
    for (const double side : {-1.0, 1.0}) {
        // The wing springs from 3 outside the left or right edge, at half the height; side mirrors
        // it.
        const Vec2 root{s.x / 2.0 + side * (s.x / 2.0 + 3.0), s.y / 2.0};
        const int feathers = 4 + (_tier - 8);
        for (int i = 0; i < feathers; ++i) {
            // y grows downward, so the first feather points steeply up and the next ones fan down.
            // Tier 8 has four, at -70, -48, -26 and -4 degrees, with lengths 22, 19, 16 and 13.
            const double a = (-70.0 + 22.0 * i) * DEG;
            const double length = 22.0 - 3.0 * i + 2.0 * (_tier - 8);
            const Vec2 d{side * std::cos(a), std::sin(a)};
            // A quarter turn of d: the feather is widest, 3 to each side, at 55% of its length.
            const Vec2 n{-d.y, d.x};
            const std::vector<Vec2> quad = {root, root + d * (0.55 * length) + n * 3.0, root + d * length,
                                            root + d * (0.55 * length) - n * 3.0};
            fill_fan(canvas, quad, faded(lightened(m, 0.45), 0.92));
            outline(canvas, quad, darkened(m, 0.25), 0.8);
        }
    }
}

void ParagonEmblem::draw_laurels(engine::Canvas& canvas, Vec2 s, const Color& m) const {
    // The wreath stops growing at tier 8.
    const int steps = std::min(_tier, 8);
    for (const double side : {-1.0, 1.0}) {
        const Vec2 centre{s.x / 2.0 + side * s.x / 2.0, s.y / 2.0};
        const double r = s.y / 2.0 + 7.0;
        const double from = 80.0 * DEG;
        // Each branch starts below the middle of its edge, passes outside the plate and bends in
        // over the top. Tier 1 ends at -104 degrees with 6 segments, tier 8 at -167 with 13.
        const double to = (-95.0 - 9.0 * steps) * DEG;
        const int n = 5 + steps;
        std::vector<Vec2> points;
        for (int i = 0; i <= n; ++i) {
            const double a = from + (to - from) * i / n;
            points.push_back(centre + Vec2{side * 0.85 * r * std::cos(a), r * std::sin(a)});
        }
        for (size_t i = 1; i < points.size(); ++i) canvas.draw_line(points[i - 1], points[i], darkened(m, 0.35), 1.8);
        // Starts at 1 because a leaf pair takes its direction from the previous point.
        for (int i = 1; i <= n; ++i) {
            const Vec2 t = unit(points[i] - points[i - 1]);
            const Vec2 normal{-t.y, t.x};
            // Leaves shrink towards the end of the branch: at tier 1 from about 8.1 down to 5.9.
            const double length = 8.5 - 3.0 * i / (n + 1);
            for (const double turn : {0.85, -0.85}) {
                // One leaf leans to each side of the stem, about 40 degrees off its direction.
                const Vec2 d = unit(t + normal * turn);
                const Vec2 across{-d.y, d.x};
                const Vec2 tip = points[i] + d * length;
                const Vec2 middle = points[i] + d * (0.5 * length);
                const std::vector<Vec2> leaf = {points[i], middle + across * (0.28 * length), tip,
                                                middle - across * (0.28 * length)};
                fill_fan(canvas, leaf, m);
                outline(canvas, leaf, darkened(m, 0.45), 0.8);
            }
        }
    }
}

void ParagonEmblem::draw_crown(engine::Canvas& canvas, Vec2 s, const Color& m) const {
    const double cx = s.x / 2.0;
    const double half = 9.0 + (_tier - 6);
    const double base = -3.0;
    const double top = -15.0 - (_tier - 6);
    // At tier 6 the outer tips are at y -10, the middle one at -15 and the notches at -6, still
    // above the base at -3.
    const std::vector<Vec2> crown = {{cx - half, base}, {cx - half, top + 5.0},       {cx - half / 2.0, top + 9.0},
                                     {cx, top},         {cx + half / 2.0, top + 9.0}, {cx + half, top + 5.0},
                                     {cx + half, base}};
    // Seen whole from the middle of its base: a fan from there fills it.
    std::vector<Vec2> fan = {{cx, base}};
    // The fan is not closed from last point to first; that triangle would lie flat along the base.
    // The outline uses crown, so the middle point adds no corner.
    fan.insert(fan.end(), crown.begin(), crown.end());
    fill_fan(canvas, fan, m);
    outline(canvas, crown, darkened(m, 0.5), 1.0);
    for (const Vec2 pearl : {Vec2{cx - half, top + 3.5}, Vec2{cx, top - 1.5}, Vec2{cx + half, top + 3.5}})
        canvas.fill_circle(pearl, 1.6, lightened(m, 0.35));
}

void ParagonEmblem::draw_gem(engine::Canvas& canvas, Vec2 s) const {
    const Color gem = _tier >= 8 ? DIAMOND : _tier >= 6 ? SAPPHIRE : RUBY;
    // From tier 6 the gem moves up from -4.5 to -9, onto the body of the crown.
    const Vec2 g{s.x / 2.0, _tier >= 6 ? -9.0 : -4.5};
    const double r = _tier >= 8 ? 4.8 : 4.0;
    const std::vector<Vec2> rhombus = {g + Vec2{0.0, -r}, g + Vec2{0.8 * r, 0.0}, g + Vec2{0.0, r},
                                       g + Vec2{-0.8 * r, 0.0}};
    fill_fan(canvas, rhombus, gem);
    outline(canvas, rhombus, darkened(gem, 0.55), 0.9);
    canvas.fill_circle(g + Vec2{-0.25 * r, -0.3 * r}, 0.22 * r, Color{1.0, 1.0, 1.0, 0.85});
}

void ParagonEmblem::draw_sparkles(engine::Canvas& canvas, Vec2 s, const Color& m) const {
    const std::array<Vec2, 5> spots = {Vec2{-10.0, -6.0}, Vec2{s.x + 10.0, -4.0}, Vec2{-6.0, s.y + 6.0},
                                       Vec2{s.x + 7.0, s.y + 5.0}, Vec2{s.x / 2.0, s.y + 9.0}};
    for (size_t i = 0; i < spots.size(); ++i) {
        // k runs from 0 to 1, and the 1.7 step in phase keeps the stars from pulsing together.
        // Arms range from 1.5 to 4, and the opacity factor from 0.35 to 1.
        const double k = 0.5 + 0.5 * std::sin(3.1 * _time + 1.7 * static_cast<double>(i));
        const double arm = 1.5 + 2.5 * k;
        const Color c = faded(lightened(m, 0.6), 0.35 + 0.65 * k);
        canvas.draw_line(spots[i] - Vec2{arm, 0.0}, spots[i] + Vec2{arm, 0.0}, c, 1.2);
        canvas.draw_line(spots[i] - Vec2{0.0, arm}, spots[i] + Vec2{0.0, arm}, c, 1.2);
    }
}

}  // namespace velmora::game
