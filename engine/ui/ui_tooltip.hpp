#pragma once
// The standard tooltip: a small panel holding the (already translated) text, wrapped when
// it is wider than a set width. The event router shows one near the pointer unless the
// control makes its own. Main thread, clients.
#include <string>

#include "engine/ui/ui_panel.hpp"

namespace velmora::engine {

class UiLabel;

class UiTooltip : public UiPanel {
public:
    UiTooltip(const std::string& text, double max_width, std::string name = "UiTooltip");
    std::string_view theme_type() const override { return "UiTooltip"; }
    UiLabel* label() const { return _label; }

private:
    UiLabel* _label;
};

}  // namespace velmora::engine
