#pragma once
// HeroEquipProxy: one own hero's equipment as the inventory window's equipment slots and
// set panel read it, standing in for the hero's inventory, which this client does not
// hold: what the hero wears and its level come from its owner's mirror of it, the items it
// may take come from the leader's bag, and every change is a request of the hero manager,
// which checks it against the hero's own inventory and answers with a new mirror. Its
// items are rebuilt from the mirror at every load; the window finds a shown one again by
// uid. The window's child "HeroEquipProxy". Client main thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class ItemSet;
class PlayerInventory;

class HeroEquipProxy : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "HeroEquipProxy";

    HeroEquipProxy();

    int slot = 0;
    std::map<std::string, ItemData> equipped;
    // The last level a mirror told; kept by a mirror without one.
    int64_t level = 1;
    engine::NodeRef<PlayerInventory> leader_inventory;

    // Empties `equipped`, then reads every readable item record of the mirror's "equipped".
    void load_mirror(const engine::Variant& mirror);
    // Equipment of the leader's bag (that very entry, by uid) of the slot's kind, no
    // cosmetic item or slot, at the hero's level, and no other slot of the kind wearing
    // the same template.
    bool can_equip(const std::string& slot_id, const ItemData& item) const;
    // Sends the equip request (an empty slot id lets the server choose); true once sent.
    bool equip_item(const std::string& slot_id, const ItemData& item);
    void unequip_slot(const std::string& slot_id);
    int64_t get_equipped_set_count(const ItemSet* set) const;
    bool has_equipped_from_template(std::string_view template_path) const;
    // The slot wearing that uid; empty when none.
    std::string slot_of_uid(int64_t uid) const;
    // The item's template path, else its resource path; empty for none.
    static std::string template_key(const ItemData* item);
};

}  // namespace velmora::game
