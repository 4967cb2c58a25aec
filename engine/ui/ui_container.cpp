/*
 * Offers the shared placement helpers for containers: one fits a child into a cell, the other
 * finds the size that holds any single child.
 */
#include "engine/ui/ui_container.hpp"

#include <algorithm>

namespace velmora::engine {

UiContainer::UiContainer(std::string name) : UiControl(std::move(name)) { set_pointer_mode(PointerMode::PassUp); }

void UiContainer::fit_child(UiControl* child, const Rect& cell) {
    Vec2 min = child->minimum_size();
    // Runs once per axis. Fill wins over centre and end, and the length never drops below the
    // child's minimum, even if it overflows the cell. Centring 31 in 100 floors 34.5 to an offset
    // of 34.
    auto axis = [](int flags, double start, double extent, double need, double& pos, double& len) {
        if (flags & CELL_FILL) {
            pos = start;
            len = std::max(extent, need);
            return;
        }
        len = need;
        if (flags & CELL_CENTER)
            pos = start + std::floor((extent - need) / 2);
        else if (flags & CELL_END)
            pos = start + extent - need;
        else
            pos = start;
    };
    Rect r;
    axis(child->h_flags(), cell.position.x, cell.size.x, min.x, r.position.x, r.size.x);
    axis(child->v_flags(), cell.position.y, cell.size.y, min.y, r.position.y, r.size.y);
    place_child(child, r);
}

Vec2 UiContainer::largest_child_minimum() const {
    Vec2 m;
    for (UiControl* c : child_controls()) {
        Vec2 cm = c->minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    return m;
}

}  // namespace velmora::engine
