/*
 * Draws one equipment slot and turns its clicks and drags into requests to the source it is bound
 * to. That source is either a PlayerInventory or a HeroEquipProxy: setup and setup_hero each clear
 * the other reference, and with neither set the slot is empty. Icon, frame, tooltip, drag source
 * and clicks share the lookup in current_item, while can_drop and drop find the item in a bag by
 * the uid the drag carries. Dropping and double-clicking do not repaint the icon, so refresh has
 * to follow a change of equipment.
 */
#include "game/hud/equip_slot_ui.hpp"

#include "engine/render/canvas.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/hud/hero_equip_proxy.hpp"
#include "game/hud/inventory_item_entry.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiControl;

// The base is initialised before the members, so the node name is built from id before the move
// into slot_id empties it.
EquipSlotUI::EquipSlotUI(std::string id, std::string label)
    : UiControl("EquipSlot_" + id), slot_id(std::move(id)), slot_label(std::move(label)) {
    set_requested_minimum(engine::Vec2(SIZE, SIZE));
    set_pointer_mode(PointerMode::Consume);
    set_tooltip(slot_label);
    auto* icon = add_child(std::make_unique<engine::UiImage>(nullptr, "Icon"));
    icon->set_ignore_picture_size(true);
    icon->set_stretch(engine::UiImage::Stretch::FitCentered);
    // The picture covers most of the slot; ignoring the pointer leaves presses and drags to the
    // slot itself.
    icon->set_pointer_mode(PointerMode::Ignore);
    icon->set_anchors(0, 0, 1, 1);
    icon->set_offsets(5, 5, -5, -5);
    icon->hide();
    _icon = icon;
    auto* gem = add_child(std::make_unique<engine::UiImage>(nullptr, "Gem"));
    gem->set_ignore_picture_size(true);
    gem->set_stretch(engine::UiImage::Stretch::FitCentered);
    gem->set_pointer_mode(PointerMode::Ignore);
    gem->set_anchors(0, 1, 0, 1);
    // Anchored to the bottom-left corner, these offsets give a square of GEM_SIZE one unit in from
    // the left and bottom edges.
    gem->set_offsets(1, -InventoryItemEntry::GEM_SIZE - 1, InventoryItemEntry::GEM_SIZE + 1, -1);
    gem->hide();
    _gem = gem;
    set_drag_source([this](engine::Vec2) -> std::optional<DragStart> {
        const ItemData* item = current_item();
        // A drop finds its item by uid, so an item without a positive one cannot start a drag.
        if (!item || item->uid <= 0) return std::nullopt;
        return DragStart{InventoryItemEntry::drag_data(*item), InventoryItemEntry::drag_preview(*item)};
    });
    set_drop_target([this](engine::Vec2, const engine::Variant& data) { return can_drop(data); },
                    [this](engine::Vec2, const engine::Variant& data) { drop(data); });
}

PlayerInventory* EquipSlotUI::inventory() const { return _inventory.get(); }

void EquipSlotUI::setup(PlayerInventory* inventory) {
    _inventory = inventory;
    _hero = nullptr;
    refresh();
}

void EquipSlotUI::setup_hero(HeroEquipProxy* proxy) {
    _inventory = nullptr;
    _hero = proxy;
    refresh();
}

HeroEquipProxy* EquipSlotUI::hero_proxy() const { return _hero.get(); }

// The pointer leads into the source's own map, so use it at once and do not keep it across a
// change of the equipment.
const ItemData* EquipSlotUI::current_item() const {
    if (const HeroEquipProxy* hero = _hero.get()) {
        auto it = hero->equipped.find(slot_id);
        return it == hero->equipped.end() ? nullptr : &it->second;
    }
    const PlayerInventory* inv = _inventory.get();
    if (!inv) return nullptr;
    auto it = inv->equipped.find(slot_id);
    return it == inv->equipped.end() ? nullptr : &it->second;
}

void EquipSlotUI::refresh() {
    const ItemData* item = current_item();
    auto texture = item ? InventoryItemEntry::icon_of(*item) : nullptr;
    _icon->set_texture(texture);
    _icon->set_visible(texture != nullptr);
    // An item whose icon did not load shows the slot's label, like an empty slot; make_tooltip
    // tests the icon's visibility to the same effect.
    set_tooltip(item && texture ? Loc::t(item->item_name) : slot_label);
    auto gem = item ? InventoryItemEntry::gem_icon_of(*item) : nullptr;
    _gem->set_texture(gem);
    _gem->set_visible(gem != nullptr);
    StatIcons::refresh_mystic_badge(*this, item);
    queue_redraw();
}

bool EquipSlotUI::can_drop(const engine::Variant& data) const {
    const auto uid = InventoryItemEntry::dragged_uid(data);
    if (const HeroEquipProxy* hero = _hero.get()) {
        // Only an entry of the leader's bag: an item the hero already wears is not there.
        const PlayerInventory* bag = hero->leader_inventory.get();
        const ItemData* item = bag && uid ? bag->find_by_uid(*uid) : nullptr;
        return item && hero->can_equip(slot_id, *item);
    }
    const PlayerInventory* inv = _inventory.get();
    if (!inv || !uid) return false;
    const ItemData* item = inv->find_by_uid(*uid, true);
    return item && inv->can_equip(slot_id, *item);
}

void EquipSlotUI::drop(const engine::Variant& data) {
    const auto uid = InventoryItemEntry::dragged_uid(data);
    if (!uid || !can_drop(data)) return;
    if (HeroEquipProxy* hero = _hero.get()) {
        if (const PlayerInventory* bag = hero->leader_inventory.get())
            if (const ItemData* item = bag->find_by_uid(*uid)) hero->equip_item(slot_id, *item);
        // A hero slot ends here even when the bag is gone, so a hero's drop cannot reach the
        // inventory branch.
        return;
    }
    PlayerInventory* inv = _inventory.get();
    if (!inv) return;
    inv->equip_item(slot_id, *uid);
}

void EquipSlotUI::draw_control(engine::Canvas& canvas) {
    InventoryItemEntry::draw_frame(canvas, size(), current_item());
}

std::unique_ptr<UiControl> EquipSlotUI::make_tooltip(const std::string& text) const {
    const ItemData* item = current_item();
    if (!item || !_icon->is_visible()) return UiControl::make_tooltip(text);
    return InventoryItemEntry::item_tooltip(*item);
}

bool EquipSlotUI::handle_input(const engine::PlayerInput& e) {
    if (!e.is_mouse_press(engine::MouseButton::Left)) return false;
    // Shift is tested before the double-click, so a shifted double-click on a hero's item links it
    // and does not take it off.
    if (const ItemData* item = current_item(); e.modifiers.shift && item) {
        // A copy: the link outlives this frame's inventory.
        const ItemData linked = *item;
        InventoryItemEntry::link_in_chat(*this, linked);
        return true;
    }
    if (HeroEquipProxy* hero = _hero.get(); hero && e.double_click && current_item()) {
        hero->unequip_slot(slot_id);
        return true;
    }
    pressed.emit();
    return true;
}

}  // namespace velmora::game
