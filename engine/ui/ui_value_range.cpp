/*
 * Keeps a finite value inside its range, with set_range() and set_step() passing the current value
 * through set_value() again, so either may emit value_changed.
 */
#include "engine/ui/ui_value_range.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

UiValueRange::UiValueRange(std::string name) : UiControl(std::move(name)) { set_pointer_mode(PointerMode::PassUp); }

void UiValueRange::set_range(double minimum, double maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
    _min = minimum;
    _max = std::max(minimum, maximum);
    set_value(_value);
    queue_redraw();
}

void UiValueRange::set_step(double step) {
    if (!std::isfinite(step) || step < 0) return;
    _step = step;
    set_value(_value);
}

void UiValueRange::set_value(double v) {
    if (!std::isfinite(v)) return;
    // Steps count from the minimum: with minimum 1 and step 5, 12 becomes 11. Clamping comes
    // after, so rounding cannot leave the range.
    if (_step > 0) v = _min + std::round((v - _min) / _step) * _step;
    v = std::clamp(v, _min, _max);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    value_changed.emit(v);
}

double UiValueRange::ratio() const {
    if (_max <= _min) return 0;
    return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

}  // namespace velmora::engine
