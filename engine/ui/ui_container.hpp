#pragma once
// The base of controls that place their children themselves (boxes, grids, margins,
// centring, panels, scrolling): anchors and offsets of the children are ignored, their
// minimum sizes and size flags decide. Lets the mouse through to its parent by default,
// so a row of buttons does not eat clicks between them. Main thread, clients.
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiContainer : public UiControl {
public:
    explicit UiContainer(std::string name = "UiContainer");
    std::string_view theme_type() const override { return "UiContainer"; }

protected:
    // Places `child` in `cell` (this control's space) following the child's size flags.
    void fit_child(UiControl* child, const Rect& cell);
    // The largest minimum size among the visible children.
    Vec2 largest_child_minimum() const;
};

}  // namespace velmora::engine
