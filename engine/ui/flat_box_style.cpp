/*
 * Paints a background and then a border over it, inside the same rectangle. The setters raise
 * negative widths and radii to 0, so draw has only to look for values above 0, and a single
 * rounded corner is enough to send both steps to the canvas's rounded calls.
 */
#include "engine/ui/flat_box_style.hpp"

#include <algorithm>

namespace velmora::engine {

FlatBoxStyle::FlatBoxStyle(Color background, Color border, double border_width, double radius, double margin)
    : _background(background), _border_color(border) {
    set_border_width_all(border_width);
    set_corner_radius_all(radius);
    set_content_margin_all(margin);
}

void FlatBoxStyle::set_border_widths(const Sides& w) {
    for (size_t i = 0; i < 4; ++i) _border[i] = std::max(0.0, w[i]);
}

void FlatBoxStyle::set_corner_radii(const Corners& r) {
    for (size_t i = 0; i < 4; ++i) _radii[i] = std::max(0.0, r[i]);
}

void FlatBoxStyle::draw(Canvas& canvas, const Rect& rect) const {
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    bool rounded = std::any_of(_radii.begin(), _radii.end(), [](double r) { return r > 0; });
    bool bordered = _border_color.a > 0 && std::any_of(_border.begin(), _border.end(), [](double w) { return w > 0; });
    if (_draw_center && _background.a > 0) {
        if (rounded)
            canvas.fill_rounded_rect(rect, _radii, _background);
        else
            canvas.fill_rect(rect, _background);
    }
    if (!bordered) return;
    if (rounded) {
        canvas.draw_rounded_border(rect, _border, _radii, _border_color);
        return;
    }
    const double l = _border[0], t = _border[1], r = _border[2], b = _border[3];
    const Vec2 p = rect.position, s = rect.size;
    if (t > 0) canvas.fill_rect(Rect(p.x, p.y, s.x, std::min(t, s.y)), _border_color);
    if (b > 0) canvas.fill_rect(Rect(p.x, p.y + s.y - std::min(b, s.y), s.x, std::min(b, s.y)), _border_color);
    // The top and bottom strips span the full width, so the sides fill only the height between
    // them and a translucent border is not blended twice at the corners. With a height of 20, t =
    // 4 and b = 6, the sides are 10 high.
    double inner_h = std::max(0.0, s.y - t - b);
    if (l > 0 && inner_h > 0) canvas.fill_rect(Rect(p.x, p.y + t, std::min(l, s.x), inner_h), _border_color);
    if (r > 0 && inner_h > 0)
        canvas.fill_rect(Rect(p.x + s.x - std::min(r, s.x), p.y + t, std::min(r, s.x), inner_h), _border_color);
}

}  // namespace velmora::engine
