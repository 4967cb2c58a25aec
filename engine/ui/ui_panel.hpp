#pragma once
// A box drawn with the theme's "box" style (or an override) whose children fill the
// style's content area: the window panels, columns and cards. It stops the mouse, so a
// click on a window never reaches the world behind it. Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiPanel : public UiContainer {
public:
    explicit UiPanel(std::string name = "UiPanel");
    std::string_view theme_type() const override { return "UiPanel"; }
    void draw_control(Canvas& canvas) override;

    // A style of its own (the same as override_style("box", ...)).
    void set_style(std::shared_ptr<const BoxStyle> style) { override_style("box", std::move(style)); }
    std::shared_ptr<const BoxStyle> style() const { return theme_style("box"); }

protected:
    Vec2 content_minimum_size() const override;
    void arrange_children() override;
};

}  // namespace velmora::engine
