/*
 * Shows one item as a cell and turns pointer input on it into signals, drags and chat links. setup
 * stores a copy of the item and apply pushes it into the icon, gem and quantity children; drawing,
 * tooltip and input then read that same copy. Until setup is called the cell draws a bare frame
 * and cannot be dragged. The static helpers need no cell, and dragged_uid reads back what
 * drag_data writes, so the two must agree on the "kind" and "uid" fields.
 */
#include "game/hud/inventory_item_entry.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_tooltip.hpp"
#include "game/community/chat_panel.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::UiControl;

InventoryItemEntry::InventoryItemEntry() : UiControl("InventoryItemEntry") {
    set_requested_minimum(engine::Vec2(SIZE, SIZE));
    set_pointer_mode(PointerMode::Consume);
    auto* icon = add_child(std::make_unique<engine::UiImage>(nullptr, "Icon"));
    icon->set_ignore_picture_size(true);
    icon->set_stretch(engine::UiImage::Stretch::FitCentered);
    // The three children ignore the pointer, so that presses, drags and hovering reach the cell
    // itself.
    icon->set_pointer_mode(PointerMode::Ignore);
    icon->set_anchors(0, 0, 1, 1);
    icon->set_offsets(4, 4, -4, -4);
    _icon = icon;
    auto* gem = add_child(std::make_unique<engine::UiImage>(nullptr, "Gem"));
    gem->set_ignore_picture_size(true);
    gem->set_stretch(engine::UiImage::Stretch::FitCentered);
    gem->set_pointer_mode(PointerMode::Ignore);
    gem->set_anchors(0, 1, 0, 1);
    // Measured from the bottom left corner: with a GEM_SIZE of 18 the offsets 1, -19, 19, -1 make
    // an 18 px square, one pixel away from both edges.
    gem->set_offsets(1, -GEM_SIZE - 1, GEM_SIZE + 1, -1);
    gem->hide();
    _gem = gem;
    auto* quantity = add_child(std::make_unique<engine::UiLabel>("", "Quantity"));
    quantity->set_auto_translate(AutoTranslate::Off);
    quantity->set_font_size(13);
    quantity->set_font_color(Color(1, 1, 1));
    quantity->set_outline(3, Color(0, 0, 0));
    quantity->set_pointer_mode(PointerMode::Ignore);
    // The label starts as a point near the bottom right corner and grows left and up, so a longer
    // count stays inside that corner.
    quantity->set_anchors(1, 1, 1, 1);
    quantity->set_offsets(-2, -1, -2, -1);
    quantity->set_grow_horizontal(Grow::TowardStart);
    quantity->set_grow_vertical(Grow::TowardStart);
    _quantity = quantity;
    set_drag_source([this](engine::Vec2) -> std::optional<DragStart> {
        // An item without a positive uid cannot be dragged, since dragged_uid would refuse it at
        // the target anyway.
        if (!_item || !_available || _item->uid <= 0) return std::nullopt;
        return DragStart{drag_data(*_item), drag_preview(*_item)};
    });
}

void InventoryItemEntry::setup(const ItemData& item, bool available) {
    _item = item;
    _available = available;
    // The tint changes only the look. What blocks the drag is _available, and presses still work
    // on a greyed cell.
    set_modulate(available ? Color(1, 1, 1) : UNAVAILABLE_TINT);
    apply();
}

void InventoryItemEntry::apply() {
    const ItemData* item = _item ? &*_item : nullptr;
    auto texture = item ? icon_of(*item) : nullptr;
    _icon->set_texture(texture);
    _icon->set_visible(texture != nullptr);
    // The name marks the cell as having a tooltip; the whole text is made on hover.
    set_tooltip(item ? Loc::t(item->item_name) : std::string());
    _quantity->set_text(item ? quantity_text(item->quantity) : std::string());
    auto gem = item ? gem_icon_of(*item) : nullptr;
    _gem->set_texture(gem);
    _gem->set_visible(gem != nullptr);
    StatIcons::refresh_mystic_badge(*this, item);
    queue_redraw();
}

std::string InventoryItemEntry::quantity_text(int64_t quantity) {
    return quantity > 1 ? "x" + std::to_string(quantity) : std::string();
}

std::shared_ptr<const engine::Texture> InventoryItemEntry::icon_of(const ItemData& item) {
    // An item without an icon path, or with a path that does not exist, gives null, and apply then
    // hides the image.
    if (item.icon.empty() || !engine::Texture::exists(item.icon)) return nullptr;
    return engine::Texture::try_load(item.icon);
}

std::shared_ptr<const engine::Texture> InventoryItemEntry::gem_icon_of(const ItemData& item) {
    const std::string path = item.socketed_gem_icon();
    if (path.empty() || !engine::Texture::exists(path)) return nullptr;
    return engine::Texture::try_load(path);
}

void InventoryItemEntry::draw_frame(engine::Canvas& canvas, engine::Vec2 size, const ItemData* item) {
    const engine::Rect r(engine::Vec2(), size);
    canvas.fill_rect(r, FRAME_FILL);
    canvas.draw_rect_outline(r, FRAME_BORDER, 2);
    const Color frame = StatIcons::item_frame_color(item);
    // A frame colour with zero alpha means no item frame. Otherwise a 48 px cell gets a 46 px
    // outline starting at (1, 1).
    if (frame.a > 0) canvas.draw_rect_outline(engine::Rect(engine::Vec2(1, 1), size - engine::Vec2(2, 2)), frame, 3);
}

void InventoryItemEntry::draw_control(engine::Canvas& canvas) { draw_frame(canvas, size(), _item ? &*_item : nullptr); }

engine::Variant InventoryItemEntry::drag_data(const ItemData& item) {
    return engine::Variant{{"kind", DRAG_KIND}, {"uid", item.uid}, {"template", item.record_path()}};
}

std::optional<int64_t> InventoryItemEntry::dragged_uid(const engine::Variant& data) {
    if (!data.is_object() || engine::variant_string(data, "kind") != DRAG_KIND) return std::nullopt;
    const auto uid = data.find("uid");
    // The type is tested before the value is read: the text "12", the fraction 12.5 and the number
    // 0 all give no uid.
    if (uid == data.end() || !uid->is_number_integer() || uid->get<int64_t>() <= 0) return std::nullopt;
    return uid->get<int64_t>();
}

std::unique_ptr<UiControl> InventoryItemEntry::drag_preview(const ItemData& item) {
    auto preview = std::make_unique<engine::UiImage>(icon_of(item), "DragPreview");
    preview->set_ignore_picture_size(true);
    preview->set_stretch(engine::UiImage::Stretch::FitCentered);
    preview->set_size(engine::Vec2(DRAG_PREVIEW_SIZE, DRAG_PREVIEW_SIZE));
    return preview;
}

std::unique_ptr<UiControl> InventoryItemEntry::item_tooltip(const ItemData& item) {
    const std::string text = StatIcons::item_tooltip_text(item);
    if (auto coloured = StatIcons::make_tooltip_control(text)) return coloured;
    return std::make_unique<engine::UiTooltip>(text, engine::UiEventRouter::TOOLTIP_MAX_WIDTH);
}

std::unique_ptr<UiControl> InventoryItemEntry::make_tooltip(const std::string& text) const {
    // The text matters only for a cell without an item. With one, the tooltip is made from the
    // item's current copy.
    if (!_item) return UiControl::make_tooltip(text);
    return item_tooltip(*_item);
}

void InventoryItemEntry::link_in_chat(engine::Node& from, const ItemData& item) {
    engine::NodeTree* t = from.tree();
    if (auto* chat = t ? dynamic_cast<ChatPanel*>(t->first_in_group(ChatPanel::GROUP)) : nullptr)
        chat->insert_item_link(item);
}

bool InventoryItemEntry::handle_input(const engine::PlayerInput& e) {
    if (!e.is_mouse_press(engine::MouseButton::Left)) return false;
    // A shift-press is used up here without emitting pressed, so linking an item does not change
    // the details shown. Without an item, it counts as an ordinary press.
    if (e.modifiers.shift && _item) {
        link_in_chat(*this, *_item);
        return true;
    }
    // A double click emits both signals, pressed first, so the details show the item before any
    // equip request. The cell is used again after the first signal, so a listener of pressed must
    // not destroy it.
    pressed.emit();
    if (e.double_click) double_clicked.emit();
    return true;
}

}  // namespace velmora::game
