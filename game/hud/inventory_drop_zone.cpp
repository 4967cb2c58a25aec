/*
 * Lets the bag scroll vertically only and turns item drags into on_item_dropped calls; anything
 * without an item uid is refused.
 */
#include "game/hud/inventory_drop_zone.hpp"

#include "game/hud/inventory_item_entry.hpp"

namespace velmora::game {

InventoryDropZone::InventoryDropZone() : UiScrollBox("ItemScroll") {
    set_scroll_enabled(false, true);
    set_drop_target(
        [](engine::Vec2, const engine::Variant& data) { return InventoryItemEntry::dragged_uid(data).has_value(); },
        [this](engine::Vec2, const engine::Variant& data) {
            // With no handler set, the drop does nothing.
            if (auto uid = InventoryItemEntry::dragged_uid(data); uid && on_item_dropped) on_item_dropped(*uid);
        });
}

}  // namespace velmora::game
