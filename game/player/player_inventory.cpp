#include "game/player/player_inventory.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/currency.hpp"
#include "game/data/item_record.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

// Two items stack when their records differ in nothing but the count and the uid: equal
// items write equal records, so this is the one notion of "the same item" the bag needs.
engine::Variant stack_key(const ItemData& item) {
    engine::Variant record = ItemRecord::write(item);
    record.erase("quantity");
    record.erase("uid");
    return record;
}

}  // namespace

PlayerInventory* PlayerInventory::of(const engine::Node* avatar) {
    return avatar ? dynamic_cast<PlayerInventory*>(avatar->find_child("Inventory")) : nullptr;
}

std::optional<size_t> PlayerInventory::stack_index_for(const ItemData& item) const {
    if (!item.stackable) return std::nullopt;
    const engine::Variant key = stack_key(item);
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemData& entry = items[i];
        if (!entry.stackable || entry.record_path() != item.record_path()) continue;
        // A stack never grows past the largest count a record may carry.
        if (entry.quantity > ItemData::MAX_QUANTITY - item.quantity) continue;
        if (stack_key(entry) == key) return i;
    }
    return std::nullopt;
}

bool PlayerInventory::add_item(ItemData item) {
    if (!can_pick_up(item)) return false;
    if (auto at = stack_index_for(item)) {
        items[*at].quantity += item.quantity;
    } else {
        item.uid = fresh_uid();
        items.push_back(std::move(item));
    }
    inventory_changed.emit();
    return true;
}

void PlayerInventory::add_sivres(int64_t amount) {
    if (amount == 0) return;
    sivres = Currency::add(sivres, amount);
    inventory_changed.emit();
}

bool PlayerInventory::can_pick_up(const ItemData& item) const {
    const size_t used = items.size();
    if (used < static_cast<size_t>(MAX_BAG_SLOTS)) return true;
    if (used == static_cast<size_t>(MAX_BAG_SLOTS)) return stack_index_for(item).has_value();
    return false;
}

void PlayerInventory::warn_bag_full() {
    const int64_t now = now_msec();
    if (_last_bag_full_warning && now - *_last_bag_full_warning < BAG_FULL_WARNING_MSEC) return;
    _last_bag_full_warning = now;
    bag_full_warning.emit(engine::format_text(BAG_FULL_MESSAGE, MAX_BAG_SLOTS));
}

int64_t PlayerInventory::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

int64_t PlayerInventory::fresh_uid() {
    // Uids are the server's (the offline game's manager counts for itself).
    NetworkManager* manager = NetworkManager::of(this);
    return manager ? manager->next_item_uid() : 0;
}

}  // namespace velmora::game
