/*
 * Draws the two columns of the reroll window and sends the reroll request. The choice lives in
 * three fields: the item's uid, the stat of the chosen line and whether the button is armed.
 * Picking an item or a line changes them and calls `rebuild`, and the build methods read them back
 * to mark what is selected and to decide how much of the detail appears. Items are looked up in
 * the bag by uid at each use, so no pointer to one is kept between two builds.
 */
#include "game/hud/mystic_menu.hpp"

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/item_record.hpp"
#include "game/data/mystic_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

MysticMenu::MysticMenu()
    : ServiceMenu(NODE_NAME,
                  {"La Mystique", "Régénère une ligne de stat de tes équipements", {960, 660}, 400, true, true}) {}

void MysticMenu::reset() {
    _item = 0;
    _stat.clear();
    _armed = false;
}

void MysticMenu::resolve() {
    // An item that has left the bag takes its chosen line and the armed state with it. A uid of 0
    // means nothing is chosen, so there is nothing to drop.
    if (_item && (!inventory() || !inventory()->find_by_uid(_item))) reset();
}

void MysticMenu::select_item(int64_t uid) {
    _item = uid;
    // A line belongs to the item it was picked on, so a new item starts without one and with the
    // button disarmed.
    _stat.clear();
    _armed = false;
    say("", true);
    rebuild();
}

void MysticMenu::select_stat(const std::string& stat) {
    _stat = stat;
    // Disarming here keeps a first press made for one line from confirming another.
    _armed = false;
    say("", true);
    rebuild();
}

void MysticMenu::build_list(engine::UiBox& list) {
    engine::UiGrid* grid = NpcUI::grid(&list, 6);
    for (const ItemData* listed_item : listed([](const ItemData& i) { return MysticSystem::can_use(&i); })) {
        const ItemData& item = *listed_item;
        const std::string gem = item.socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item.icon), "", "Niv. " + std::to_string(item.level_required),
            gem.empty() ? nullptr : engine::Texture::try_load(gem), false, StatIcons::item_tooltip_text(item),
            StatIcons::item_frame_color(&item), &item);
        tile->set_name("Item" + std::to_string(item.uid));
        tile->set_selected(item.uid == _item);
        // The handler keeps a copy of the uid rather than the reference, which is only good while
        // this list is being built.
        const int64_t uid = item.uid;
        tile->pressed.connect(this, [this, uid] { select_item(uid); });
        grid->add_child(std::move(tile));
    }
}

void MysticMenu::build_detail(engine::UiBox& detail) {
    PlayerInventory& bag = *inventory();
    const ItemData* item = _item ? bag.find_by_uid(_item) : nullptr;
    if (!item) {
        NpcUI::placeholder(&detail, "Choisis un équipement à gauche.");
        return;
    }
    detail.add_child(NpcUI::label(item->item_name, 18, NpcUI::COL_WOOD));
    NpcUI::section(&detail, "Ligne à régénérer");
    engine::UiGrid* lines = NpcUI::grid(&detail, 2);
    for (const std::string& stat : MysticSystem::rerollable_stats(*item)) {
        auto* button = lines->add_child(NpcUI::button(StatIcons::stat_name(stat), stat == _stat));
        button->set_name("Stat_" + stat);
        button->pressed.connect(this, [this, stat] { select_stat(stat); });
    }
    if (_stat.empty()) return;
    const RerollCost cost = MysticSystem::cost_for(*item);
    auto costs = NpcUI::costs_box();
    costs->add_child(NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", bag.sivres, cost.sivres));
    // One shortage settles it: with 500 sivres for a cost of 300 but 4 powders out of 5, `enough`
    // turns false and later powders cannot make it true again.
    bool enough = bag.sivres >= cost.sivres;
    for (const auto& [powder, amount] : cost.powders) {
        auto model = ItemData::load_template(powder);
        costs->add_child(NpcUI::cost_row(model ? engine::Texture::try_load(model->icon) : nullptr,
                                         model ? model->item_name : powder, bag.count_of(powder), amount));
        enough = enough && bag.count_of(powder) >= amount;
    }
    detail.add_child(std::move(costs));
    NpcUI::action_button(&detail, _armed ? CONFIRM_TEXT : REROLL_TEXT, enough, [this] {
        reroll();
    })->set_name("Action");
}

void MysticMenu::reroll() {
    PlayerInventory* bag = inventory();
    const ItemData* item = bag && _item ? bag->find_by_uid(_item) : nullptr;
    if (!item || _stat.empty()) return;
    // A reroll cannot be taken back: the first press only arms the button.
    if (!_armed) {
        _armed = true;
        rebuild();
        return;
    }
    // Disarmed before sending, so another reroll takes two presses again.
    _armed = false;
    const int64_t uid = _item;
    const std::string stat = _stat;
    // The written record serves as the witness of success: the second function given to `send`
    // reports true once the item's record differs from this text, and false while the avatar or
    // the item cannot be found.
    const std::string before = ItemRecord::write(*item).dump();
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, uid, stat] { return bag->request_mystic(uid, stat); },
         [who, uid, before] {
             PlayerCharacter* a = who.get();
             const ItemData* now = a ? a->inventory().find_by_uid(uid) : nullptr;
             return now && ItemRecord::write(*now).dump() != before;
         },
         REROLLED_TEXT, PlayerInventory::MYSTIC_REFUSED);
}

}  // namespace velmora::game
