#pragma once
// A colour chooser: a square of saturation (left to right) and brightness (top to bottom)
// for the current hue, and a hue strip on its right. Pressing or dragging in either part
// moves the choice and emits `color_changed` with the new colour (opaque). Windows that
// recolour things (the colorist) hold one. Main thread, clients.
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiColorPicker : public UiControl {
public:
    static constexpr double STRIP_WIDTH = 16;
    static constexpr double GAP = 6;
    // Cells per side of the drawn square: enough for the eye, cheap for the software renderer.
    static constexpr int CELLS = 24;

    explicit UiColorPicker(std::string name = "UiColorPicker");
    std::string_view theme_type() const override { return "UiColorPicker"; }

    Color color() const;
    // Sets the choice without emitting.
    void set_color(const Color& c);
    double hue() const { return _hue; }
    double saturation() const { return _saturation; }
    double value() const { return _value; }

    static Color from_hsv(double hue, double saturation, double value);

    // The two parts, in the control's own space.
    Rect square_rect() const;
    Rect strip_rect() const;

    Signal<Color> color_changed;

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override { return {160, 128}; }
    bool handle_input(const PlayerInput& event) override;

private:
    enum class Part { None, Square, Strip };
    void pick(Vec2 local);

    double _hue = 0;  // 0..1
    double _saturation = 0;
    double _value = 1;
    Part _dragging = Part::None;
};

}  // namespace velmora::engine
