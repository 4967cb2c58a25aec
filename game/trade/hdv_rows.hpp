#pragma once
// HdvRows: the pieces the auction window is drawn with that hold no state of the window:
// reading a public listing (its id, price, quantity, template and item), the texts made from
// an item (its title, its kind line, a stat's short value), the slot kinds of the search,
// and the builders of labels, pressable rows, stat pills, listing rows and an item's detail.
// Static only; client main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "game/data/item_data.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::engine {
class Node;
class UiBox;
class UiLabel;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class HdvRows {
public:
    HdvRows() = delete;

    struct SlotChoice {
        ItemData::EquipSlot slot;
        const char* label;
    };
    // The slot kinds the second search list offers for a search category, in order.
    static std::vector<SlotChoice> refine_slots(const std::string& category);
    // "" for a slot without a label.
    static const char* slot_label(ItemData::EquipSlot slot);

    // --- a public listing ------------------------------------------------------------
    static int64_t id_of(const engine::Variant& listing);
    static int64_t price_of(const engine::Variant& listing);
    static int64_t quantity_of(const engine::Variant& listing);
    static std::string template_of(const engine::Variant& listing);
    // The item rebuilt from the listing's record; none when it can no longer be built.
    static std::optional<ItemData> item_of(const engine::Variant& listing);

    // --- texts -----------------------------------------------------------------------
    // The French source translated, then filled.
    static std::string tr(const char* text, const std::vector<std::string>& values = {});
    static std::string num(int64_t value);
    static std::string sivres(int64_t value);
    // Rounded to the nearest whole, 0 for what is no number.
    static int64_t whole(double value);
    static std::string item_title(const ItemData& item);
    static std::string item_kind(const ItemData& item);
    // A stat's value as a pill shows it: "12", "+0.5/s".
    static std::string short_value(std::string_view stat, double value);

    // --- builders --------------------------------------------------------------------
    // A label of text already translated and filled (never translated again).
    static engine::UiLabel* text(engine::Node* parent, const std::string& value, int size = 14,
                                 engine::Color color = NpcUI::COL_TEXT);
    static engine::UiBox* hbox(engine::Node* parent, const char* name, int spacing = 8);
    static engine::UiBox* vbox(engine::Node* parent, const char* name, int spacing = 6);
    // A list row that a left press anywhere on it chooses, once the press is handled (the
    // choice rebuilds the list the row is in). Call `pass_up` once its children are in.
    static engine::UiPanel* press_row(engine::Node* parent, const std::string& name, bool selected,
                                      engine::Color border, std::function<void()> on_press);
    static void pass_up(engine::Node* node);
    // An offer (with its seller and stat pills) or an own listing (with its level and time left).
    static void listing_row(engine::UiBox& parent, const engine::Variant& listing, bool with_seller, bool selected,
                            std::function<void()> on_press);
    // One summary group: the template's icon and name, its frame colour, the count and
    // lowest price as tooltip.
    static void summary_row(engine::UiBox& parent, size_t index, const engine::Variant& group, bool selected,
                            std::function<void()> on_press);
    // A lot size of a stackable template with its cheapest listing, dimmed and inert without one.
    static void lot_row(engine::UiBox& parent, const ItemData& model, int64_t size, const engine::Variant* cheapest,
                        bool selected, std::function<void()> on_press);
    // The item's side of the buy tab's detail: icon, title, kind, description and lines.
    static void item_detail(engine::UiBox& parent, const ItemData& item);
    static std::string duration_text(int64_t seconds);
};

}  // namespace velmora::game
