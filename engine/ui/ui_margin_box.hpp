#pragma once
// Keeps its children a set number of pixels off each of its edges; every child fills the
// inner rectangle by its size flags. The window frame's body area. Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiMarginBox : public UiContainer {
public:
    explicit UiMarginBox(std::string name = "UiMarginBox");
    std::string_view theme_type() const override { return "UiMarginBox"; }

    void set_margins(double left, double top, double right, double bottom);
    void set_margin(Side side, double value);
    double margin(Side side) const { return _margins[static_cast<int>(side)]; }

protected:
    Vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    double _margins[4] = {0, 0, 0, 0};
};

}  // namespace velmora::engine
