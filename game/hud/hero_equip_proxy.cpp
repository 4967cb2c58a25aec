/*
 * Keeps a copy of what one hero wears, answers questions about it and forwards changes to the
 * HeroManager. load_mirror rebuilds the whole map, so pointers to its items must not be kept
 * across a load. can_equip judges by that map and the leader's bag, while equip_item and
 * unequip_slot only send requests and leave the map untouched until a later load_mirror.
 */
#include "game/hud/hero_equip_proxy.hpp"

#include <algorithm>

#include "game/data/item_record.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

using engine::Variant;

HeroEquipProxy::HeroEquipProxy() : engine::Node(std::string(NODE_NAME)) {}

void HeroEquipProxy::load_mirror(const Variant& mirror) {
    equipped.clear();
    if (!mirror.is_object()) return;
    // A mirror without a whole-number level keeps the previous one; a level below 1 is raised to
    // 1.
    if (auto it = mirror.find("level"); it != mirror.end() && it->is_number_integer())
        level = std::max<int64_t>(1, it->get<int64_t>());
    auto worn = mirror.find("equipped");
    if (worn == mirror.end() || !worn->is_object()) return;
    for (const auto& [slot_id, record] : worn->items()) {
        if (!ItemData::slot_kind(slot_id) || !record.is_object()) continue;
        // A record whose template this run cannot read stays out of the slots.
        if (auto item = ItemRecord::read(record)) equipped.insert_or_assign(slot_id, std::move(*item));
    }
}

// An item without a template_path is identified by its own resource_path.
std::string HeroEquipProxy::template_key(const ItemData* item) {
    if (!item) return {};
    return item->template_path.empty() ? item->resource_path : item->template_path;
}

bool HeroEquipProxy::can_equip(const std::string& slot_id, const ItemData& item) const {
    if (item.category != ItemData::Category::EQUIPMENT || item.uid <= 0 || item.is_cosmetic) return false;
    const auto kind = ItemData::slot_kind(slot_id);
    if (!kind || *kind != item.equip_slot) return false;
    // A cosmetic slot can share its kind with an ordinary one, so the kind test above is not
    // enough to refuse it.
    for (const ItemData::SlotId& entry : ItemData::SLOT_IDS)
        if (entry.id == slot_id && entry.cosmetic) return false;
    if (level < item.level_required) return false;
    const PlayerInventory* bag = leader_inventory.get();
    const ItemData* held = bag ? bag->find_by_uid(item.uid) : nullptr;
    if (!held) return false;
    const std::string key = template_key(&item);
    // The same template may not sit in two slots of one kind. The target slot is left out of the
    // test, so an item can be replaced by another of its own template.
    for (const auto& [worn_slot, worn] : equipped)
        if (worn_slot != slot_id && ItemData::slot_kind(worn_slot) == kind && template_key(&worn) == key) return false;
    return true;
}

// True means the request was sent, not that the item is worn. The rules of can_equip are not
// tested here, so call it first, as the slot's drop does.
bool HeroEquipProxy::equip_item(const std::string& slot_id, const ItemData& item) {
    HeroManager* heroes = HeroManager::of(this);
    if (!heroes) return false;
    heroes->request_equip(slot, item.uid, slot_id);
    return true;
}

void HeroEquipProxy::unequip_slot(const std::string& slot_id) {
    HeroManager* heroes = HeroManager::of(this);
    if (heroes && equipped.count(slot_id)) heroes->request_unequip(slot, slot_id);
}

int64_t HeroEquipProxy::get_equipped_set_count(const ItemSet* set) const {
    if (!set) return 0;
    std::vector<std::string> keys;
    // Pieces count once per template: two copies of one item and one other piece of the set give
    // 2.
    for (const auto& [worn_slot, item] : equipped)
        if (item.item_set.get() == set && std::find(keys.begin(), keys.end(), template_key(&item)) == keys.end())
            keys.push_back(template_key(&item));
    return static_cast<int64_t>(keys.size());
}

bool HeroEquipProxy::has_equipped_from_template(std::string_view template_path) const {
    return std::any_of(equipped.begin(), equipped.end(),
                       [&](const auto& entry) { return template_key(&entry.second) == template_path; });
}

std::string HeroEquipProxy::slot_of_uid(int64_t uid) const {
    for (const auto& [worn_slot, item] : equipped)
        if (uid > 0 && item.uid == uid) return worn_slot;
    return {};
}

}  // namespace velmora::game
