#pragma once
// PlayerInventory: the child "Inventory" of every player avatar and hero. It holds the bag
// (item instances in bag order), the equipped items by slot id and the carried sivres.
// The authority (the server, or the offline game) changes it: ground items and kill
// rewards hand it currency and items, which it refuses when the bag has no room. Every change
// emits `inventory_changed`, on which the owner's private-state push hangs.
//
// A full bag is told to the player at most once per BAG_FULL_WARNING_MSEC: the French line
// goes out through `bag_full_warning`, which the chat connects to the owner's error channel.
// Main thread, authority side.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class PlayerInventory : public engine::Node {
public:
    static constexpr int MAX_BAG_SLOTS = 300;
    static constexpr int64_t BAG_FULL_WARNING_MSEC = 15000;
    static constexpr const char* BAG_FULL_MESSAGE =
        "Tu es trop chargé ! Ton sac est plein (%d objets maximum) : va le vider.";

    PlayerInventory() : engine::Node("Inventory") {}

    // The inventory of an avatar or hero (its child "Inventory"), or null.
    static PlayerInventory* of(const engine::Node* avatar);

    // The carried currency (the record's value replaces this default).
    int64_t sivres = 100;
    // The bag, in bag order.
    std::vector<ItemData> items;
    // Equipment slot id to item.
    std::map<std::string, ItemData> equipped;

    engine::Signal<> inventory_changed;
    // The bag-full line, French with its figure filled in, for the owner's error channel.
    engine::Signal<std::string> bag_full_warning;

    // A stackable item joins the first bag entry it stacks onto; any other item gets a
    // fresh server uid and goes at the end. False, with the bag untouched, when there is
    // no room for it (`can_pick_up`): a caller that took the item from somewhere keeps it.
    bool add_item(ItemData item);
    // Adds `amount` (negative takes), floored at 0; 0 does nothing.
    void add_sivres(int64_t amount);
    // Room for the item: fewer than MAX_BAG_SLOTS entries, or it stacks onto one.
    bool can_pick_up(const ItemData& item) const;
    // Tells the owner the bag is full, unless it was told less than 15 s ago.
    void warn_bag_full();

    // The bag entry `item` would stack onto, or nothing.
    std::optional<size_t> stack_index_for(const ItemData& item) const;

private:
    int64_t now_msec() const;
    int64_t fresh_uid();

    std::optional<int64_t> _last_bag_full_warning;
};

}  // namespace velmora::game
