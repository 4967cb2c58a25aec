/*
 * Draws one potion slot and turns drops and taps into calls on the inventory. setup binds the slot
 * to an inventory and an index; after that the icon and count follow the inventory_changed signal,
 * while the cooldown and cover are polled in update, since time passes without a signal. The
 * assigned potion is not stored here: template_path reads it from the inventory at each use.
 */
#include "game/hud/potion_slot.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/node_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/item_data.hpp"
#include "game/hud/hud_style.hpp"
#include "game/hud/spell_slot.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/keybind_manager.hpp"

namespace velmora::game {

PotionSlot::PotionSlot() : engine::UiControl("PotionSlot") {
    set_requested_minimum({SIZE, SIZE});
    set_h_flags(CELL_CENTER);
    set_v_flags(CELL_CENTER);
    HudStyle::slot_background(*this);
    auto icon = HudStyle::slot_icon(5);
    icon->set_visible(false);
    // The slot owns its children through add_child; the raw pointers kept here serve only to
    // update them later.
    _icon = add_child(std::move(icon));
    _key = add_child(HudStyle::key_label());
    auto quantity = std::make_unique<engine::UiLabel>("", "QuantityLabel");
    quantity->set_anchors(0, 0, 1, 1);
    quantity->set_offsets(2, 0, -4, -1);
    quantity->set_h_align(engine::UiLabel::HAlign::Right);
    quantity->set_v_align(engine::UiLabel::VAlign::Bottom);
    quantity->override_text_size("text_size", 12);
    quantity->set_outline(3, engine::Color(0, 0, 0, 1));
    quantity->set_auto_translate(AutoTranslate::Off);
    quantity->set_pointer_mode(PointerMode::Ignore);
    _quantity = add_child(std::move(quantity));
    _overlay = add_child(HudStyle::cooldown_cover());
    _cooldown = add_child(HudStyle::cooldown_label());
    // Both callbacks rest on dragged_potion, so a drop takes exactly what the hover test accepted.
    // The position within the slot plays no part.
    set_drop_target([this](engine::Vec2, const engine::Variant& data) { return can_drop(data); },
                    [this](engine::Vec2, const engine::Variant& data) { drop(data); });
}

// Returns a reference so that callers can assign the hook. One hook serves all slots, and it is
// created at the first call.
std::function<bool()>& PotionSlot::touch_controls_enabled() {
    static std::function<bool()> hook;
    return hook;
}

PlayerInventory* PotionSlot::inventory() const { return _inventory.get(); }

void PotionSlot::setup(PlayerInventory* inventory, int index, const std::string& key) {
    _inventory = inventory;
    slot_index = index;
    set_key_text(key);
    // Connects once however often setup runs; a second connection would refresh the icon twice for
    // each change.
    if (inventory && !_connected) {
        _connected = true;
        inventory->inventory_changed.connect(this, [this] { refresh_icon(); });
    }
    refresh_icon();
    set_update_enabled(inventory != nullptr);
}

void PotionSlot::set_key_text(const std::string& key) {
    key_label = key;
    _key->set_text(key);
}

std::string PotionSlot::template_path() const {
    const PlayerInventory* bag = _inventory.get();
    // The index is checked here because the array access below does not check it. Callers read the
    // empty string as a slot with nothing assigned.
    if (!bag || slot_index < 0 || slot_index >= PlayerInventory::POTION_SLOT_COUNT) return {};
    return bag->potion_slots[static_cast<size_t>(slot_index)];
}

// Finds the item by uid in this slot's own bag, so a drag that names an item the bag does not hold
// gives null. The result points at the bag's item and must be copied before a call that changes
// the bag.
const ItemData* PotionSlot::dragged_potion(const engine::Variant& data) const {
    const PlayerInventory* bag = _inventory.get();
    if (!bag || !data.is_object() || engine::variant_string(data, "kind") != "item") return nullptr;
    const auto uid = data.find("uid");
    // Uids are positive whole numbers; anything else names no item.
    if (uid == data.end() || !uid->is_number_integer() || uid->get<int64_t>() <= 0) return nullptr;
    const ItemData* item = bag->find_by_uid(uid->get<int64_t>());
    return item && item->category == ItemData::Category::POTION ? item : nullptr;
}

void PotionSlot::drop(const engine::Variant& data) {
    PlayerInventory* bag = _inventory.get();
    const ItemData* potion = dragged_potion(data);
    if (!bag || !potion) return;
    // A copy: the assignment may change the bag the item lives in.
    const ItemData chosen = *potion;
    bag->equip_potion(slot_index, chosen);
    refresh_icon();
}

void PotionSlot::refresh_icon() {
    const std::string path = template_path();
    auto potion = path.empty() ? nullptr : ItemData::load_template(path);
    // A path whose template fails to load looks the same as an unassigned slot.
    if (!potion) {
        _icon->set_visible(false);
        _quantity->set_text("");
        return;
    }
    auto picture = potion->icon.empty() ? nullptr : engine::Texture::try_load(potion->icon);
    // A potion without a picture still reads as an assigned slot.
    if (!picture) picture = SpellSlot::plain_disc();
    _icon->set_texture(picture);
    _icon->set_visible(true);
    const PlayerInventory* bag = _inventory.get();
    // An assigned potion that has run out shows 0 and keeps its icon, so the slot still tells what
    // it is set to.
    _quantity->set_text(std::to_string(bag ? bag->count_of(path) : 0));
    set_tooltip(potion->item_name);
}

std::string PotionSlot::cooldown_text(double seconds) {
    // Rounding up keeps "0" from showing while time remains: 2.1 gives "3" and 0.2 gives "1". The
    // cap at 1e9 keeps the conversion to an integer in range.
    if (!std::isfinite(seconds) || seconds <= 0.0) return "0";
    return std::to_string(static_cast<long long>(std::ceil(std::min(seconds, 1e9))));
}

void PotionSlot::refresh_cooldown() {
    const PlayerInventory* bag = _inventory.get();
    if (!bag) return;
    const auto cooldowns = bag->get_potion_cooldowns();
    const auto found = cooldowns.find(slot_index);
    const double left = found != cooldowns.end() ? found->second : 0.0;
    // A running cooldown settles both the cover and the number, so the carried count is looked at
    // only once it is over. A slot missing from the map counts as ready.
    if (left > 0.0) {
        _overlay->set_visible(true);
        _cooldown->set_visible(true);
        _cooldown->set_text(cooldown_text(left));
        return;
    }
    _cooldown->set_visible(false);
    const std::string path = template_path();
    // With no cooldown the cover stays only for an assigned potion of which none is carried; an
    // unassigned slot is left uncovered.
    _overlay->set_visible(!path.empty() && bag->count_of(path) < 1);
}

void PotionSlot::update(double) { refresh_cooldown(); }

int64_t PotionSlot::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

bool PotionSlot::is_tap(const engine::PlayerInput& event) const {
    if (event.kind == engine::InputKind::Touch) return event.pressed;
    if (!event.is_mouse_press(engine::MouseButton::Left)) return false;
    // Tested before the touch control setting, so that a press made from a touch reaches the
    // duplicate check in tap even when the controls are off.
    if (event.from_touch) return true;
    // An assigned hook takes precedence over the key bindings.
    if (const auto& hook = touch_controls_enabled()) return hook();
    const KeybindManager* keys = KeybindManager::current();
    return keys && keys->virtual_joysticks_enabled();
}

bool PotionSlot::handle_input(const engine::PlayerInput& event) { return tap(event); }

bool PotionSlot::tap(const engine::PlayerInput& event) {
    if (!is_tap(event)) return false;
    PlayerInventory* bag = _inventory.get();
    if (!bag) return false;
    const int64_t now = now_msec();
    // After a touch at 10000, an emulated press at 10120 is swallowed, and one at 10300 counts as
    // a new tap. It returns true so that the event is still reported as the slot's. Only real
    // touches set the time, and the field starts far below zero so that an early press is not
    // mistaken for a duplicate.
    if (event.kind == engine::InputKind::MouseButton && event.from_touch &&
        now - _last_touch_msec < EMULATED_PRESS_MSEC)
        return true;
    if (event.kind == engine::InputKind::Touch) _last_touch_msec = now;
    // Neither the count nor the cooldown is checked here, and the tap counts as handled whatever
    // the inventory does with it.
    bag->use_potion(slot_index);
    // The press: a quick dip of the slot's brightness and back (the tween dies with the slot).
    if (tree()) {
        auto tween = tree()->create_tween(this);
        auto set = [this](engine::Color c) { set_modulate(c); };
        tween->animate_color(set, engine::Color(1, 1, 1, 1), engine::Color(0.88, 0.88, 0.88, 1), 0.06)
            .animate_color(set, engine::Color(0.88, 0.88, 0.88, 1), engine::Color(1, 1, 1, 1), 0.1);
    }
    return true;
}

}  // namespace velmora::game
