/*
 * Breaks a text into lines, sizes the control to them and draws them. Measuring, drawing and
 * lines() all go through lines_for, which keeps its last result in a one-entry cache. Text and
 * wrapping changes queue a layout, while alignment only needs a redraw because the minimum size
 * does not depend on it.
 */
#include "engine/ui/ui_label.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"

namespace velmora::engine {

UiLabel::UiLabel(std::string text, std::string name) : UiControl(std::move(name)), _text(std::move(text)) {
    set_pointer_mode(PointerMode::Ignore);
}

void UiLabel::set_text(std::string text) {
    // Setting the same text again costs no layout.
    if (text == _text) return;
    _text = std::move(text);
    queue_layout();
}

void UiLabel::set_wrapping(bool on) {
    _wrap = on;
    queue_layout();
}

void UiLabel::set_h_align(HAlign a) {
    _h_align = a;
    queue_redraw();
}

void UiLabel::set_v_align(VAlign a) {
    _v_align = a;
    queue_redraw();
}

void UiLabel::set_outline(int size, const Color& c) {
    override_constant("outline_width", size);
    override_color("outline_color", c);
}

double UiLabel::line_height() const { return FontLibrary::shared().line_height(theme_font(), theme_font_size()); }

std::vector<std::string> UiLabel::lines_for(double width) const {
    std::string shown = shown_text();
    std::string font = theme_font();
    int size = theme_font_size();
    // 0 stands for no wrapping, so a wrapping label with no room left is held at 1 instead of
    // losing its wrapping.
    double w = _wrap ? std::max(1.0, width) : 0.0;
    // The key holds everything the lines depend on, so a theme or translation change needs no
    // explicit reset. The separator keeps fields apart: size 1 with width 12 would otherwise read
    // like size 11 with width 2.
    std::string key = shown + '\x1f' + font + '\x1f' + std::to_string(size) + '\x1f' + std::to_string(w);
    if (key == _cache_key) return _cache_lines;
    _cache_key = std::move(key);
    _cache_lines = FontLibrary::shared().wrap(font, size, shown, w);
    return _cache_lines;
}

std::vector<std::string> UiLabel::lines() const {
    double w = size().x;
    if (auto s = theme_style("normal")) w -= s->minimum_size().x;
    return lines_for(w);
}

Vec2 UiLabel::content_minimum_size() const {
    Vec2 pad;
    auto style = theme_style("normal");
    if (style) pad = style->minimum_size();
    const double lh = line_height();
    const double gap = theme_constant("line_gap");
    std::vector<std::string> ls;
    double width = 0;
    // When wrapping, width stays 0 and only the padding is asked for, so a parent can make the
    // label narrower than its text.
    if (_wrap) {
        // Width of the last layout: the height follows it (a second pass settles it).
        ls = lines_for(last_rect().size.x - pad.x);
    } else {
        ls = lines_for(0);
        for (const auto& l : ls)
            width = std::max(width, FontLibrary::shared().measure(theme_font(), theme_font_size(), l).x);
    }
    // At least one line is counted, so an empty label keeps its height. Three lines of 20 with a
    // gap of 4 ask for 3 * 20 + 2 * 4 = 68.
    size_t n = std::max<size_t>(1, ls.size());
    double height = lh * static_cast<double>(n) + gap * static_cast<double>(n - 1);
    return Vec2(std::ceil(width), std::ceil(height)) + pad;
}

void UiLabel::on_resized() {
    // Without wrapping the height does not depend on the width, so no further pass is needed.
    if (_wrap) request_relayout_pass();
}

void UiLabel::draw_control(Canvas& canvas) {
    Rect area(Vec2(), size());
    if (auto s = theme_style("normal")) {
        s->draw(canvas, area);
        area = s->content_rect(area);
    }
    auto ls = lines_for(area.size.x);
    const double lh = line_height();
    const double gap = theme_constant("line_gap");
    TextStyle style;
    style.font = theme_font();
    style.size = theme_font_size();
    style.color = theme_color("text_color");
    style.outline_size = std::max(0, theme_constant("outline_width"));
    style.outline_color = theme_color("outline_color");
    double total = lh * static_cast<double>(ls.size()) + gap * static_cast<double>(ls.empty() ? 0 : ls.size() - 1);
    double y = area.position.y;
    if (_v_align == VAlign::Center)
        y += std::floor((area.size.y - total) / 2);
    else if (_v_align == VAlign::Bottom)
        y += area.size.y - total;
    for (const auto& line : ls) {
        // An empty line draws nothing but still moves y on below.
        if (!line.empty()) {
            double x = area.position.x;
            if (_h_align != HAlign::Left) {
                double w = FontLibrary::shared().measure(style.font, style.size, line).x;
                x += _h_align == HAlign::Center ? std::floor((area.size.x - w) / 2) : area.size.x - w;
            }
            canvas.draw_text(line, Vec2(x, y), style);
        }
        y += lh + gap;
    }
}

std::optional<std::string> UiLabel::control_text(TextRole role) const {
    if (role == TextRole::Text) return _text;
    return UiControl::control_text(role);
}

void UiLabel::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Text)
        set_text(std::move(text));
    else
        UiControl::set_control_text(role, std::move(text));
}

}  // namespace velmora::engine
