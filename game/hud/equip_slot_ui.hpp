#pragma once
// EquipSlotUI: one equipment slot of the inventory window (the sixteen base slots and the
// four cosmetic ones). It shows what its inventory wears under `slot_id`, read afresh at
// each refresh (nothing held across a change of the inventory), takes a dropped item drag
// when the inventory's own rule lets that item into the slot and asks the inventory to
// equip it by uid (online only a request: the slot changes once the server's answer is in
// the mirror and the window refreshes it), and lets its item be dragged away. A press
// shows its item in the window; a shift-press on a filled slot links it in the chat.
// The inventory is held by reference, checked at each use. On a hero tab the slot shows the
// hero's equipment through the window's HeroEquipProxy instead: a drop asks the hero to
// wear an item of the leader's bag, a double-click asks it to give the item back.
// Client main thread.
#include <memory>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class UiImage;
}

namespace velmora::game {

class HeroEquipProxy;
class ItemData;
class PlayerInventory;

class EquipSlotUI : public engine::UiControl {
public:
    static constexpr double SIZE = 52;

    EquipSlotUI(std::string slot_id = {}, std::string slot_label = {});

    std::string slot_id;
    std::string slot_label;

    void setup(PlayerInventory* inventory);
    // The hero's equipment through the proxy; null goes back to no source.
    void setup_hero(HeroEquipProxy* proxy);
    HeroEquipProxy* hero_proxy() const;
    void refresh();
    PlayerInventory* inventory() const;
    // What the inventory wears in this slot now; null when empty or without inventory.
    const ItemData* current_item() const;

    bool can_drop(const engine::Variant& data) const;
    void drop(const engine::Variant& data);

    engine::UiImage* icon() const { return _icon; }
    engine::UiImage* gem_overlay() const { return _gem; }

    engine::Signal<> pressed;

    void draw_control(engine::Canvas& canvas) override;
    std::unique_ptr<engine::UiControl> make_tooltip(const std::string& text) const override;

protected:
    bool handle_input(const engine::PlayerInput& event) override;

private:
    engine::NodeRef<PlayerInventory> _inventory;
    engine::NodeRef<HeroEquipProxy> _hero;
    engine::UiImage* _icon = nullptr;
    engine::UiImage* _gem = nullptr;
};

}  // namespace velmora::game
