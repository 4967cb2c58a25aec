#pragma once
// PotionSlot: one of the three potion slots of the action bar: the icon of the potion
// assigned to it with the number carried, the key that drinks it and the slot's cooldown in
// whole seconds; covered while it cools down or while none of its potion is carried. It
// takes a potion item dragged from the inventory (by uid) and assigns it to its slot, and on
// a touch screen a tap drinks one (one finger, one potion, even with the emulated mouse
// press the platform adds). The potion keys drink through the avatar's input. Made by the
// HUD at binding; it reads the inventory every frame and keeps no copy. Main thread,
// clients and offline.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class UiColorBlock;
class UiImage;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class ItemData;
class PlayerInventory;

class PotionSlot : public engine::UiControl {
public:
    static constexpr double SIZE = 46.0;
    // A mouse press the platform made from a touch this soon after a handled touch is the
    // same finger.
    static constexpr int64_t EMULATED_PRESS_MSEC = 300;

    PotionSlot();

    std::string key_label = "5";
    int slot_index = 0;
    // Whether the on-screen touch controls are on (a left click then counts as a tap);
    // empty: the key bindings' choice.
    static std::function<bool()>& touch_controls_enabled();

    void setup(PlayerInventory* inventory, int index, const std::string& key);
    void set_key_text(const std::string& key);
    PlayerInventory* inventory() const;

    // The bag's potion a drag names, or null.
    const ItemData* dragged_potion(const engine::Variant& data) const;
    bool can_drop(const engine::Variant& data) const { return dragged_potion(data) != nullptr; }
    void drop(const engine::Variant& data);
    // The slot's template path ("" when empty or the index is out of range).
    std::string template_path() const;
    void refresh_icon();
    void refresh_cooldown();
    // A tap drinks one potion: a touch press, or a left press while the touch controls are
    // on or made up from a touch (within EMULATED_PRESS_MSEC of a handled touch: the same
    // finger, ignored). True when the event was the slot's.
    bool tap(const engine::PlayerInput& event);
    // The remaining whole seconds, rounded up.
    static std::string cooldown_text(double seconds);

    engine::UiImage& icon() const { return *_icon; }
    engine::UiLabel& quantity_label() const { return *_quantity; }
    engine::UiColorBlock& cooldown_overlay() const { return *_overlay; }
    engine::UiLabel& cooldown_label() const { return *_cooldown; }
    engine::UiLabel& key_text() const { return *_key; }

protected:
    void update(double delta) override;
    bool handle_input(const engine::PlayerInput& event) override;

private:
    bool is_tap(const engine::PlayerInput& event) const;
    int64_t now_msec() const;

    engine::NodeRef<PlayerInventory> _inventory;
    bool _connected = false;
    int64_t _last_touch_msec = -1'000'000;
    engine::UiImage* _icon = nullptr;
    engine::UiLabel* _key = nullptr;
    engine::UiLabel* _quantity = nullptr;
    engine::UiColorBlock* _overlay = nullptr;
    engine::UiLabel* _cooldown = nullptr;
};

}  // namespace velmora::game
