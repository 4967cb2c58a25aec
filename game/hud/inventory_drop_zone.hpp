#pragma once
// InventoryDropZone: the inventory window's scrolling bag area, which also takes item drags:
// an equipped item dropped there is taken off (the window finds its slot by uid), a bag
// item dropped back changes nothing. Client main thread.
#include <cstdint>
#include <functional>

#include "engine/ui/ui_scroll_box.hpp"

namespace velmora::game {

class InventoryDropZone : public engine::UiScrollBox {
public:
    InventoryDropZone();
    // What the window does with a dropped item's uid.
    std::function<void(int64_t uid)> on_item_dropped;
};

}  // namespace velmora::game
