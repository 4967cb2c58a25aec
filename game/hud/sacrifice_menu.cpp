/*
 * Lets the player choose an item to improve, stage copies of it and send them off to be consumed.
 * press_item fills the target first and the copies after it, remove_sacrifice and change_target
 * take those steps back, and all three end in a rebuild that shows the new state. Items are kept
 * as uids and looked up in the bag at each use, so one that has left the bag is noticed rather
 * than reached through a stale pointer. A target of 0 means none is chosen, and copies only have
 * meaning beside a target.
 */
#include "game/hud/sacrifice_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/sacrifice_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

SacrificeMenu::SacrificeMenu()
    : ServiceMenu(NODE_NAME, {"Bibliothécaire",
                              "Améliore un équipement en sacrifiant ses semblables",
                              {920, 600},
                              430,
                              false,
                              true,
                              {},
                              false}) {}

// Both go together, because the copies were accepted for that one target and may not suit another.
void SacrificeMenu::reset() {
    _target = 0;
    _copies.clear();
}

// Brings the choice back in line with the bag. With target 7 and copies 8 and 9, losing 8 leaves 7
// with 9, while losing 7 clears everything. Without a bag nothing stays chosen.
void SacrificeMenu::resolve() {
    PlayerInventory* bag = inventory();
    if (!bag || !bag->find_by_uid(_target)) reset();
    std::erase_if(_copies, [bag](int64_t uid) { return !bag || !bag->find_by_uid(uid); });
}

// One handler serves both steps: without a target the press chooses it, and with one the press
// stages a copy. A uid the bag no longer holds is ignored, as a tile may still show an item that
// has just gone.
void SacrificeMenu::press_item(int64_t uid) {
    PlayerInventory* bag = inventory();
    const ItemData* item = bag ? bag->find_by_uid(uid) : nullptr;
    if (!item) return;
    // The old message is cleared before the checks, so that one raised below stays visible.
    say("", true);
    if (!_target) {
        // A pet can become the target only once it is maxed; until then the press just reports its
        // kills against the number needed.
        if (item->is_pet() && !SacrificeSystem::is_pet_maxed(*item))
            say(engine::format_text(Loc::t(PET_NOT_MAXED_TEXT).c_str(), static_cast<int>(item->pet_kills),
                                    static_cast<int>(item->pet_kills_to_max)),
                false);
        else
            _target = uid;
    } else if (uid != _target && std::find(_copies.begin(), _copies.end(), uid) == _copies.end() &&
               SacrificeSystem::can_sacrifice(bag->find_by_uid(_target), item)) {
        // Reached only by an item that is neither the target nor already staged and that
        // can_sacrifice accepts; other presses change nothing. Testing the size before adding
        // keeps _copies within SACRIFICE_SLOT_COUNT, which the row of places in build_detail
        // counts on.
        if (_copies.size() < static_cast<size_t>(SACRIFICE_SLOT_COUNT))
            _copies.push_back(uid);
        else
            say(SLOTS_FULL_TEXT, false);
    }
    rebuild();
}

// The rebuild offers the item in the left list again, since that list leaves out only the target
// and what is staged.
void SacrificeMenu::remove_sacrifice(int64_t uid) {
    std::erase(_copies, uid);
    rebuild();
}

void SacrificeMenu::change_target() {
    reset();
    rebuild();
}

void SacrificeMenu::build_list(engine::UiBox& list) {
    PlayerInventory& bag = *inventory();
    // Null while no target is chosen, and that picks the title, the hint and the filter for the
    // whole list.
    const ItemData* target = bag.find_by_uid(_target);
    NpcUI::section(&list, target ? "Objets du même type à sacrifier" : "Ton équipement");
    if (target)
        NpcUI::hint(&list, engine::format_text(Loc::t("Clique les exemplaires de \"%s\" à sacrifier (%d max).").c_str(),
                                               Loc::t(target->item_name).c_str(), SACRIFICE_SLOT_COUNT));
    else
        NpcUI::hint(&list,
                    "Clique d'abord l'objet (ou le familier au plafond de nourrissage) à améliorer, puis les "
                    "exemplaires identiques à sacrifier.");
    // Without a target every piece of equipment is offered, even one no copy can raise.
    const auto offered = [&](const ItemData& item) {
        if (item.category != ItemData::Category::EQUIPMENT || item.uid == _target) return false;
        // Staged copies appear in the detail instead, so each item shows in one place at a time.
        if (std::find(_copies.begin(), _copies.end(), item.uid) != _copies.end()) return false;
        return !target || SacrificeSystem::can_sacrifice(target, &item);
    };
    const std::vector<const ItemData*> items = listed(offered);
    engine::UiGrid* grid = NpcUI::grid(&list, 6);
    for (const ItemData* shown : items) {
        const std::string gem = shown->socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(shown->icon), "", "", gem.empty() ? nullptr : engine::Texture::try_load(gem),
            false, StatIcons::item_tooltip_text(*shown), StatIcons::item_frame_color(shown), shown);
        tile->set_name("Item" + std::to_string(shown->uid));
        // The callback keeps the uid rather than the item pointer, because the bag may change
        // between drawing and press.
        const int64_t uid = shown->uid;
        tile->pressed.connect(this, [this, uid] { press_item(uid); });
        grid->add_child(std::move(tile));
    }
    if (!items.empty()) return;
    // A search text is named as the reason for an empty list before the lack of copies is, since
    // the search may be what hides them. With neither a search nor a target the list stays empty
    // without a hint.
    const std::string search = filter_bar() ? filter_bar()->search_text() : std::string();
    if (!search.empty())
        NpcUI::hint(&list,
                    engine::format_text(Loc::t("Aucun équipement ne correspond à \"%s\".").c_str(), search.c_str()));
    else if (target)
        NpcUI::hint(&list, "Tu n'as aucun autre exemplaire de cet objet (sans gemme enchâssée ni verrou) à sacrifier.");
}

void SacrificeMenu::build_detail(engine::UiBox& detail) {
    PlayerInventory& bag = *inventory();
    NpcUI::section(&detail, "Amélioration par sacrifice");
    const ItemData* target = bag.find_by_uid(_target);
    if (!target) {
        NpcUI::placeholder(&detail,
                           "Choisis l'équipement à améliorer.\nChaque exemplaire sacrifié rapproche ses "
                           "statistiques de leur plafond, avec des rendements décroissants.");
        return;
    }
    std::vector<NpcUI::CardLine> lines;
    const auto entries = StatIcons::item_tooltip_entries(*target);
    // The first tooltip entry is left out, and the card takes its title from item_name. Starting
    // at 1 also copes with an empty list, as the loop then does not run.
    for (size_t i = 1; i < entries.size(); ++i) lines.push_back({entries[i].first, entries[i].second});
    const std::string gem = target->socketed_gem_icon();
    detail.add_child(NpcUI::card(engine::Texture::try_load(target->icon), Loc::t(target->item_name), lines,
                                 gem.empty() ? nullptr : engine::Texture::try_load(gem)));
    detail
        .add_child(NpcUI::label(engine::format_text(Loc::t("À sacrifier (%d / %d)").c_str(),
                                                    static_cast<int>(_copies.size()), SACRIFICE_SLOT_COUNT),
                                15))
        ->set_auto_translate(UiControl::AutoTranslate::Off);
    // As many columns as there are places, so staged copies and free tiles together fill one row.
    engine::UiGrid* places = NpcUI::grid(&detail, SACRIFICE_SLOT_COUNT);
    for (int64_t uid : _copies) {
        const ItemData* copy = bag.find_by_uid(uid);
        if (!copy) continue;
        auto tile =
            std::make_unique<NpcUI::Tile>(engine::Texture::try_load(copy->icon), "", "", nullptr, false,
                                          StatIcons::item_tooltip_text(*copy) + "\n" + Loc::t("(clique pour retirer)"),
                                          StatIcons::item_frame_color(copy), copy);
        tile->set_name("Staged" + std::to_string(uid));
        tile->pressed.connect(this, [this, uid] { remove_sacrifice(uid); });
        places->add_child(std::move(tile));
    }
    // Starts at the number staged, so each copy takes the place of one free tile, and a full row
    // adds none.
    for (size_t free = _copies.size(); free < static_cast<size_t>(SACRIFICE_SLOT_COUNT); ++free)
        places->add_child(std::make_unique<NpcUI::Tile>(nullptr, "", "", nullptr, true))->set_name("Free");
    // The preview needs at least one copy to compute from. The same condition enables the action
    // button below, and sacrifice tests it again.
    if (_copies.empty())
        detail.add_child(NpcUI::wrapped(engine::format_text(Loc::t("Dépose au moins un exemplaire de \"%s\" à "
                                                                   "sacrifier.")
                                                                .c_str(),
                                                            Loc::t(target->item_name).c_str()),
                                        13, NpcUI::COL_MUTED));
    else
        add_preview(detail, *target);
    // With a target set, the list offers only copies and a press there cannot replace the target,
    // so this button is the way back to the first step.
    detail.add_child(NpcUI::button("Changer d'objet", false))->pressed.connect(this, [this] { change_target(); });
    NpcUI::action_button(&detail, SACRIFICE_TEXT, !_copies.empty(), [this] { sacrifice(); })->set_name("Action");
}

// Asks SacrificeSystem what the staged copies would give and adds one line per stat. The item
// pointers gathered here are used only within this call, so they cannot go stale.
void SacrificeMenu::add_preview(engine::UiBox& detail, const ItemData& target) const {
    const PlayerInventory& bag = *inventory();
    std::vector<const ItemData*> copies;
    for (int64_t uid : _copies)
        if (const ItemData* copy = bag.find_by_uid(uid)) copies.push_back(copy);
    auto box = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Preview");
    box->set_spacing(4);
    box->add_child(NpcUI::label("Aperçu", 15, NpcUI::COL_WOOD));
    const auto icon = engine::Texture::try_load(target.icon);
    for (const auto& [stat, line] : SacrificeSystem::preview_sacrifice(target, copies)) {
        auto stat_icon = StatIcons::stat_icon(stat);
        const std::string text = engine::format_text(Loc::t(PREVIEW_LINE).c_str(), fmt(line.before).c_str(),
                                                     fmt(line.after).c_str(), fmt(line.cap).c_str());
        // A stat without an icon of its own borrows the target's picture. The colour marks a real
        // gain: 10 to 12 is highlighted, while 20 to 20 keeps the plain text colour.
        box->add_child(NpcUI::icon_line(stat_icon ? stat_icon : icon, text,
                                        line.after > line.before ? NpcUI::COL_OK : NpcUI::COL_TEXT))
            ->set_name("Line_" + stat);
    }
    detail.add_child(std::move(box));
}

void SacrificeMenu::sacrifice() {
    PlayerInventory* bag = inventory();
    const ItemData* target = bag ? bag->find_by_uid(_target) : nullptr;
    if (!target || _copies.empty()) return;
    // The uid and the copies are taken by value because the fields are cleared further down while
    // the callbacks may still need them.
    const int64_t uid = _target;
    const std::vector<int64_t> copies = _copies;
    // Built before the request goes out, while the target pointer is known to be good.
    const std::string success = engine::format_text(Loc::t(SACRIFICED_TEXT).c_str(), static_cast<int>(copies.size()),
                                                    Loc::t(target->item_name).c_str());
    engine::NodeRef<PlayerCharacter> who(avatar());
    // Emptied before sending, so a second press finds nothing staged and returns early.
    _copies.clear();
    send([bag, uid, copies] { return bag->request_sacrifice(uid, copies); },
         [who, copies] {
             PlayerCharacter* a = who.get();
             if (!a) return false;
             // Done only when every copy has left the bag: with 8 and 9 sent, a bag that still
             // holds 9 is not there yet. A missing avatar counts as not done either.
             for (int64_t copy : copies)
                 if (a->inventory().find_by_uid(copy)) return false;
             return true;
         },
         success, PlayerInventory::SACRIFICE_REFUSED);
    // Online the window goes back to choosing a target; offline the improved one stays.
    if (waiting()) change_target();
}

}  // namespace velmora::game
