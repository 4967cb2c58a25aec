#pragma once
// A window onto a child larger than itself: the child keeps its minimum size along the
// scrolling axes (and fills the view across them), is moved by the scroll offset and
// clipped to the box. The wheel scrolls it (SCROLL_STEP pixels a step), a finger dragged
// over it pans it, thin bars show where the view is. With `follow_end` on it stays at the
// bottom as the content grows while it was there (chat, combat log). Lists of the
// service windows, the chat. Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiScrollBox : public UiContainer {
public:
    static constexpr double SCROLL_STEP = 40;

    explicit UiScrollBox(std::string name = "UiScrollBox");
    std::string_view theme_type() const override { return "UiScrollBox"; }

    void set_scroll_enabled(bool horizontal, bool vertical);
    bool h_scroll_enabled() const { return _h_enabled; }
    bool v_scroll_enabled() const { return _v_enabled; }
    // Clamped to what the content allows.
    void set_scroll(Vec2 offset);
    Vec2 scroll() const;
    Vec2 max_scroll() const;
    void scroll_to_end();
    // Scrolls the least needed to show `control` (a descendant) whole, if it can.
    void ensure_visible(const UiControl* control);
    void set_follow_end(bool on) { _follow_end = on; }

    Signal<Vec2> scrolled;

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;
    void arrange_children() override;
    bool handle_input(const PlayerInput& event) override;

private:
    Vec2 view_extent() const;
    void clamp_scroll();

    Vec2 _scroll;
    Vec2 _content;
    Vec2 _view;
    bool _h_enabled = false;
    bool _v_enabled = true;
    bool _follow_end = false;
    bool _dragging = false;
};

}  // namespace velmora::engine
