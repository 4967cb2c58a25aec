#pragma once
// A bar filled in proportion to its value, drawn with the theme's "track" and "filled"
// styles, optionally with the percentage written over it: the experience bar, loading
// bars, cast bars. Fills from any side. Main thread, clients.
#include "engine/ui/ui_value_range.hpp"

namespace velmora::engine {

enum class FillFrom { Left, Right, Top, Bottom };

class UiProgressBar : public UiValueRange {
public:
    explicit UiProgressBar(std::string name = "UiProgressBar");
    std::string_view theme_type() const override { return "UiProgressBar"; }

    void set_fill_from(FillFrom m);
    FillFrom fill_from() const { return _fill; }
    void set_shows_percent(bool on);
    bool shows_percent() const { return _percent; }

    // The filled part of a rectangle of `size` for ratio `r` (also used by the textured bar).
    static Rect filled_part(Vec2 size, double r, FillFrom mode);

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;

private:
    FillFrom _fill = FillFrom::Left;
    bool _percent = false;
};

}  // namespace velmora::engine
