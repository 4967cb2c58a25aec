/*
 * Builds the inventory window and keeps its equipment slots, bag grid, item details and side
 * column in step with a PlayerInventory. open stores the inventory, connects its signals and fills
 * each part; later changes come in through those signals, which redraw the small parts at once but
 * only mark the grid with _grid_dirty for update to rebuild. _detail_item is a copy of the shown
 * item, matched to live data by its uid. The hero tabs decide the source of worn items: a negative
 * hero slot means the leader's inventory, any other the hero proxy.
 */
#include "game/hud/inventory_menu.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/item_set.hpp"
#include "game/data/stat_table.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/cosmetics_panel.hpp"
#include "game/hud/equip_slot_ui.hpp"
#include "game/hud/hero_equip_proxy.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/hud/inventory_drop_zone.hpp"
#include "game/hud/inventory_hero_tabs.hpp"
#include "game/hud/inventory_item_entry.hpp"
#include "game/hud/set_piece_icon.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::UiLabel;

namespace {

// The pattern is translated before the values go in, so the lookup uses the fixed source text and
// not one that changes with every count.
std::string fill(std::string_view source, const std::vector<std::string>& values = {}) {
    return Loc::fill(Loc::t(source), values);
}

// Expects text that is already translated, hence automatic translation is off. Wrapping can be
// turned off for narrow columns.
UiLabel* text_line(engine::Node& parent, const std::string& translated, int size, engine::Color color,
                   bool wraps = true) {
    auto* label =
        parent.add_child(wraps ? NpcUI::wrapped(translated, size, color) : NpcUI::label(translated, size, color));
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    label->set_h_flags(UiControl::CELL_EXPAND_FILL);
    return label;
}

// A detail line: the 20 px icon, an optional badge, the text.
void icon_line(engine::Node& parent, std::shared_ptr<const engine::Texture> icon, const std::string& translated,
               engine::Color color, std::unique_ptr<UiControl> badge = nullptr, int size = 13, bool wraps = true) {
    // With neither icon nor badge no row is made, and the text stands directly in the parent.
    if (!icon && !badge) {
        text_line(parent, translated, size, color, wraps);
        return;
    }
    auto* row = parent.add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Line"));
    row->set_spacing(6);
    if (icon) row->add_child(StatIcons::make_icon(std::move(icon)));
    if (badge) row->add_child(std::move(badge));
    text_line(*row, translated, size, color, wraps);
}

}  // namespace

InventoryMenu::InventoryMenu() : NpcWindow(std::string(NODE_NAME)) {}

// Gives the source text, which the callers pass through Loc::t. NONE gives an empty string.
std::string_view InventoryMenu::equip_slot_label(EquipSlot kind) {
    switch (kind) {
        case EquipSlot::OVALINE: return "Ovaline";
        case EquipSlot::RING: return "Anneau";
        case EquipSlot::SHIELD: return "Bouclier";
        case EquipSlot::WEAPON: return "Arme";
        case EquipSlot::HAT: return "Coiffe";
        case EquipSlot::CAPE: return "Cape";
        case EquipSlot::AMULET: return "Amulette";
        case EquipSlot::BELT: return "Ceinture";
        case EquipSlot::BOOTS: return "Bottes";
        case EquipSlot::PET: return "Familier";
        case EquipSlot::NONE: break;
    }
    return "";
}

std::string_view InventoryMenu::category_label(Category category) {
    for (const CategoryTab& tab : CATEGORY_LABELS)
        if (tab.category == category) return tab.label;
    return "";
}

// An id that ItemData does not know is returned as it stands.
std::string InventoryMenu::base_slot_label(std::string_view slot_id) {
    const auto kind = ItemData::slot_kind(slot_id);
    if (!kind) return std::string(slot_id);
    const std::string name = Loc::t(equip_slot_label(*kind));
    // "ovaline3", "ring2": the number the id ends with.
    const char last = slot_id.empty() ? '\0' : slot_id.back();
    // "ovaline3" becomes the translated name followed by 3, while a ring id without a final digit
    // keeps the bare name. Only one digit from 1 to 9 is read, and only for ovalines and rings.
    if ((*kind == EquipSlot::OVALINE || *kind == EquipSlot::RING) && last >= '1' && last <= '9')
        return name + " " + std::string(1, last);
    return name;
}

engine::Color InventoryMenu::bag_bar_color(size_t entries) {
    const auto limit = static_cast<size_t>(PlayerInventory::MAX_BAG_SLOTS);
    // The full test comes first because a full bag can also pass the warning ratio. If the limit
    // were 100 and the ratio 0.8, entries 80 to 99 would give the warning colour and 100 the full
    // one.
    if (entries >= limit) return COL_BAG_FULL;
    if (static_cast<double>(entries) >= static_cast<double>(limit) * BAG_BAR_WARNING_RATIO) return COL_BAG_WARNING;
    return COL_BAG_FILL;
}

// Only equipment has a level to meet, and a level equal to the required one is enough. When the
// inventory's parent is not a player character, or it has no stats, there is no level to compare
// and the item counts as available.
bool InventoryMenu::is_available(const ItemData& item, const PlayerInventory& inventory) {
    if (item.category != Category::EQUIPMENT) return true;
    const auto* avatar = dynamic_cast<const PlayerCharacter*>(inventory.get_parent());
    const CharacterStats* stats = avatar ? avatar->stats() : nullptr;
    if (!stats) return true;
    return stats->level >= item.level_required;
}

// --- frame -----------------------------------------------------------------------------

void InventoryMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, std::string(TITLE), "", [this] { close(); }, MIN_SIZE);
    // Kept because set_mouse_passes has to switch the backdrop's pointer mode along with the
    // window's own.
    _backdrop = frame.backdrop;
    auto* main = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Main"));
    main->set_spacing(12);
    main->set_v_flags(CELL_EXPAND_FILL);

    auto* left = main->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "EquipColumn"));
    left->set_spacing(8);
    left->set_requested_minimum(engine::Vec2(340, 0));
    build_equipment(*left);
    build_details(*left);

    auto* middle = main->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "BagColumn"));
    middle->set_spacing(6);
    middle->set_h_flags(CELL_EXPAND_FILL);
    build_bag(*middle);

    // The hero tabs stand above the cosmetics panel; a hero's statistics take its place.
    auto* side = main->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "SideColumn"));
    side->set_spacing(8);
    _hero_tabs = side->add_child(std::make_unique<InventoryHeroTabs>());
    // The source is switched first, so that the proxy holds the new hero before anything reads it.
    // The grid needs a rebuild as well, because which cells are greyed depends on the level of the
    // hero or leader selected.
    _hero_tabs->selection_changed.connect(this, [this] {
        apply_equip_source();
        _show_item_details(nullptr);
        _grid_dirty = true;
    });
    _cosmetics = side->add_child(std::make_unique<CosmeticsPanel>());
    for (EquipSlotUI* slot : _cosmetics->cosmetic_slots()) {
        // The callback holds a NodeRef and not the raw pointer, so a slot that no longer exists
        // gives null and the press does nothing.
        engine::NodeRef<EquipSlotUI> kept(slot);
        slot->pressed.connect(this, [this, kept] {
            if (EquipSlotUI* s = kept.get()) show_slot_item(*s);
        });
    }
    // Puts the details card in its empty state, which also hides the lock button and the set
    // panel. It needs the controls made by build_details, so it comes after them.
    _show_item_details(nullptr);
    // Needed by update, which rebuilds a dirty grid and lets the pointer through during a drag.
    set_update_enabled(true);
}

void InventoryMenu::build_equipment(UiBox& column) {
    column.add_child(NpcUI::label("Équipement", 16, NpcUI::COL_WOOD));
    _equip_grid = NpcUI::grid(&column, 6);
    _equip_grid->set_name("EquipGrid");
    for (const ItemData::SlotId& entry : ItemData::SLOT_IDS) {
        // Cosmetic slots belong to the CosmeticsPanel; _equip_slots joins both groups again for
        // refreshes and changes of source.
        if (entry.cosmetic) continue;
        auto* slot =
            _equip_grid->add_child(std::make_unique<EquipSlotUI>(std::string(entry.id), base_slot_label(entry.id)));
        engine::NodeRef<EquipSlotUI> kept(slot);
        slot->pressed.connect(this, [this, kept] {
            if (EquipSlotUI* s = kept.get()) show_slot_item(*s);
        });
    }
}

void InventoryMenu::show_slot_item(const EquipSlotUI& slot) {
    const ItemData* worn = slot.current_item();
    if (!worn) {
        _show_item_details(nullptr);
        return;
    }
    // The pointer leads into data held by the slot's source, so the details are drawn from a copy.
    const ItemData copy = *worn;
    _show_item_details(&copy);
}

void InventoryMenu::build_details(UiBox& column) {
    auto* card = column.add_child(std::make_unique<engine::UiPanel>("Details"));
    card->set_style(NpcUI::style(NpcUI::COL_DETAIL, NpcUI::COL_SOFT_BORDER, 1, 8, 10));
    card->set_v_flags(CELL_EXPAND_FILL);
    // A long item scrolls inside the card: the window keeps its size.
    auto* scroll = card->add_child(std::make_unique<engine::UiScrollBox>("DetailScroll"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_requested_minimum(engine::Vec2(0, DETAIL_HEIGHT));
    auto* box = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "DetailBox"));
    box->set_h_flags(CELL_EXPAND_FILL);
    box->set_spacing(6);
    auto* header = box->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "DetailHeader"));
    header->set_spacing(8);
    auto* icon = header->add_child(std::make_unique<engine::UiImage>(nullptr, "DetailIcon"));
    icon->set_ignore_picture_size(true);
    icon->set_stretch(engine::UiImage::Stretch::FitCentered);
    icon->set_requested_minimum(engine::Vec2(44, 44));
    _detail_icon = icon;
    auto* names = header->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Names"));
    names->set_h_flags(CELL_EXPAND_FILL);
    _detail_name = names->add_child(NpcUI::label("", 16, NpcUI::COL_WOOD));
    _detail_name->set_name("DetailName");
    _detail_name->set_auto_translate(AutoTranslate::Off);
    auto* chip = names->add_child(std::make_unique<engine::UiPanel>("DetailSlotChip"));
    chip->set_style(NpcUI::style(NpcUI::COL_SUNKEN, NpcUI::COL_SOFT_BORDER, 1, 6, 3));
    chip->set_h_flags(CELL_START);
    _detail_slot_chip = chip;
    _detail_slot = chip->add_child(NpcUI::label("", 12, STAT_TEXT_COLOR));
    _detail_slot->set_auto_translate(AutoTranslate::Off);
    auto lock = NpcUI::button("", false);
    lock->set_name("LockButton");
    // A toggle button changes its pressed state by itself on a click. press_lock therefore calls
    // refresh_lock_button when no change was requested, to bring the look back to the item's real
    // state.
    lock->set_toggles(true);
    lock->set_icon(StatIcons::lock_texture());
    lock->set_icon_size(24);
    lock->set_requested_minimum(engine::Vec2(38, 38));
    lock->set_v_flags(CELL_CENTER);
    lock->pressed.connect(this, [this] { press_lock(); });
    _lock_button = header->add_child(std::move(lock));
    _detail_description = text_line(*box, "", 13, STAT_TEXT_COLOR);
    _detail_stats = box->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "DetailStats"));
    _detail_stats->set_spacing(3);

    // Everything about the item's set hangs under this one box, so refresh_set_panel can show or
    // hide it as a whole.
    auto* set = box->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "SetPanel"));
    set->set_spacing(4);
    auto* line = set->add_child(std::make_unique<engine::UiPanel>("Divider"));
    line->set_style(NpcUI::style(NpcUI::COL_SOFT_BORDER, NpcUI::Color(0, 0, 0, 0), 0, 0, 0));
    line->set_requested_minimum(engine::Vec2(0, 2));
    _set_name = set->add_child(NpcUI::label("", 15, NpcUI::COL_WOOD));
    _set_name->set_auto_translate(AutoTranslate::Off);
    _set_count = set->add_child(NpcUI::label("", 13, STAT_TEXT_COLOR));
    _set_count->set_auto_translate(AutoTranslate::Off);
    _set_effects = NpcUI::grid(set, 2);
    _set_items = set->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "SetItems"));
    _set_items->set_spacing(4);
    _set_panel = set;
}

void InventoryMenu::build_bag(UiBox& column) {
    auto* row = column.add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
    row->set_spacing(6);
    for (size_t i = 0; i < CATEGORY_LABELS.size(); ++i) {
        // Each callback captures its own copy of the category. The buttons are stored at the same
        // index as their CATEGORY_LABELS entry, an order that tab() and select_category rely on.
        const Category category = CATEGORY_LABELS[i].category;
        auto* tab = row->add_child(NpcUI::button(std::string(CATEGORY_LABELS[i].label), false));
        tab->set_requested_minimum(engine::Vec2(0, 34));
        tab->pressed.connect(this, [this, category] { select_category(category); });
        _tabs[i] = tab;
    }
    auto* spacer = row->add_child(std::make_unique<UiControl>("Spacer"));
    spacer->set_h_flags(CELL_EXPAND_FILL);
    auto* coin = row->add_child(NpcUI::icon_rect(engine::Texture::try_load(NpcUI::SIVRES_ICON), 24));
    coin->set_tooltip("Sivres");
    coin->set_v_flags(CELL_CENTER);
    _sivres = row->add_child(NpcUI::label("0", 16, NpcUI::COL_WOOD));
    _sivres->set_name("SivresValue");
    _sivres->set_auto_translate(AutoTranslate::Off);
    _sivres->set_v_flags(CELL_CENTER);

    // A filter change only marks the grid, so several changes within one frame cost a single
    // rebuild.
    _filter = NpcUI::filter_bar(&column, [this] { _grid_dirty = true; });
    auto scroll = std::make_unique<InventoryDropZone>();
    scroll->set_v_flags(CELL_EXPAND_FILL);
    scroll->on_item_dropped = [this](int64_t uid) { handle_drop_to_inventory(uid); };
    _item_scroll = column.add_child(std::move(scroll));
    _item_grid = NpcUI::grid(_item_scroll, BAG_COLUMNS);
    _item_grid->set_name("ItemGrid");

    auto bar = std::make_unique<engine::UiProgressBar>("BagBar");
    bar->set_shows_percent(false);
    bar->set_requested_minimum(engine::Vec2(0, BAG_BAR_HEIGHT));
    // The range is counted in bag entries, which lets refresh_bag_bar set the number of entries as
    // the value without working out a percentage.
    bar->set_range(0, PlayerInventory::MAX_BAG_SLOTS);
    bar->set_tooltip("Cases occupées dans ton sac : une pile compte pour une seule case.");
    bar->override_style("track", NpcUI::style(NpcUI::COL_SUNKEN, NpcUI::COL_BORDER, 1, 6, 0));
    _bag_bar = column.add_child(std::move(bar));
    auto* label = _bag_bar->add_child(NpcUI::label("", 14, engine::Color(1, 1, 1)));
    label->set_auto_translate(AutoTranslate::Off);
    label->set_outline(3, engine::Color(0, 0, 0));
    label->set_anchors(0, 0, 1, 1);
    label->set_h_align(UiLabel::HAlign::Center);
    label->set_v_align(UiLabel::VAlign::Center);
    // The label covers the whole bar, so it ignores the pointer to let the bar's tooltip appear.
    label->set_pointer_mode(PointerMode::Ignore);
    _bag_label = label;
}

engine::UiButton* InventoryMenu::tab(Category category) const {
    for (size_t i = 0; i < CATEGORY_LABELS.size(); ++i)
        if (CATEGORY_LABELS[i].category == category) return _tabs[i];
    return nullptr;
}

// --- opening ---------------------------------------------------------------------------

void InventoryMenu::toggle(PlayerInventory* inventory) {
    NpcWindow::toggle([this, inventory] { open(inventory); });
}

PlayerInventory* InventoryMenu::inventory() const { return _inventory.get(); }

// Looked up from the inventory's parent on each call. It is null when no inventory is set, when it
// is gone, or when its parent is not a PlayerCharacter.
PlayerCharacter* InventoryMenu::owner() const {
    PlayerInventory* inv = _inventory.get();
    return inv ? dynamic_cast<PlayerCharacter*>(inv->get_parent()) : nullptr;
}

void InventoryMenu::listen_to(PlayerInventory* inventory) {
    // The connections are handed over through the list and not kept here. A null inventory
    // connects nothing, not even the hero signals.
    bind_context(inventory, [this, inventory](std::vector<engine::Connection>& out) {
        if (!inventory) return;
        // Both inventory signals lead to the same full refresh, so the slot name and flag that
        // come with equipment_changed are not needed.
        out.push_back(inventory->inventory_changed.connect(this, [this] { on_inventory_changed(); }));
        out.push_back(
            inventory->equipment_changed.connect(this, [this](const std::string&, bool) { on_inventory_changed(); }));
        if (auto* avatar = dynamic_cast<PlayerCharacter*>(inventory->get_parent()))
            out.push_back(avatar->progression().titles_changed.connect(this, [this] { on_titles_changed(); }));
        if (HeroManager* heroes = HeroManager::of(this)) {
            out.push_back(heroes->roster_changed.connect(this, [this] { on_hero_roster(); }));
            out.push_back(heroes->mirror_changed.connect(this, [this](int slot) { on_hero_mirror(slot); }));
        }
    });
}

void InventoryMenu::apply_equip_source() {
    const int hero = _hero_tabs ? _hero_tabs->hero_slot() : -1;
    // The proxy is loaded before the slots are pointed at it, so they never start out with another
    // hero's items.
    if (_hero_tabs) _hero_tabs->load(_inventory.get());
    HeroEquipProxy* proxy = _hero_tabs ? _hero_tabs->proxy() : nullptr;
    for (EquipSlotUI* slot : _equip_slots()) {
        if (hero >= 0 && proxy)
            slot->setup_hero(proxy);
        else
            slot->setup(_inventory.get());
    }
    // The cosmetics panel belongs to the leader and hides on a hero tab. Its slots still follow
    // the change of source, being part of _equip_slots. The titles are read again whenever the
    // leader is the source.
    if (_cosmetics) {
        _cosmetics->set_visible(hero < 0);
        if (hero < 0) _cosmetics->refresh_titles(owner());
    }
}

void InventoryMenu::on_hero_roster() {
    // Nothing is lost while the window is hidden, because open rebuilds the tabs.
    if (!is_visible() || !_hero_tabs) return;
    const PlayerCharacter* leader = owner();
    // The tabs are rebuilt on every roster change, but the source, details and grid are touched
    // only if the selected hero was gone. Otherwise the shown item stays.
    if (!_hero_tabs->refresh_tabs(leader ? leader->character_name : std::string())) return;
    apply_equip_source();
    _show_item_details(nullptr);
    _grid_dirty = true;
}

void InventoryMenu::on_hero_mirror(int slot) {
    if (!is_visible() || !_hero_tabs) return;
    const std::vector<engine::UiButton*> tabs = _hero_tabs->tabs();
    const std::string wanted = "HeroTab" + std::to_string(slot);
    // A mirror can arrive for a hero that has no tab yet. hero_slots counts mirror slots too, so a
    // refresh adds it: with only HeroTab0 there, a mirror for slot 1 brings HeroTab1.
    if (std::none_of(tabs.begin(), tabs.end(), [&](engine::UiButton* t) { return t->name() == wanted; })) {
        const PlayerCharacter* leader = owner();
        _hero_tabs->refresh_tabs(leader ? leader->character_name : std::string());
    }
    // A mirror of a hero who is not selected changes nothing else, since only the selected hero's
    // items are on display.
    if (slot != _hero_tabs->hero_slot()) return;
    HeroEquipProxy* proxy = _hero_tabs->proxy();
    const int64_t uid = _detail_item ? _detail_item->uid : 0;
    // This must be read before apply_equip_source, which loads the new mirror into the proxy;
    // afterwards there would be no telling that the hero used to wear the item.
    const bool was_hero = proxy && !proxy->slot_of_uid(uid).empty();
    // The proxy holds new item objects: the shown one is found again by its uid (an item
    // of the bag the hero just put on is now the hero's).
    apply_equip_source();
    _grid_dirty = true;
    if (const std::string worn = proxy ? proxy->slot_of_uid(uid) : std::string(); !worn.empty()) {
        // Three cases follow. An item the hero wears now is shown again from the new data; one the
        // hero wore before but no longer does clears the details; any other, such as a bag item,
        // stays, and only its lock button and set panel are worked out again.
        const ItemData copy = proxy->equipped.at(worn);
        return _show_item_details(&copy);
    }
    if (was_hero) return _show_item_details(nullptr);
    refresh_lock_button();
    refresh_set_panel();
}

void InventoryMenu::equip_on_hero(const ItemData& item) {
    HeroEquipProxy* proxy = _hero_tabs ? _hero_tabs->proxy() : nullptr;
    // Applies only on a hero tab and only to equipment; anything else is dropped without a
    // message.
    if (!proxy || _hero_tabs->hero_slot() < 0 || item.category != Category::EQUIPMENT) return;
    NetworkManager* network = NetworkManager::of(this);
    engine::NodeTree* t = tree();
    // Cosmetics are refused before the level is looked at, so the player is not told about a level
    // that would make no difference.
    if (item.is_cosmetic) {
        if (network) network->show_system_message(Loc::t(HERO_NO_COSMETIC));
        return;
    }
    // The hero's level counts here and not the leader's. An item of level 10 is refused for a hero
    // of level 9 and goes through at level 10.
    if (proxy->level < item.level_required) {
        const std::string name = t ? HeroOrderInput::hero_name(*t, proxy->slot) : std::string();
        if (network)
            network->show_system_message(Loc::fill(Loc::t(HERO_TOO_LOW), {name, std::to_string(item.level_required)}));
        return;
    }
    // The empty slot id names no particular slot for the item.
    proxy->equip_item("", item);
}

void InventoryMenu::open(PlayerInventory* inventory) {
    // Stored before anything else, because owner(), apply_equip_source and select_category all
    // read it.
    _inventory = inventory;
    listen_to(inventory);
    show_opened();
    if (_hero_tabs) {
        const PlayerCharacter* leader = owner();
        _hero_tabs->refresh_tabs(leader ? leader->character_name : std::string());
    }
    // Has to follow refresh_tabs, which may have moved the selection from a missing hero back to
    // the leader.
    apply_equip_source();
    _show_item_details(nullptr);
    // Reset before select_category, which rebuilds the grid at once and would otherwise still
    // apply the filter of the last visit. The category itself is kept from one opening to the
    // next.
    if (_filter) _filter->reset();
    select_category(_category);
    refresh_currency();
    refresh_bag_bar();
}

void InventoryMenu::on_titles_changed() {
    // Also while hidden: the list is right whenever the window opens.
    if (_cosmetics) _cosmetics->refresh_titles(owner());
}

void InventoryMenu::on_inventory_changed() {
    // A hidden window skips the work, since open fills every part again.
    if (!is_visible()) return;
    PlayerInventory* inv = _inventory.get();
    for (EquipSlotUI* slot : _equip_slots()) slot->refresh();
    _grid_dirty = true;
    refresh_currency();
    refresh_bag_bar();
    // A mirror rebuild replaces the items: the shown one is found again by its uid. An
    // item that left keeps its details until another is chosen.
    if (_detail_item && inv && _detail_item->uid > 0)
        if (const ItemData* again = inv->find_by_uid(_detail_item->uid, true)) {
            // The details are drawn from a copy, so that redrawing does not depend on the
            // inventory's own object staying in place.
            const ItemData copy = *again;
            _show_item_details(&copy);
            return;
        }
    // Reached when no item is shown or the shown one was not found. Both parts depend on what is
    // worn and locked, so they are worked out again even though the text stays.
    refresh_lock_button();
    refresh_set_panel();
}

std::vector<EquipSlotUI*> InventoryMenu::_equip_slots() const {
    std::vector<EquipSlotUI*> out;
    if (_equip_grid)
        for (int i = 0; i < _equip_grid->child_count(); ++i)
            if (auto* slot = dynamic_cast<EquipSlotUI*>(_equip_grid->child(i))) out.push_back(slot);
    // Listing the cosmetic slots as well lets one loop refresh or redirect both panels.
    if (_cosmetics)
        for (EquipSlotUI* slot : _cosmetics->cosmetic_slots()) out.push_back(slot);
    return out;
}

std::vector<InventoryItemEntry*> InventoryMenu::cells() const {
    std::vector<InventoryItemEntry*> out;
    if (_item_grid)
        for (int i = 0; i < _item_grid->child_count(); ++i)
            if (auto* cell = dynamic_cast<InventoryItemEntry*>(_item_grid->child(i))) out.push_back(cell);
    return out;
}

// Switching category rebuilds the grid immediately instead of waiting for update, and rebuild_grid
// clears the dirty mark so that it is not done twice.
void InventoryMenu::select_category(Category category) {
    _category = category;
    for (size_t i = 0; i < CATEGORY_LABELS.size(); ++i)
        if (_tabs[i]) NpcUI::set_tab_active(*_tabs[i], CATEGORY_LABELS[i].category == category);
    rebuild_grid();
}

void InventoryMenu::handle_drop_to_inventory(int64_t uid) {
    if (_hero_tabs && _hero_tabs->hero_slot() >= 0) {
        // One of the hero's own items: it goes back to the leader's bag.
        if (HeroEquipProxy* proxy = _hero_tabs->proxy())
            if (const std::string slot = proxy->slot_of_uid(uid); !slot.empty()) proxy->unequip_slot(slot);
        // On a hero tab the drop ends here even if the hero does not wear the item, so the
        // leader's equipment is never changed from there.
        return;
    }
    PlayerInventory* inv = _inventory.get();
    if (!inv || uid <= 0) return;
    // An item dragged from the bag and dropped back on it is in no equipment slot, so the name is
    // empty and nothing happens.
    const std::string slot = inv->equipped_slot_of(uid);
    if (!slot.empty()) inv->unequip_slot(slot);
}

// --- bag -------------------------------------------------------------------------------

void InventoryMenu::rebuild_grid() {
    // Cleared before the early returns, or update would try again on each frame while there is no
    // grid or inventory.
    _grid_dirty = false;
    if (!_item_grid) return;
    NpcUI::clear(_item_grid);
    PlayerInventory* inv = _inventory.get();
    if (!inv) return;
    ++_grid_builds;
    // These pointers lead into the bag's own list, so the bag must not change until the loop below
    // is done. The cells keep copies and do not depend on them afterwards.
    std::vector<const ItemData*> shown;
    for (const ItemData& item : inv->items)
        if (item.category == _category) shown.push_back(&item);
    if (_filter) shown = _filter->filtered(shown);
    // Stays null on the leader's tab, which sends the availability test below to is_available.
    HeroEquipProxy* hero = _hero_tabs && _hero_tabs->hero_slot() >= 0 ? _hero_tabs->proxy() : nullptr;
    for (const ItemData* item : shown) {
        auto* cell = _item_grid->add_child(std::make_unique<InventoryItemEntry>());
        // On a hero tab, what the hero cannot wear (a cosmetic, above its level) is greyed.
        const bool available = hero && item->category == Category::EQUIPMENT
                                   ? !item->is_cosmetic && hero->level >= item->level_required
                                   : is_available(*item, *inv);
        // On the tab of a level 8 hero, a level 10 item is greyed even if the leader could wear
        // it. Items other than equipment go through is_available, which accepts them.
        cell->setup(*item, available);
        engine::NodeRef<InventoryItemEntry> kept(cell);
        cell->double_clicked.connect(this, [this, kept] {
            InventoryItemEntry* c = kept.get();
            // The tab is checked at the moment of the double click, not when the cell was made; on
            // the leader's tab the gesture does nothing.
            if (!c || !c->item() || !_hero_tabs || _hero_tabs->hero_slot() < 0) return;
            // The request gets its own copy, so it does not depend on the cell keeping its item
            // meanwhile.
            const ItemData copy = *c->item();
            equip_on_hero(copy);
        });
        cell->pressed.connect(this, [this, kept] {
            InventoryItemEntry* c = kept.get();
            if (!c || !c->item()) return;
            const ItemData copy = *c->item();
            _show_item_details(&copy);
        });
    }
}

void InventoryMenu::refresh_currency() {
    const PlayerInventory* inv = _inventory.get();
    if (_sivres) _sivres->set_text(std::to_string(inv ? inv->sivres : 0));
}

void InventoryMenu::refresh_bag_bar() {
    const PlayerInventory* inv = _inventory.get();
    const size_t entries = inv ? inv->items.size() : 0;
    // The label is created together with the bar, so this one test covers both.
    if (!_bag_bar) return;
    _bag_bar->set_value(static_cast<double>(entries));
    // The fill colour depends on how full the bag is, so the style is replaced on each refresh
    // along with the value.
    _bag_bar->override_style("filled", NpcUI::style(bag_bar_color(entries), NpcUI::Color(0, 0, 0, 0), 0, 6, 0));
    _bag_label->set_text(
        fill("Sac : %d / %d", {std::to_string(entries), std::to_string(PlayerInventory::MAX_BAG_SLOTS)}));
}

// --- details ---------------------------------------------------------------------------

void InventoryMenu::_show_item_details(const ItemData* item) {
    // The name label stands for the whole card: as long as it has not been built, there is nothing
    // to fill.
    if (!_detail_name) return;
    if (!item) {
        // Emptied before refresh_lock_button runs, which reads _detail_item and hides the button
        // when there is none.
        _detail_item.reset();
        _detail_icon->set_texture(nullptr);
        _detail_name->set_text(Loc::t(EMPTY_DETAIL_NAME));
        _detail_slot_chip->hide();
        _detail_description->set_text(Loc::t(EMPTY_DETAIL_HINT));
        NpcUI::clear(_detail_stats);
        refresh_lock_button();
        _set_panel->hide();
        return;
    }
    // The copy is stored first because the lock button and the set panel read _detail_item and not
    // the argument. From here on, everything shown comes from that copy.
    _detail_item = *item;
    const ItemData& shown = *_detail_item;
    refresh_lock_button();
    _detail_icon->set_texture(InventoryItemEntry::icon_of(shown));
    _detail_name->set_text(Loc::t(shown.item_name));
    // Equipment is named by its slot kind, other items by their bag category. A cosmetic hat thus
    // reads "Coiffe (cosmétique)" in the source language.
    std::string chip = Loc::t(shown.category == Category::EQUIPMENT ? equip_slot_label(shown.equip_slot)
                                                                    : category_label(shown.category));
    if (shown.is_cosmetic) chip += Loc::t(" (cosmétique)");
    _detail_slot->set_text(chip);
    _detail_slot_chip->show();
    _detail_description->set_text(Loc::t(shown.description));
    fill_detail_lines(shown);
    refresh_set_panel();
}

void InventoryMenu::fill_detail_lines(const ItemData& item) {
    NpcUI::clear(_detail_stats);
    UiBox& lines = *_detail_stats;
    if (item.is_cosmetic) {
        text_line(lines, Loc::t("Cosmétique : change seulement l'apparence, aucun bonus."), 13, STAT_TEXT_COLOR);
    } else if (item.category == Category::EQUIPMENT) {
        text_line(lines, fill("Niveau requis: %d", {std::to_string(item.level_required)}), 13, STAT_TEXT_COLOR);
        // A negative quality means there is none to show and leaves the line out. The value is a
        // fraction, so 0.874 is shown as 87 %.
        const double quality = ItemFilterBar::roll_quality(&item);
        if (quality >= 0)
            text_line(lines, fill("Qualité du jet : %d %%", {std::to_string(std::llround(quality * 100))}), 13,
                      STAT_TEXT_COLOR);
    }
    if (item.locked) icon_line(lines, StatIcons::lock_texture(), Loc::t(StatIcons::LOCKED_TEXT), STAT_TEXT_COLOR);
    for (std::string_view stat : BONUS_STATS) {
        const double value = item.get_stat(stat);
        if (value == 0.0) continue;
        // One line joins the value with the item's range and over-maximum suffixes. The badge is
        // added only on the line whose stat is the item's mystic_stat.
        const std::string text = StatIcons::stat_label(stat, value) + StatIcons::stat_range_suffix(item, stat) +
                                 StatIcons::overmax_suffix(item, stat);
        const engine::Color colour = StatIcons::kind_color(StatIcons::stat_kind(&item, stat, value), STAT_TEXT_COLOR);
        icon_line(lines, StatIcons::stat_icon(stat), text, colour,
                  item.mystic_stat == stat ? StatIcons::mystic_line_badge() : nullptr);
    }
    // This line is for an item that is itself a gem and tells what it gives once socketed; the
    // block after it is for an item that carries a gem.
    if (item.is_gem())
        icon_line(lines, StatIcons::stat_icon(GemSystem::stat_of(item.gem_type)),
                  Loc::t("Enchâssée : ") + GemSystem::bonus_text(item.gem_type, item.gem_rank, StatIcons::vocabulary()),
                  STAT_TEXT_COLOR);
    if (const auto& gem = item.socketed_gem()) {
        const GemBonus bonus = GemSystem::bonus_of_path(gem->resource_path);
        // A gem path that leads to no bonus adds no line.
        if (!bonus.empty())
            icon_line(lines, StatIcons::stat_icon(bonus.stat),
                      fill("Gemme %s : %s", {Loc::t(gem->item_name), StatIcons::stat_label(bonus.stat, bonus.value)}),
                      STAT_TEXT_COLOR);
    }
}

void InventoryMenu::refresh_lock_button() {
    if (!_lock_button) return;
    // A hero's own item is locked from its own inventory, not from here.
    const HeroEquipProxy* hero = _hero_tabs && _hero_tabs->hero_slot() >= 0 ? _hero_tabs->proxy() : nullptr;
    // The same item can be lockable on the leader's tab and not on a hero's, so this depends on
    // the selected tab as well as on the item.
    const bool heros_own = hero && _detail_item && !hero->slot_of_uid(_detail_item->uid).empty();
    const bool lockable = _detail_item && _detail_item->can_lock() && !heros_own;
    _lock_button->set_visible(lockable);
    if (!lockable) return;
    const bool locked = _detail_item->locked;
    // Sets the state from the item, overriding whatever the toggle did on the click.
    _lock_button->set_pressed(locked);
    _lock_button->set_modulate(engine::Color(1, 1, 1, locked ? 1.0 : UNLOCKED_ALPHA));
    _lock_button->set_tooltip(std::string(locked ? LOCKED_TIP : UNLOCKED_TIP));
}

void InventoryMenu::press_lock() {
    PlayerInventory* inv = _inventory.get();
    // The shown item is only a copy and may be out of date, so the current one is looked up by uid
    // before its lock state is read.
    const ItemData* held =
        inv && _detail_item && _detail_item->uid > 0 ? inv->find_by_uid(_detail_item->uid, true) : nullptr;
    if (!held || !held->can_lock()) {
        refresh_lock_button();
        return;
    }
    // Both values are taken before the request, which may change the inventory; after it, held is
    // no longer used and the item is looked up again by uid.
    const int64_t uid = held->uid;
    const bool wanted = !held->locked;
    // Online the button keeps its look until the server's answer is in the mirror.
    if (!inv->request_set_locked(uid, wanted)) {
        refresh_lock_button();
        return;
    }
    // Redraws from whatever the inventory now holds, so the button follows the real lock state,
    // whether or not the request has already changed it.
    if (const ItemData* again = inv->find_by_uid(uid, true)) {
        const ItemData copy = *again;
        _show_item_details(&copy);
    }
}

void InventoryMenu::refresh_set_panel() {
    if (!_set_panel) return;
    PlayerInventory* inv = _inventory.get();
    const HeroEquipProxy* hero = _hero_tabs && _hero_tabs->hero_slot() >= 0 ? _hero_tabs->proxy() : nullptr;
    const ItemSet* set = nullptr;
    // Only a worn item shows its set. On a hero tab this means worn by that hero, so an item on
    // the leader does not count there.
    const bool worn = _detail_item && _detail_item->uid > 0 &&
                      (hero ? !hero->slot_of_uid(_detail_item->uid).empty()
                            : inv && !inv->equipped_slot_of(_detail_item->uid).empty());
    if (worn) set = _detail_item->item_set.get();
    if (!set) {
        _set_panel->hide();
        return;
    }
    _set_panel->show();
    const auto pieces = set->get_items();
    // A set here means the item is worn, and worn without a hero implies an inventory, so inv can
    // be used in this part without another test. Changing the condition above would break that.
    const int64_t count = hero ? hero->get_equipped_set_count(set) : inv->get_equipped_set_count(set);
    _set_name->set_text(Loc::t(set->set_name));
    _set_count->set_text(fill("%d / %d équipé(s)", {std::to_string(count), std::to_string(pieces.size())}));
    NpcUI::clear(_set_effects);
    // Tells whether any stat has a bonus at this count. If none does, the text below names the
    // count, so the area is not left blank.
    bool any = false;
    for (std::string_view stat : BONUS_STATS) {
        const double bonus = set->bonus_at(stat, count);
        if (bonus == 0.0) continue;
        any = true;
        // The two columns are narrow: their lines do not wrap.
        icon_line(*_set_effects, StatIcons::stat_icon(stat), StatIcons::stat_label(stat, bonus), STAT_TEXT_COLOR,
                  nullptr, 13, false);
    }
    if (!any)
        text_line(*_set_effects, fill("Aucun bonus à %d pièce(s).", {std::to_string(count)}), 14, STAT_TEXT_COLOR);
    NpcUI::clear(_set_items);
    for (const auto& piece : pieces) {
        if (!piece) continue;
        auto* icon = _set_items->add_child(std::make_unique<SetPieceIcon>());
        // A piece counts as worn when anything equipped comes from the same template path,
        // whatever its uid.
        icon->setup(InventoryItemEntry::icon_of(*piece), Loc::t(piece->item_name),
                    hero ? hero->has_equipped_from_template(piece->record_path())
                         : inv->has_equipped_from_template(piece->record_path()));
    }
}

// --- per frame -------------------------------------------------------------------------

void InventoryMenu::set_mouse_passes(bool passes) {
    // update calls this on every frame, so an unchanged state returns at once.
    if (passes == _mouse_passes) return;
    _mouse_passes = passes;
    if (_backdrop) _backdrop->set_pointer_mode(passes ? PointerMode::Ignore : PointerMode::Consume);
    // The window's own mode is saved once, before the first change, and put back when the pointer
    // should no longer pass. Saving it after the change would keep Ignore as the normal mode.
    if (!_root_mode) _root_mode = pointer_mode();
    set_pointer_mode(passes ? PointerMode::Ignore : *_root_mode);
}

void InventoryMenu::update(double delta) {
    NpcWindow::update(delta);
    if (!is_visible()) return;
    engine::NodeTree* t = tree();
    auto* router = t ? dynamic_cast<engine::UiEventRouter*>(t->first_in_group(engine::UiEventRouter::GROUP)) : nullptr;
    // During a drag the window lets the pointer through, so a drop can reach targets behind it.
    // Without an event router it behaves as if nothing were dragged.
    set_mouse_passes(router && router->is_dragging());
    // The marked rebuild happens here and not inside the signal handlers, so many changes in a
    // frame cost one pass and a cell is not removed by the mark while it is still handling its own
    // press.
    if (_grid_dirty) rebuild_grid();
}

}  // namespace velmora::game
