#pragma once
// A box of one background colour with an optional border (a width and colour per side,
// drawn inside the box) and rounded corners (a radius per corner). The window toolkit
// builds every panel, header band, card and button state from these. Main thread, clients.
#include "engine/math/color.hpp"
#include "engine/ui/box_style.hpp"

namespace velmora::engine {

class FlatBoxStyle final : public BoxStyle {
public:
    FlatBoxStyle() = default;
    // The common case: one colour, one border on all sides, one radius, one margin.
    FlatBoxStyle(Color background, Color border = Color(0, 0, 0, 0), double border_width = 0, double radius = 0,
                 double margin = 0);

    void draw(Canvas& canvas, const Rect& rect) const override;

    void set_background(const Color& c) { _background = c; }
    const Color& background() const { return _background; }
    void set_border_color(const Color& c) { _border_color = c; }
    const Color& border_color() const { return _border_color; }
    // Left, top, right, bottom; negative widths count as 0.
    void set_border_widths(const Sides& w);
    void set_border_width_all(double w) { set_border_widths({w, w, w, w}); }
    const Sides& border_widths() const { return _border; }
    // Top-left, top-right, bottom-right, bottom-left.
    void set_corner_radii(const Corners& r);
    void set_corner_radius_all(double r) { set_corner_radii({r, r, r, r}); }
    const Corners& corner_radii() const { return _radii; }
    // Off: only the border is drawn.
    void set_draw_center(bool on) { _draw_center = on; }
    bool draw_center() const { return _draw_center; }

private:
    Color _background{0.6, 0.6, 0.6, 1};
    Color _border_color{0.8, 0.8, 0.8, 1};
    Sides _border{0, 0, 0, 0};
    Corners _radii{0, 0, 0, 0};
    bool _draw_center = true;
};

}  // namespace velmora::engine
