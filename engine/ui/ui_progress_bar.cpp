/*
 * Draws a track, then a filled style over the share given by the range's ratio, then the optional
 * percentage. The geometry sits in a static function that uses no state of the bar. Showing the
 * percentage can raise the minimum size and so queues a layout; the fill side only needs a redraw.
 */
#include "engine/ui/ui_progress_bar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"

namespace velmora::engine {

UiProgressBar::UiProgressBar(std::string name) : UiValueRange(std::move(name)) {}

void UiProgressBar::set_fill_from(FillFrom m) {
    _fill = m;
    queue_redraw();
}

void UiProgressBar::set_shows_percent(bool on) {
    _percent = on;
    queue_layout();
}

Rect UiProgressBar::filled_part(Vec2 s, double r, FillFrom mode) {
    r = std::clamp(r, 0.0, 1.0);
    switch (mode) {
        case FillFrom::Left: return Rect(0, 0, s.x * r, s.y);
        // Filling from the right moves the origin so the right edge stays put: 200 wide at 0.25
        // gives x = 150 and width 50.
        case FillFrom::Right: return Rect(s.x * (1 - r), 0, s.x * r, s.y);
        case FillFrom::Top: return Rect(0, 0, s.x, s.y * r);
        case FillFrom::Bottom: return Rect(0, s.y * (1 - r), s.x, s.y * r);
    }
    return {};
}

Vec2 UiProgressBar::content_minimum_size() const {
    Vec2 m;
    if (auto bg = theme_style("track")) m = bg->minimum_size();
    if (_percent) {
        // Measures the longest text, so the minimum size stays the same while the value moves.
        Vec2 t = FontLibrary::shared().measure(theme_font(), theme_font_size(), "100 %");
        m = Vec2(std::max(m.x, t.x), std::max(m.y, t.y));
    }
    return m;
}

void UiProgressBar::draw_control(Canvas& canvas) {
    Vec2 s = size();
    if (auto bg = theme_style("track")) bg->draw(canvas, Rect(Vec2(), s));
    Rect part = filled_part(s, ratio(), _fill);
    if (part.size.x > 0 && part.size.y > 0)
        if (auto fill = theme_style("filled")) fill->draw(canvas, part);
    if (_percent) {
        // Rounded down, so 100 % appears only on a full bar: 0.999 gives 99 %.
        std::string text = std::to_string(static_cast<int>(std::floor(ratio() * 100))) + " %";
        TextStyle style;
        style.font = theme_font();
        style.size = theme_font_size();
        style.color = theme_color("text_color");
        style.outline_size = std::max(0, theme_constant("outline_width"));
        style.outline_color = theme_color("outline_color");
        Vec2 t = FontLibrary::shared().measure(style.font, style.size, text);
        canvas.draw_text(text, Vec2(std::floor((s.x - t.x) / 2), std::floor((s.y - t.y) / 2)), style);
    }
}

}  // namespace velmora::engine
