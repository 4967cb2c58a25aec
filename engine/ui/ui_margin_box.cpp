/*
 * Adds four margins to the largest child's minimum size and takes them off again before fitting
 * each child.
 */
#include "engine/ui/ui_margin_box.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

UiMarginBox::UiMarginBox(std::string name) : UiContainer(std::move(name)) {}

void UiMarginBox::set_margins(double l, double t, double r, double b) {
    set_margin(Side::Left, l);
    set_margin(Side::Top, t);
    set_margin(Side::Right, r);
    set_margin(Side::Bottom, b);
}

void UiMarginBox::set_margin(Side side, double value) {
    // An infinite or NaN margin is ignored and the old one stays, since it would spoil each size
    // computed from it.
    if (!std::isfinite(value)) return;
    _margins[static_cast<int>(side)] = value;
    queue_layout();
}

Vec2 UiMarginBox::content_minimum_size() const {
    Vec2 m = largest_child_minimum();
    // Relies on Side counting Left, Top, Right, Bottom from 0.
    return {m.x + _margins[0] + _margins[2], m.y + _margins[1] + _margins[3]};
}

void UiMarginBox::arrange_children() {
    Vec2 own = rect().size;
    Rect inner(_margins[0], _margins[1], std::max(0.0, own.x - _margins[0] - _margins[2]),
               std::max(0.0, own.y - _margins[1] - _margins[3]));
    for (UiControl* c : child_controls()) fit_child(c, inner);
}

}  // namespace velmora::engine
