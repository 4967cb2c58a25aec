// HdvRows: the auction window's stateless pieces.
#include "game/trade/hdv_rows.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/utf8_text.hpp"
#include "game/data/stat_table.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"
#include "game/trade/auction_house.hpp"
#include "game/trade/hdv_menu.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::UiLabel;
using engine::Variant;
using Slot = ItemData::EquipSlot;

namespace {

// The labels are source texts, which callers translate. This table also serves slot_label for
// every item, so a slot kind missing here has no name in the detail panel and falls back to the
// generic equipment word.
constexpr HdvRows::SlotChoice EQUIPMENT_SLOTS[] = {
    {Slot::HAT, "Coiffe"},      {Slot::CAPE, "Cape"},    {Slot::AMULET, "Amulette"}, {Slot::RING, "Anneau"},
    {Slot::BELT, "Ceinture"},   {Slot::BOOTS, "Bottes"}, {Slot::WEAPON, "Arme"},     {Slot::SHIELD, "Bouclier"},
    {Slot::OVALINE, "Ovaline"}, {Slot::PET, "Familier"}};
// Each slot here must also be in EQUIPMENT_SLOTS, because slot_label searches only that table,
// even for a cosmetic.
constexpr HdvRows::SlotChoice COSMETIC_SLOTS[] = {
    {Slot::HAT, "Coiffe"}, {Slot::CAPE, "Cape"}, {Slot::SHIELD, "Bouclier"}, {Slot::PET, "Familier"}};

}  // namespace

// The slot kinds the second search list offers for a category.
std::vector<HdvRows::SlotChoice> HdvRows::refine_slots(const std::string& category) {
    if (category == "equipment") return {std::begin(EQUIPMENT_SLOTS), std::end(EQUIPMENT_SLOTS)};
    if (category == "cosmetic") return {std::begin(COSMETIC_SLOTS), std::end(COSMETIC_SLOTS)};
    // Any other category, the empty one included, has nothing to refine and gives an empty list.
    return {};
}

// The label comes back untranslated. An unknown slot gives an empty string and not a null pointer,
// so item_kind can test its first character directly.
const char* HdvRows::slot_label(Slot slot) {
    for (const SlotChoice& c : EQUIPMENT_SLOTS)
        if (c.slot == slot) return c.label;
    return "";
}

// The pattern is translated before it is filled, so the values go in as they are: a word that
// needs translating must be translated by the caller, as item_kind does with its slot label.
std::string HdvRows::tr(const char* text, const std::vector<std::string>& values) {
    return Loc::fill(Loc::t(text), values);
}
std::string HdvRows::num(int64_t value) { return std::to_string(value); }
std::string HdvRows::sivres(int64_t value) { return AuctionHouse::format_sivres(value); }

// Rounds to the nearest integer, halves away from zero: 12.5 gives 13. NaN and infinities give 0,
// and the clamp stays just inside the int64_t range, since casting a double beyond it is undefined
// behaviour.
int64_t HdvRows::whole(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int64_t>(std::clamp(std::round(value), -9.2e18, 9.2e18));
}

// Text already translated and filled: the label must not translate it again.
UiLabel* HdvRows::text(engine::Node* parent, const std::string& value, int size, engine::Color color) {
    UiLabel* l = parent->add_child(NpcUI::label(value, size, color));
    l->set_auto_translate(UiControl::AutoTranslate::Off);
    return l;
}

// The parent takes ownership of the new box; the returned pointer is only borrowed, for filling
// it.
UiBox* HdvRows::hbox(engine::Node* parent, const char* name, int spacing) {
    auto* box = parent->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, name));
    box->set_spacing(spacing);
    return box;
}

UiBox* HdvRows::vbox(engine::Node* parent, const char* name, int spacing) {
    auto* box = parent->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, name));
    box->set_spacing(spacing);
    return box;
}

// A row of a list that a press anywhere on it chooses: its children let the press pass up.
engine::UiPanel* HdvRows::press_row(engine::Node* parent, const std::string& name, bool selected, engine::Color border,
                                    std::function<void()> on_press) {
    auto* row = parent->add_child(std::make_unique<engine::UiPanel>(name));
    // Selection replaces the caller's border colour with gold and thickens it from 2 to 3.
    row->set_style(NpcUI::style(NpcUI::COL_CARD, selected ? NpcUI::COL_GOLD : border, selected ? 3 : 2, 8, 6));
    // An empty callback leaves the row without a handler, for display only.
    if (on_press)
        row->input_received.connect(row, [row, on_press = std::move(on_press)](const engine::PlayerInput& e) {
            // Only the left button going down counts. Releases and other input return before the
            // event is consumed, so they remain available to other controls.
            if (e.kind != engine::InputKind::MouseButton || e.button != engine::MouseButton::Left || !e.pressed) return;
            // Consumed before the callback is run or queued, while the row certainly still exists.
            row->consume_event();
            // The press rebuilds the list this row is in: after the event, not inside it.
            if (engine::NodeTree* tree = row->tree())
                tree->call_deferred(on_press);
            else
                on_press();
        });
    return row;
}

// Walks the whole subtree but leaves the given node's own mode alone, so a row still receives the
// presses its children hand up. Only controls that consume are changed; other modes are kept. Call
// it after the last child is added, as the row builders do, or later children would swallow
// presses.
void HdvRows::pass_up(engine::Node* node) {
    for (int i = 0; i < node->child_count(); ++i) {
        engine::Node* child = node->child(i);
        if (auto* control = dynamic_cast<UiControl*>(child))
            if (control->pointer_mode() == UiControl::PointerMode::Consume)
                control->set_pointer_mode(UiControl::PointerMode::PassUp);
        pass_up(child);
    }
}

// Empty when the listing is not an object, has no item record, or the record cannot be
// deserialized. Callers must handle that case. Each call deserializes again, so keep the result
// instead of asking repeatedly.
std::optional<ItemData> HdvRows::item_of(const Variant& listing) {
    const Variant* record = listing.is_object() && listing.contains("item") ? &listing["item"] : nullptr;
    return record ? SaveManager::deserialize_item(*record) : std::nullopt;
}

int64_t HdvRows::id_of(const Variant& listing) { return engine::variant_int(listing, "id", 0); }
int64_t HdvRows::price_of(const Variant& listing) { return engine::variant_int(listing, "price", 0); }
// A listing without a quantity counts as one unit.
int64_t HdvRows::quantity_of(const Variant& listing) {
    return listing.is_object() && listing.contains("item") ? engine::variant_int(listing["item"], "quantity", 1) : 1;
}

std::string HdvRows::template_of(const Variant& listing) {
    return listing.is_object() && listing.contains("item") ? engine::variant_string(listing["item"], "template_path")
                                                           : std::string();
}

// A stack of 5 reads "5 x " and the translated name; a single item shows the name alone.
std::string HdvRows::item_title(const ItemData& item) {
    const std::string name = Loc::t(item.item_name);
    return item.quantity > 1 ? num(item.quantity) + " x " + name : name;
}

// The kind line of the detail panel: what the item is, and its level for equipment.
std::string HdvRows::item_kind(const ItemData& item) {
    // Outside equipment only potions and resources have a kind; the empty text for the rest makes
    // item_detail leave the line out.
    if (item.category != ItemData::Category::EQUIPMENT) {
        if (item.category == ItemData::Category::POTION) return Loc::t(HdvMenu::KIND_POTION);
        if (item.category == ItemData::Category::RESOURCE) return Loc::t(HdvMenu::KIND_RESOURCE);
        return "";
    }
    const std::string label =
        *slot_label(item.equip_slot) ? Loc::t(slot_label(item.equip_slot)) : Loc::t(HdvMenu::KIND_EQUIPMENT);
    if (item.is_cosmetic) {
        std::string lower = label;
        // Lowers a plain ASCII capital only, as the word lands inside parentheses: "Coiffe" gives
        // "Cosmétique (coiffe)". An accented first letter such as the one in "Équipement" takes
        // several bytes in UTF-8 and is left untouched.
        if (!lower.empty() && lower[0] >= 'A' && lower[0] <= 'Z') lower[0] = static_cast<char>(lower[0] + 32);
        return tr(HdvMenu::KIND_COSMETIC, {lower});
    }
    return tr(HdvMenu::KIND_LEVEL, {label, num(item.level_required)});
}

std::string HdvRows::short_value(std::string_view stat, double value) {
    // Keeps one decimal below 10 in absolute value and none from there on: 3.46 becomes 3.5, 12.34
    // becomes 12.
    const double rounded = std::abs(value) >= 10 ? std::round(value) : std::round(value * 10) / 10;
    std::string label = StatIcons::stat_label(stat, rounded);
    // Keeps what follows the first ": " of the full label, since the pill's icon already tells the
    // stat. A label without that separator stays whole.
    const size_t colon = label.find(": ");
    if (colon != std::string::npos) label = label.substr(colon + 2);
    // The loop ends because the replacement no longer contains the searched text: "2 /sec" becomes
    // "2/s".
    for (size_t at; (at = label.find(" /sec")) != std::string::npos;) label.replace(at, 5, "/s");
    for (size_t at; (at = label.find(" px")) != std::string::npos;) label.erase(at, 3);
    return label;
}

std::string HdvRows::duration_text(int64_t seconds) {
    // A listing already past its end counts as zero seconds left and reads as under an hour.
    seconds = std::max<int64_t>(0, seconds);
    if (seconds >= 86400) {
        // Adding one less than a day before the integer division rounds up: 86400 seconds give 1
        // day, 86401 give 2.
        const int64_t days = (seconds + 86399) / 86400;
        return tr(HdvMenu::DAYS, {num(days), days > 1 ? "s" : ""});
    }
    // Rounded up the same way: 3601 seconds give 2 h, and 86399, the most that reaches this line,
    // give 24 h.
    if (seconds >= 3600) return tr(HdvMenu::HOURS, {num((seconds + 3599) / 3600)});
    return Loc::t(HdvMenu::UNDER_AN_HOUR);
}

void HdvRows::listing_row(UiBox& parent, const Variant& listing, bool with_seller, bool selected,
                          std::function<void()> on_press) {
    const int64_t id = id_of(listing);
    // A listing whose item cannot be read still gets its row, with "?" as title, no icon, and its
    // price, so it can still be chosen.
    std::optional<ItemData> item = item_of(listing);
    engine::UiPanel* row =
        press_row(&parent, "Listing" + num(id), selected, NpcUI::COL_SOFT_BORDER, std::move(on_press));
    UiBox* line = hbox(row, "Line");
    if (item) {
        auto* icon = line->add_child(NpcUI::icon_rect(engine::Texture::try_load(item->icon), 40));
        icon->set_tooltip(StatIcons::item_tooltip_text(*item));
        StatIcons::refresh_mystic_badge(*icon, &*item);
        StatIcons::refresh_lock_badge(*icon, &*item);
    }
    UiBox* words = vbox(line, "Words", 2);
    words->set_h_flags(UiControl::CELL_EXPAND_FILL);
    const engine::Color frame = item ? StatIcons::item_frame_color(&*item) : engine::Color(0, 0, 0, 0);
    // Zero alpha means the item has no frame colour, and the title takes the normal text colour.
    // Otherwise the frame colour is darkened to three quarters for the text, so a channel of 0.8
    // becomes 0.6.
    const engine::Color title_color =
        frame.a > 0 ? engine::Color(frame.r * 0.75, frame.g * 0.75, frame.b * 0.75) : NpcUI::COL_TEXT;
    text(words, item ? item_title(*item) : std::string("?"), 14, title_color);
    if (item) {
        const std::string mystic = StatIcons::mystic_text(&*item);
        if (!mystic.empty()) text(words, mystic, 12, StatIcons::kind_color("mystic", NpcUI::COL_MUTED));
    }
    // Includes the check that the item exists, so the branches below may dereference it once this
    // is true.
    const bool equipment = item && item->category == ItemData::Category::EQUIPMENT;
    // With the seller, the row shows whose offer it is and its rolled stats; without, it shows the
    // required level and the time left.
    if (with_seller) {
        const std::string seller = engine::variant_string(listing, "seller_name");
        text(words,
             engine::variant_bool(listing, "mine", false) ? Loc::t(HdvMenu::YOUR_OFFER)
                                                          : tr(HdvMenu::BY_SELLER, {seller.empty() ? "?" : seller}),
             12, NpcUI::COL_MUTED);
        if (equipment && !item->is_cosmetic && item->equip_slot != Slot::PET) {
            UiBox* pills = hbox(words, "Pills", 4);
            for (std::string_view stat : BONUS_STATS) {
                const double value = item->get_stat(stat);
                // Zero stats get no pill, but negative ones do.
                if (value == 0) continue;
                auto* pill = pills->add_child(std::make_unique<engine::UiPanel>("Pill"));
                pill->set_style(NpcUI::style(NpcUI::COL_SUNKEN, NpcUI::COL_SOFT_BORDER, 1, 6, 2));
                // The tooltip gets the unrounded value, while the chip shows the shortened one.
                pill->set_tooltip(StatIcons::stat_label(stat, value));
                UiBox* chip = hbox(pill, "Chip", 2);
                chip->add_child(NpcUI::icon_rect(StatIcons::stat_icon(stat), 14));
                text(chip, short_value(stat, value), 11);
            }
        }
    } else {
        if (equipment && !item->is_cosmetic) text(words, tr(HdvMenu::REQUIRED_LEVEL, {num(item->level_required)}), 12);
        if (listing.contains("expires_in"))
            text(words, tr(HdvMenu::WITHDRAWN_IN, {duration_text(engine::variant_int(listing, "expires_in", 0))}), 12,
                 NpcUI::COL_MUTED);
    }
    UiBox* amount = hbox(line, "Amount", 4);
    text(amount, sivres(price_of(listing)), 15);
    amount->add_child(NpcUI::icon_rect(engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON)), 18));
    pass_up(row);
}

void HdvRows::summary_row(UiBox& parent, size_t index, const Variant& group, bool selected,
                          std::function<void()> on_press) {
    // The template may fail to load; the row then keeps the soft border, shows "?" and has no
    // icon, but its tooltip and press still work.
    std::shared_ptr<const ItemData> model = ItemData::load_template(engine::variant_string(group, "template"));
    engine::UiPanel* row =
        press_row(&parent, "Group" + std::to_string(index), selected,
                  model ? StatIcons::item_frame_color(model.get()) : NpcUI::COL_SOFT_BORDER, std::move(on_press));
    row->set_tooltip(
        HdvMenu::group_tooltip(engine::variant_int(group, "count", 0), engine::variant_number(group, "min_price")));
    UiBox* line = hbox(row, "Line");
    if (model) line->add_child(NpcUI::icon_rect(engine::Texture::try_load(model->icon), 32));
    std::string name = model ? Loc::t(model->item_name) : std::string("?");
    // Counted in characters and not bytes, so an accented letter is not cut in half. A name of 34
    // stays whole; one of 35 becomes its first 33 plus the ellipsis.
    if (engine::Utf8Text::length(name) > 34) name = engine::Utf8Text::slice(name, 0, 33) + "…";
    text(line, name, 14)->set_h_flags(UiControl::CELL_EXPAND_FILL);
    pass_up(row);
}

void HdvRows::lot_row(UiBox& parent, const ItemData& model, int64_t size, const Variant* cheapest, bool selected,
                      std::function<void()> on_press) {
    engine::UiPanel* row = press_row(&parent, "Lot" + num(size), selected, NpcUI::COL_SOFT_BORDER, std::move(on_press));
    // A null cheapest means no lot of this size is on sale. The row is dimmed but stays in the
    // list and can still be pressed.
    if (!cheapest) row->set_modulate(engine::Color(1, 1, 1, 0.5));
    UiBox* line = hbox(row, "Line");
    line->add_child(NpcUI::icon_rect(engine::Texture::try_load(model.icon), 32));
    text(line, "x" + num(size), 15, NpcUI::COL_WOOD);
    UiBox* words = vbox(line, "Words", 0);
    words->set_h_flags(UiControl::CELL_EXPAND_FILL);
    text(words, Loc::t(model.item_name));
    if (!cheapest) {
        text(words, Loc::t(HdvMenu::NO_LOT), 13, NpcUI::COL_MUTED);
    } else {
        // There is at least the cheapest lot itself, hence 1 when the count is absent.
        const int64_t count = engine::variant_int(*cheapest, "lot_count", 1);
        text(words, tr(HdvMenu::LOTS_ON_SALE, {num(count), count > 1 ? "s" : ""}), 13, NpcUI::COL_MUTED);
        const int64_t price = price_of(*cheapest);
        UiBox* right = vbox(line, "Price", 0);
        UiBox* amount = hbox(right, "Amount", 4);
        text(amount, sivres(price), 15);
        amount->add_child(NpcUI::icon_rect(engine::Texture::try_load(std::string(NpcUI::SIVRES_ICON)), 18));
        // The price is for the whole lot, so the unit price adds something only above size 1; the
        // test also keeps a zero size out of the division. It is rounded to the nearest: a lot of
        // 10 at 125 shows 13 per unit, so multiplying it back need not give the lot price.
        if (size > 1)
            text(right, tr(HdvMenu::PER_UNIT, {sivres(whole(static_cast<double>(price) / static_cast<double>(size)))}),
                 12, NpcUI::COL_MUTED);
    }
    pass_up(row);
}

void HdvRows::item_detail(UiBox& parent, const ItemData& source) {
    const ItemData* item = &source;
    UiBox* left = vbox(&parent, "Item", 4);
    left->set_h_flags(UiControl::CELL_EXPAND_FILL);
    UiBox* head = hbox(left, "Head", 8);
    auto* frame = head->add_child(std::make_unique<engine::UiPanel>("IconFrame"));
    const engine::Color colour = StatIcons::item_frame_color(&*item);
    // An item without a frame colour gets a gold frame here, unlike the list rows, which use a
    // soft border.
    frame->set_style(NpcUI::style(NpcUI::TILE_OUTLINE, colour.a > 0 ? colour : NpcUI::COL_GOLD, 2, 8, 4));
    frame->add_child(NpcUI::icon_rect(engine::Texture::try_load(item->icon), 48));
    UiBox* names = vbox(head, "Names", 2);
    text(names, item_title(*item), 16, NpcUI::COL_WOOD);
    const std::string kind = item_kind(*item);
    if (!kind.empty()) text(names, kind, 12, NpcUI::COL_MUTED);
    if (!item->description.empty()) left->add_child(NpcUI::wrapped(item->description, 12, NpcUI::COL_MUTED));
    // A cosmetic gets this one line in place of its stat entries, whatever stats its data carries.
    if (item->is_cosmetic) {
        text(left, Loc::t(HdvMenu::COSMETIC_LINE), 12);
    } else {
        const auto entries = StatIcons::item_tooltip_entries(*item);
        // Starts at 1 to leave out the first tooltip entry, which also makes an empty list
        // harmless. Entries with empty text are skipped, and a pet's lines keep the plain text
        // colour instead of one per kind.
        for (size_t i = 1; i < entries.size(); ++i)
            if (!entries[i].first.empty())
                text(left, entries[i].first, 12,
                     item->equip_slot == Slot::PET ? NpcUI::COL_TEXT
                                                   : StatIcons::kind_color(entries[i].second, NpcUI::COL_TEXT));
    }
}

}  // namespace velmora::game
