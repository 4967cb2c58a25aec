#pragma once
// ResourceOrb: the vitality or mana gauge of the action bar: a heart or a circle filled from
// the bottom in proportion to the current value, the liquid level flat and following the
// shape's own outline, with "current / max" written across it. It only draws what it is
// given: the HUD calls `set_value` on every vitality or mana change of its avatar. Its
// shape and colours are the HUD layout's. Main thread, clients and offline.
#include <optional>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class ResourceOrb : public engine::UiControl {
public:
    enum class Shape { HEART, CIRCLE };
    static constexpr int FONT_SIZE = 14;

    explicit ResourceOrb(std::string name = "ResourceOrb");

    Shape shape = Shape::HEART;
    engine::Color empty_color{0.25, 0.05, 0.05, 1};
    engine::Color fill_color{0.85, 0.1, 0.1, 1};
    engine::Color border_color{0.45, 0.33, 0.16, 1};
    engine::Color text_color{1, 1, 1, 1};
    double current_value = 1.0;
    double max_value = 1.0;

    void set_value(double current, double max);
    // "%d / %d", each value rounded to the nearest whole number.
    std::string value_text() const;
    // current / max within 0..1; 0 when the maximum is 0 or less (or a value is not finite).
    double fill_ratio() const;

    // The outline of the shape in a control of that size (48 points for a circle, 49 for a
    // heart, whose last repeats the first).
    static std::vector<engine::Vec2> outline(Shape shape, engine::Vec2 size);
    // The y of the liquid's level for the outline, or nothing when the fill would be less
    // than a pixel tall (or the ratio is 0).
    static std::optional<double> fill_level(const std::vector<engine::Vec2>& points, double ratio);
    // The spans [x0, x1] where the horizontal line at y crosses the inside of the outline.
    static std::vector<std::pair<double, double>> spans_at(const std::vector<engine::Vec2>& points, double y);

    void draw_control(engine::Canvas& canvas) override;

private:
    void fill_rows(engine::Canvas& canvas, const std::vector<engine::Vec2>& points, double from_y, double to_y,
                   const engine::Color& color) const;
};

}  // namespace velmora::game
