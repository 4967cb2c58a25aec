#pragma once
// A horizontal slider: a track with a round grip that a press on the track moves to the
// pointer and a drag (the press captured wherever the pointer goes) carries along; each
// real change of the value emits `value_changed` (so a setting written at every change
// follows the grip). It never takes the keyboard focus. Main thread, clients.
#include "engine/math/color.hpp"
#include "engine/ui/ui_value_range.hpp"

namespace velmora::engine {

class UiSlider : public UiValueRange {
public:
    static constexpr double GRIP_RADIUS = 9.0;
    static constexpr double TRACK_HEIGHT = 6.0;

    explicit UiSlider(std::string name = "UiSlider");

    Color track_color{0.45, 0.33, 0.16};
    Color filled_color{0.85, 0.6, 0.15};
    Color grip_color{0.96, 0.9, 0.75};

    // The value under a point of the control's own space.
    double value_at(Vec2 local) const;
    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override { return {120, GRIP_RADIUS * 2 + 4}; }
    bool handle_input(const PlayerInput& event) override;

private:
    bool _dragging = false;
};

}  // namespace velmora::engine
