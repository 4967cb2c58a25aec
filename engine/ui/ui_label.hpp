#pragma once
// One or more lines of text: a French source text shown translated, in the theme's font,
// size and colour (with an optional outline), aligned in its rectangle. With wrapping on,
// lines break at spaces to fit the width (a word wider than the line breaks between
// characters) and the label asks for the height its lines take; otherwise its minimum size
// is the text's own. Lets the mouse through by default. Main thread, clients.
#include <string>
#include <vector>

#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiLabel : public UiControl {
public:
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Center, Bottom };

    explicit UiLabel(std::string text = {}, std::string name = "UiLabel");
    std::string_view theme_type() const override { return "UiLabel"; }

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    // What is drawn: the text translated when translation applies.
    std::string shown_text() const { return tr(_text); }
    void set_wrapping(bool on);
    bool wraps() const { return _wrap; }
    void set_h_align(HAlign a);
    HAlign h_align() const { return _h_align; }
    void set_v_align(VAlign a);
    VAlign v_align() const { return _v_align; }
    // Shorthands for the theme overrides "text_size", "text_color", "outline_width" and
    // "outline_color".
    void set_font_size(int size) { override_text_size("text_size", size); }
    void set_font_color(const Color& c) { override_color("text_color", c); }
    void set_outline(int size, const Color& c);

    // The lines as drawn at the current width.
    std::vector<std::string> lines() const;
    double line_height() const;

    void draw_control(Canvas& canvas) override;
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

protected:
    Vec2 content_minimum_size() const override;
    void on_resized() override;

private:
    std::vector<std::string> lines_for(double width) const;

    std::string _text;
    HAlign _h_align = HAlign::Left;
    VAlign _v_align = VAlign::Top;
    bool _wrap = false;
    // The last wrapping, kept because layout asks for it several times per pass.
    mutable std::string _cache_key;
    mutable std::vector<std::string> _cache_lines;
};

}  // namespace velmora::engine
