#pragma once
// A control that shows a value between a minimum and a maximum: the base of the progress
// bars (and of any slider the settings need). The value is clamped to the range and
// rounded to the step when one is set; `value_changed` fires on every real change.
// Main thread, clients.
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiValueRange : public UiControl {
public:
    explicit UiValueRange(std::string name = "UiValueRange");

    // A maximum below the minimum is raised to it; non-finite values are refused.
    void set_range(double minimum, double maximum);
    double minimum() const { return _min; }
    double maximum() const { return _max; }
    void set_step(double step);
    double step() const { return _step; }
    void set_value(double value);
    double value() const { return _value; }
    // Where the value sits between minimum (0) and maximum (1); 0 for an empty range.
    double ratio() const;

    Signal<double> value_changed;

private:
    double _min = 0;
    double _max = 100;
    double _step = 0;
    double _value = 0;
};

}  // namespace velmora::engine
