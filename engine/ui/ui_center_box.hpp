#pragma once
// Shows each child at its minimum size in its middle: the window panels on screen, the
// empty-state texts. Main thread, clients.
#include "engine/ui/ui_container.hpp"

namespace velmora::engine {

class UiCenterBox : public UiContainer {
public:
    explicit UiCenterBox(std::string name = "UiCenterBox");
    std::string_view theme_type() const override { return "UiCenterBox"; }

protected:
    Vec2 content_minimum_size() const override { return largest_child_minimum(); }
    void arrange_children() override;
};

}  // namespace velmora::engine
