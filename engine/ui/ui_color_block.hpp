#pragma once
// A plain filled rectangle: backdrops behind windows, separators, colour swatches. Stops
// the mouse by default (a backdrop keeps clicks off the world). Main thread, clients.
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiColorBlock : public UiControl {
public:
    explicit UiColorBlock(Color color = Color(1, 1, 1, 1), std::string name = "UiColorBlock");
    std::string_view theme_type() const override { return "UiColorBlock"; }

    void set_color(const Color& c);
    const Color& color() const { return _color; }
    void draw_control(Canvas& canvas) override;

private:
    Color _color;
};

}  // namespace velmora::engine
