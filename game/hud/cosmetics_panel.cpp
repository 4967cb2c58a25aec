/*
 * Lays out a title picker above a two-column grid of cosmetic slots, built once in the constructor
 * and only refilled afterwards. The slots get their inventory through setup_slots, and
 * refresh_titles both remembers the avatar and rebuilds the list from it. choose_title works on
 * that remembered avatar. Both title methods share one numbering: entry 0 means no title, and
 * entry n is owned title n - 1.
 */
#include "game/hud/cosmetics_panel.hpp"

#include <algorithm>

#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "game/hud/equip_slot_ui.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

void divider(engine::UiBox& box) {
    auto* line = box.add_child(std::make_unique<engine::UiColorBlock>(NpcUI::COL_SOFT_BORDER, "Divider"));
    line->set_requested_minimum(engine::Vec2(0, 2));
}

}  // namespace

CosmeticsPanel::CosmeticsPanel() : UiBox(Orientation::Vertical, "CosmeticsPanel") {
    set_spacing(6);
    set_requested_minimum(engine::Vec2(220, 0));
    auto* title = add_child(NpcUI::label("Titres & cosmétiques", 17, NpcUI::COL_WOOD));
    title->set_h_align(engine::UiLabel::HAlign::Center);
    divider(*this);
    add_child(NpcUI::label("Titre affiché", 14, HEADER_COLOR));
    auto list = std::make_unique<engine::UiOptionButton>("TitleList");
    list->set_requested_minimum(engine::Vec2(0, 30));
    // The one entry that needs translating goes through Loc::t by hand in refresh_titles, so the
    // list itself must leave its texts alone.
    list->set_auto_translate(AutoTranslate::Off);
    // Connected while the local pointer still owns the list; moving it into the panel below
    // changes the owner, not the address.
    list->item_selected.connect(list.get(), [this](int index) { choose_title(index); });
    _titles = add_child(std::move(list));
    _hint = add_child(
        NpcUI::wrapped("Tu n'as encore aucun titre : ils se gagnent en jeu, lors d'événements.", 12, STAT_TEXT_COLOR));
    divider(*this);
    add_child(NpcUI::label("Cosmétiques", 14, HEADER_COLOR));
    auto* grid = NpcUI::grid(this, 2);
    for (size_t i = 0; i < COSMETIC_SLOT_ORDER.size(); ++i) {
        const CosmeticSlot& entry = COSMETIC_SLOT_ORDER[i];
        auto* cell = grid->add_child(std::make_unique<engine::UiBox>(Orientation::Vertical, "Cell"));
        cell->set_spacing(2);
        const std::string caption = Loc::t(entry.caption);
        auto* slot =
            cell->add_child(std::make_unique<EquipSlotUI>(std::string(entry.id), caption + Loc::t(" (cosmétique)")));
        slot->set_h_flags(CELL_CENTER);
        // Plain pointers for later setup; the cells own the slots. The array follows
        // COSMETIC_SLOT_ORDER.
        _slots[i] = slot;
        auto* label = cell->add_child(NpcUI::label(std::string(entry.caption), 12, STAT_TEXT_COLOR));
        label->set_h_align(engine::UiLabel::HAlign::Center);
    }
    add_child(
        NpcUI::wrapped("Glisse un objet cosmétique sur un emplacement : il remplace l'apparence de ton "
                       "équipement, sans changer tes bonus.",
                       12, STAT_TEXT_COLOR));
}

void CosmeticsPanel::setup_slots(PlayerInventory* inventory) {
    for (EquipSlotUI* slot : _slots) slot->setup(inventory);
}

// Accepts null: the list then holds only the "no title" entry, is disabled, and the hint shows,
// just as for an avatar without titles.
void CosmeticsPanel::refresh_titles(PlayerCharacter* player) {
    _player = player;
    _titles->clear_items();
    _titles->add_item(Loc::t(NO_TITLE_LABEL), 0);
    const std::vector<std::string> owned = player ? player->progression().titles : std::vector<std::string>{};
    // Titles are shown as they stand, never translated.
    for (size_t i = 0; i < owned.size(); ++i) _titles->add_item(owned[i], static_cast<int>(i + 1));
    // With titles A and B owned and B active, the search stops at position 1 and entry 2 is
    // selected. An active title that is not among those owned falls back to entry 0.
    int selected = 0;
    if (player && !player->progression().active_title.empty())
        if (auto it = std::find(owned.begin(), owned.end(), player->progression().active_title); it != owned.end())
            selected = static_cast<int>(it - owned.begin()) + 1;
    _titles->select(selected);
    _titles->set_disabled(owned.empty());
    _hint->set_visible(owned.empty());
}

// Entry 0 or below asks for an empty title; with three titles owned, entry 3 asks for the one at
// position 2, and entry 4 asks for nothing. The rebuild at the end puts the selection back on the
// title the avatar has now, so a choice not yet granted does not linger in the list.
void CosmeticsPanel::choose_title(int index) {
    PlayerCharacter* player = _player.get();
    if (!player) return;
    const std::vector<std::string>& owned = player->progression().titles;
    if (index <= 0)
        player->progression().request_set_title("");
    else if (static_cast<size_t>(index) <= owned.size())
        player->progression().request_set_title(owned[static_cast<size_t>(index - 1)]);
    // The list shows the choice once the titles come back.
    refresh_titles(player);
}

}  // namespace velmora::game
