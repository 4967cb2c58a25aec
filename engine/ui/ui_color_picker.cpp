/*
 * Keeps the choice as hue, saturation and value, and converts to RGB when the colour is read,
 * drawn or emitted. A left press decides which part is being dragged, and pick turns pointer
 * positions into new values until the release. Only pick emits the signal; set_color converts the
 * other way and stays silent, so a listener may call it without a loop.
 */
#include "engine/ui/ui_color_picker.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

UiColorPicker::UiColorPicker(std::string name) : UiControl(std::move(name)) {}

Color UiColorPicker::from_hsv(double hue, double saturation, double value) {
    // Hue wraps round, so 1.25 equals 0.25. A hue of 0.5 at full saturation and value gives h = 3,
    // sector 3 and f = 0, hence (0, 1, 1), cyan.
    double h = (hue - std::floor(hue)) * 6.0;
    double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(value, 0.0, 1.0);
    // The remainder matters for a tiny negative hue, whose wrapped value can round up to 1 and
    // give 6.
    int sector = static_cast<int>(h) % 6;
    double f = h - std::floor(h);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

Color UiColorPicker::color() const { return from_hsv(_hue, _saturation, _value); }

void UiColorPicker::set_color(const Color& c) {
    double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0), b = std::clamp(c.b, 0.0, 1.0);
    double high = std::max({r, g, b}), low = std::min({r, g, b}), span = high - low;
    _value = high;
    _saturation = high > 0 ? span / high : 0;
    // A grey keeps the hue the player had, so the strip does not jump.
    if (span > 0) {
        // The strongest channel picks the base sector. For (1, 0, 0.5) h is -0.5, and the floor
        // below wraps -0.083 to about 0.917.
        double h = high == r ? (g - b) / span : high == g ? 2 + (b - r) / span : 4 + (r - g) / span;
        _hue = h / 6.0 - std::floor(h / 6.0);
    }
    queue_redraw();
}

Rect UiColorPicker::square_rect() const {
    Vec2 s = size();
    // At 160 pixels wide the square takes 138 and the strip starts at 144; a very narrow control
    // leaves the square empty.
    return {0, 0, std::max(0.0, s.x - STRIP_WIDTH - GAP), s.y};
}

Rect UiColorPicker::strip_rect() const {
    Vec2 s = size();
    return {std::max(0.0, s.x - STRIP_WIDTH), 0, std::min(STRIP_WIDTH, s.x), s.y};
}

void UiColorPicker::pick(Vec2 local) {
    if (_dragging == Part::Square) {
        Rect r = square_rect();
        if (r.size.x <= 0 || r.size.y <= 0) return;
        _saturation = std::clamp((local.x - r.position.x) / r.size.x, 0.0, 1.0);
        _value = 1.0 - std::clamp((local.y - r.position.y) / r.size.y, 0.0, 1.0);
    } else if (_dragging == Part::Strip) {
        Rect r = strip_rect();
        if (r.size.y <= 0) return;
        // The strip's bottom is the same red as its top; stop just short to keep both ends.
        _hue = std::clamp((local.y - r.position.y) / r.size.y, 0.0, 0.999);
    } else {
        return;
    }
    queue_redraw();
    color_changed.emit(color());
}

bool UiColorPicker::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::MouseButton && e.button == MouseButton::Left) {
        if (!e.pressed) {
            _dragging = Part::None;
            return true;
        }
        // The part is fixed at the press, so a drag that leaves it goes on changing the same
        // values, clamped to its edges by pick. A press in the gap selects nothing and is not
        // consumed.
        _dragging = square_rect().has_point(e.position)  ? Part::Square
                    : strip_rect().has_point(e.position) ? Part::Strip
                                                         : Part::None;
        pick(e.position);
        return _dragging != Part::None;
    }
    if (e.kind == InputKind::MouseMotion && _dragging != Part::None) {
        pick(e.position);
        return true;
    }
    return false;
}

void UiColorPicker::draw_control(Canvas& canvas) {
    Rect sq = square_rect(), strip = strip_rect();
    const double cw = sq.size.x / CELLS, ch = sq.size.y / CELLS;
    // Each cell shows the colour at its centre. The extra half pixel makes neighbours overlap,
    // hiding seams where cell edges fall between pixels.
    for (int y = 0; y < CELLS; ++y)
        for (int x = 0; x < CELLS; ++x)
            canvas.fill_rect(Rect(sq.position.x + x * cw, sq.position.y + y * ch, cw + 0.5, ch + 0.5),
                             from_hsv(_hue, (x + 0.5) / CELLS, 1.0 - (y + 0.5) / CELLS));
    const double sh = strip.size.y / CELLS;
    for (int y = 0; y < CELLS; ++y)
        canvas.fill_rect(Rect(strip.position.x, strip.position.y + y * sh, strip.size.x, sh + 0.5),
                         from_hsv((y + 0.5) / CELLS, 1, 1));
    // Markers: a ring at the chosen point, a bar at the chosen hue.
    Vec2 at(sq.position.x + _saturation * sq.size.x, sq.position.y + (1 - _value) * sq.size.y);
    // Black on bright colours, white on dark ones, so the ring stays visible.
    canvas.draw_ring(at, 5, 2, _value > 0.5 ? Color(0, 0, 0) : Color(1, 1, 1));
    double hy = strip.position.y + _hue * strip.size.y;
    canvas.draw_rect_outline(Rect(strip.position.x - 1, hy - 2, strip.size.x + 2, 4), Color(1, 1, 1), 1.5);
}

}  // namespace velmora::engine
