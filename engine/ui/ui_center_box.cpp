/*
 * Centres each child on its own, so several overlap; (101 - 50) / 2 is floored to 25, and
 * oversized children spill over both sides.
 */
#include "engine/ui/ui_center_box.hpp"

#include <cmath>

namespace velmora::engine {

UiCenterBox::UiCenterBox(std::string name) : UiContainer(std::move(name)) {}

void UiCenterBox::arrange_children() {
    Vec2 own = rect().size;
    for (UiControl* c : child_controls()) {
        Vec2 m = c->minimum_size();
        place_child(c, Rect(std::floor((own.x - m.x) / 2), std::floor((own.y - m.y) / 2), m.x, m.y));
    }
}

}  // namespace velmora::engine
