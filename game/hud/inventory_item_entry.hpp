#pragma once
// InventoryItemEntry: one cell of the inventory window's bag grid. It holds a copy of the
// bag entry it shows (never a reference into the bag, which stores values and changes under
// it) and names the item by its uid in everything it hands on: a press shows the item in the
// window, a drag carries {"kind": "item", "uid"} to any target that takes items (equipment
// slots, the bag area, the action bar's potion slots), and a shift-press writes the item's
// link into the chat input. An unavailable cell (equipment above the player's level) is
// greyed and cannot be dragged. Its tooltip is built when the pointer rests on it.
// The frame drawing and the drag payload are shared with the equipment slots.
// Client main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/data/item_data.hpp"

namespace velmora::engine {
class Canvas;
class UiImage;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class InventoryItemEntry : public engine::UiControl {
public:
    static constexpr double SIZE = 48;
    static constexpr double DRAG_PREVIEW_SIZE = 40;
    static constexpr double GEM_SIZE = 18;
    static constexpr engine::Color FRAME_FILL{0.55, 0.48, 0.36};
    static constexpr engine::Color FRAME_BORDER{0.3, 0.24, 0.15};
    static constexpr engine::Color UNAVAILABLE_TINT{0.5, 0.5, 0.5};
    static constexpr std::string_view DRAG_KIND = "item";

    InventoryItemEntry();

    void setup(const ItemData& item, bool available = true);
    const std::optional<ItemData>& item() const { return _item; }
    int64_t uid() const { return _item ? _item->uid : 0; }
    bool available() const { return _available; }

    engine::Signal<> pressed;
    // A left double-click (the hero tab's equip gesture).
    engine::Signal<> double_clicked;

    // --- shared with EquipSlotUI -------------------------------------------------------
    // The cell frame: fill, 2 px border, and the item's frame colour inset by 1 px.
    static void draw_frame(engine::Canvas& canvas, engine::Vec2 size, const ItemData* item);
    static engine::Variant drag_data(const ItemData& item);
    // The uid a drag names: a positive whole number under "uid" of an item drag.
    static std::optional<int64_t> dragged_uid(const engine::Variant& data);
    static std::unique_ptr<engine::UiControl> drag_preview(const ItemData& item);
    // The item's tooltip, coloured where it has malus and boost lines.
    static std::unique_ptr<engine::UiControl> item_tooltip(const ItemData& item);
    // Writes the item's link into the chat input of the tree's chat panel.
    static void link_in_chat(engine::Node& from, const ItemData& item);
    // The icon texture of an item, or null.
    static std::shared_ptr<const engine::Texture> icon_of(const ItemData& item);
    static std::shared_ptr<const engine::Texture> gem_icon_of(const ItemData& item);
    // "x%d" above 1, else "".
    static std::string quantity_text(int64_t quantity);

    engine::UiImage* icon() const { return _icon; }
    engine::UiImage* gem_overlay() const { return _gem; }
    engine::UiLabel* quantity_label() const { return _quantity; }

    void draw_control(engine::Canvas& canvas) override;
    std::unique_ptr<engine::UiControl> make_tooltip(const std::string& text) const override;

protected:
    bool handle_input(const engine::PlayerInput& event) override;

private:
    void apply();

    std::optional<ItemData> _item;
    bool _available = true;
    engine::UiImage* _icon = nullptr;
    engine::UiImage* _gem = nullptr;
    engine::UiLabel* _quantity = nullptr;
};

}  // namespace velmora::game
