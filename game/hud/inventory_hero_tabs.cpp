/*
 * Runs the side column that switches the inventory window between the leader and one of the
 * heroes. refresh_tabs makes the buttons from the known hero slots, a press goes through select,
 * which moves _hero_slot and emits selection_changed, and load then fills the proxy from that
 * hero's mirror and redraws the statistics. All of them share _hero_slot, where a negative value
 * means the leader. When the list of heroes may have changed, refresh_tabs has to come before
 * load, because it can put the selection back on the leader.
 */
#include "game/hud/inventory_hero_tabs.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/stat_table.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_equip_proxy.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::Variant;

namespace {

// Takes text that is already translated, so automatic translation is switched off on the label.
// The control returned is the label itself without an icon, and the row around both with one.
UiControl* shown_line(engine::Node& parent, const std::string& translated, int size, engine::Color colour,
                      std::shared_ptr<const engine::Texture> icon = nullptr) {
    auto label = NpcUI::label(translated, size, colour);
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    if (!icon) return parent.add_child(std::move(label));
    auto* row = parent.add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Line"));
    row->set_spacing(6);
    row->add_child(StatIcons::make_icon(std::move(icon)));
    row->add_child(std::move(label));
    return row;
}

void divider(engine::Node& parent) {
    auto* line = parent.add_child(std::make_unique<engine::UiPanel>("Divider"));
    line->set_style(NpcUI::style(NpcUI::COL_SOFT_BORDER, NpcUI::Color(0, 0, 0, 0), 0, 0, 0));
    line->set_requested_minimum(engine::Vec2(0, 2));
}

// A missing key, a value that is not a number and a non-finite one all give 0, so the rounding in
// rebuild_stats gets a finite input.
double number(const Variant& block, const char* key) {
    auto it = block.find(key);
    return it != block.end() && it->is_number() && std::isfinite(it->get<double>()) ? it->get<double>() : 0.0;
}

}  // namespace

InventoryHeroTabs::InventoryHeroTabs() : UiBox(Orientation::Vertical, "HeroSide") {
    set_spacing(10);
    _proxy = add_child(std::make_unique<HeroEquipProxy>());
    auto* column = add_child(std::make_unique<UiBox>(Orientation::Vertical, "HeroTabs"));
    column->set_spacing(static_cast<int>(TAB_GAP));
    column->hide();
    _column = column;
    auto* panel = add_child(std::make_unique<engine::UiPanel>("HeroStatsPanel"));
    panel->set_style(NpcUI::style(NpcUI::COL_DETAIL, NpcUI::COL_SOFT_BORDER, 1, 8, 10));
    panel->set_v_flags(CELL_EXPAND_FILL);
    panel->hide();
    auto* box = panel->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Lines"));
    box->set_spacing(4);
    _stats = box;
    // The whole column stays hidden until refresh_tabs finds at least one hero slot.
    hide();
}

// A slot known from both sources is listed once: present heroes 0 and 2 with mirrors for 2 and 1
// give 0, 1, 2. Outside a node tree the list is empty.
std::vector<int> InventoryHeroTabs::hero_slots() const {
    engine::NodeTree* t = tree();
    if (!t) return {};
    std::vector<int> slots = HeroOrderInput::present_slots(*t);
    if (HeroManager* heroes = HeroOrderInput::heroes(*t))
        for (int slot : heroes->mirror_slots())
            if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
    std::sort(slots.begin(), slots.end());
    return slots;
}

std::vector<engine::UiButton*> InventoryHeroTabs::tabs() const {
    std::vector<engine::UiButton*> out;
    // Buttons waiting for deletion are left out. After refresh_tabs the old and new buttons sit in
    // the column together until the old ones go, and they can carry the same names.
    if (UiBox* column = _column.get())
        for (int i = 0; i < column->child_count(); ++i)
            if (auto* tab = dynamic_cast<engine::UiButton*>(column->child(i)); tab && !tab->is_queued_for_deletion())
                out.push_back(tab);
    return out;
}

bool InventoryHeroTabs::refresh_tabs(const std::string& leader_name) {
    _leader_name = leader_name;
    UiBox* column = _column.get();
    engine::NodeTree* t = tree();
    if (!column || !t) return false;
    // A tab may be the one being pressed: the old ones go at the end of the frame.
    for (engine::UiButton* old : tabs()) {
        old->hide();
        old->delete_later();
    }
    const std::vector<int> slots = hero_slots();
    // With hero 2 selected and only slots 0 and 1 left, this is true and the selection becomes -1.
    // It happens before the buttons are made, so that the leader's tab gets the active look. No
    // signal is emitted: the caller acts on the return value.
    const bool fell_back = _hero_slot >= 0 && std::find(slots.begin(), slots.end(), _hero_slot) == slots.end();
    if (fell_back) _hero_slot = -1;
    set_visible(!slots.empty());
    column->set_visible(!slots.empty());
    if (slots.empty()) return fell_back;
    engine::NodeRef<InventoryHeroTabs> self(this);
    auto tab = [&](int slot, const std::string& text) {
        auto* b = column->add_child(NpcUI::button(text, false));
        b->set_auto_translate(AutoTranslate::Off);
        b->set_focus_mode(FocusMode::Never);
        b->set_requested_minimum(engine::Vec2(0, TAB_HEIGHT));
        // The name is the key by which select and InventoryMenu find a tab again. It holds the raw
        // slot while the text counts from one: slot 2 is "HeroTab2" but is shown as number 3.
        b->set_name(slot < 0 ? "LeaderTab" : "HeroTab" + std::to_string(slot));
        NpcUI::set_tab_active(*b, slot == _hero_slot);
        b->pressed.connect(this, [self, slot] {
            if (InventoryHeroTabs* tabs = self.get()) tabs->select(slot);
        });
    };
    tab(-1, Loc::t("Meneur") + (leader_name.empty() ? std::string() : " : " + leader_name));
    for (int slot : slots)
        tab(slot,
            engine::format_text(Loc::t("Héros %d").c_str(), slot + 1) + " : " + HeroOrderInput::hero_name(*t, slot));
    return fell_back;
}

// The slot and the look of the tabs are both up to date before the signal goes out, so a listener
// can read hero_slot() at once. Nothing is loaded here: the listener has to call load.
void InventoryHeroTabs::select(int slot) {
    if (slot == _hero_slot) return;
    _hero_slot = slot;
    for (engine::UiButton* tab : tabs())
        NpcUI::set_tab_active(*tab,
                              tab->name() == (slot < 0 ? std::string("LeaderTab") : "HeroTab" + std::to_string(slot)));
    selection_changed.emit();
}

void InventoryHeroTabs::load(PlayerInventory* leader) {
    HeroEquipProxy* proxy = _proxy.get();
    engine::NodeTree* t = tree();
    auto* panel = _stats.get() ? dynamic_cast<UiControl*>(_stats->get_parent()) : nullptr;
    if (panel) panel->set_visible(_hero_slot >= 0);
    // On the leader's tab the proxy keeps what it held before, so hero_slot() has to be tested
    // before its content is taken as the selected hero's.
    if (!proxy || _hero_slot < 0 || !t) return;
    proxy->slot = _hero_slot;
    proxy->leader_inventory = leader;
    HeroManager* heroes = HeroOrderInput::heroes(*t);
    proxy->load_mirror(heroes ? heroes->mirror(_hero_slot) : Variant::object());
    rebuild_stats();
}

void InventoryHeroTabs::rebuild_stats() {
    UiBox* box = _stats.get();
    engine::NodeTree* t = tree();
    if (!box || !t) return;
    NpcUI::clear(box);
    const int slot = _hero_slot;
    shown_line(*box, HeroOrderInput::hero_name(*t, slot), 17, NpcUI::COL_WOOD);
    const std::string class_id = HeroOrderInput::hero_class(*t, slot);
    std::string class_name;
    // A class without a display name shows its id. An id that is not in CLASSES leaves the name
    // empty, so the level line ends after the dash.
    if (auto it = SaveManager::CLASSES.find(class_id); it != SaveManager::CLASSES.end())
        class_name = Loc::t(engine::variant_string(*it, "display_name", class_id));
    shown_line(*box,
               Loc::fill(Loc::t("Niveau %d — %s"), {std::to_string(HeroOrderInput::hero_level(*t, slot)), class_name}),
               13, NpcUI::COL_TEXT);
    divider(*box);
    HeroManager* heroes = HeroOrderInput::heroes(*t);
    const Variant mirror = heroes ? heroes->mirror(slot) : Variant::object();
    const Variant block = mirror.value("stats", Variant());
    // Until the mirror brings a "stats" object, the panel stops at the header and the waiting
    // line; the next load starts again from an empty box.
    if (!block.is_object()) {
        shown_line(*box, Loc::t(WAITING), 12, NpcUI::COL_MUTED);
        return;
    }
    // The key picks the value in the mirror and the stat only picks the icon. Values are rounded
    // to the nearest whole number, so 149.6 reads 150, and a missing key reads 0.
    auto total = [&](const char* text, const char* key, const char* stat) {
        shown_line(*box, Loc::fill(Loc::t(text), {std::to_string(std::llround(number(block, key)))}), 13,
                   NpcUI::COL_TEXT, StatIcons::stat_icon(stat));
    };
    total("Vitalité : %d", "max_vitality", "vitality_bonus");
    total("Mana : %d", "max_mana", "mana_bonus");
    total("Armure : %d", "armor", "armor_bonus");
    for (std::string_view stat : BONUS_STATS) {
        if (std::find(HERO_STAT_SKIP.begin(), HERO_STAT_SKIP.end(), stat) != HERO_STAT_SKIP.end()) continue;
        auto it = block.find(stat);
        if (it == block.end() || !it->is_number()) continue;
        const double value = it->get<double>();
        // Anything closer to zero than 0.000001 counts as no bonus, which keeps the remains of
        // floating-point sums from making a line. A value of -3 passes and takes the malus colour.
        if (!std::isfinite(value) || std::abs(value) < 1e-6) continue;
        shown_line(*box, StatIcons::stat_label(stat, value), 13, value < 0 ? StatIcons::MALUS_COLOR : NpcUI::COL_TEXT,
                   StatIcons::stat_icon(stat));
    }
    divider(*box);
    auto note = NpcUI::wrapped(Loc::t(NOTE), 11, NpcUI::COL_MUTED);
    note->set_auto_translate(AutoTranslate::Off);
    box->add_child(std::move(note));
}

}  // namespace velmora::game
