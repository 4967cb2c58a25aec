/*
 * Lets the player pick several items of the bag and smelt them in one request. The selection is a
 * list of uids, which toggle_item() edits, resolve() prunes after each change of the bag, and both
 * columns read when they are rebuilt. smelt() copies it, clears it and leaves the rest to send(),
 * while _armed records that a large smelt has had its first press.
 */
#include "game/hud/smelt_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/smelt_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

SmeltMenu::SmeltMenu()
    : ServiceMenu(NODE_NAME, {"Forgeron", "Fonds tes équipements en poudre magique", {920, 600}, 430, true, true}) {}

void SmeltMenu::reset() {
    _selected.clear();
    _armed = false;
}

void SmeltMenu::resolve() {
    PlayerInventory* bag = inventory();
    // Items that left the bag drop out of the selection before the columns are rebuilt; without a
    // bag the whole selection goes.
    std::erase_if(_selected, [bag](int64_t uid) { return !bag || !bag->find_by_uid(uid); });
}

void SmeltMenu::toggle_item(int64_t uid) {
    // A selected uid is removed without further test, while a new one must be smeltable.
    auto at = std::find(_selected.begin(), _selected.end(), uid);
    if (at != _selected.end())
        _selected.erase(at);
    else if (inventory() && SmeltSystem::can_smelt(inventory()->find_by_uid(uid)))
        _selected.push_back(uid);
    // The confirmation was given for the former selection, so a large smelt must be armed again.
    _armed = false;
    say("", true);
    rebuild();
}

void SmeltMenu::build_list(engine::UiBox& list) {
    engine::UiGrid* grid = NpcUI::grid(&list, 6);
    for (const ItemData* listed_item : listed([](const ItemData& i) { return SmeltSystem::can_smelt(&i); })) {
        const ItemData& item = *listed_item;
        auto gem = item.socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item.icon), "", "Niv. " + std::to_string(item.level_required),
            gem.empty() ? nullptr : engine::Texture::try_load(gem), false, StatIcons::item_tooltip_text(item),
            StatIcons::item_frame_color(&item), &item);
        tile->set_name("Item" + std::to_string(item.uid));
        tile->set_selected(std::find(_selected.begin(), _selected.end(), item.uid) != _selected.end());
        // The press comes later, when the bag's items may have moved, so the handler keeps the uid
        // and not the item.
        const int64_t uid = item.uid;
        tile->pressed.connect(this, [this, uid] { toggle_item(uid); });
        grid->add_child(std::move(tile));
    }
}

void SmeltMenu::build_detail(engine::UiBox& detail) {
    if (_selected.empty()) {
        NpcUI::placeholder(&detail, "Choisis à gauche les équipements à fondre.");
        return;
    }
    PlayerInventory& bag = *inventory();
    std::vector<const ItemData*> items;
    int gems = 0;
    // The count, the yield and the gems all come from the items found here, so a uid the bag no
    // longer knows weighs on none of them.
    for (int64_t uid : _selected)
        if (const ItemData* item = bag.find_by_uid(uid)) {
            items.push_back(item);
            if (item->socketed_gem()) ++gems;
        }
    // The text is already translated and filled in, hence no automatic translation on the label.
    detail
        .add_child(
            NpcUI::label(engine::format_text(Loc::t("%d objets choisis").c_str(), static_cast<int>(items.size())), 16,
                         NpcUI::COL_WOOD))
        ->set_auto_translate(UiControl::AutoTranslate::Off);
    NpcUI::section(&detail, "Tu obtiendras");
    for (const auto& [powder, amount] : SmeltSystem::total_yield(items)) {
        auto model = ItemData::load_template(powder);
        detail.add_child(
            NpcUI::icon_line(model ? engine::Texture::try_load(model->icon) : nullptr,
                             std::to_string(amount) + " x " + (model ? Loc::t(model->item_name) : powder)));
    }
    if (gems > 0)
        detail.add_child(NpcUI::wrapped(engine::format_text(Loc::t("et %d gemme(s) rendue(s)").c_str(), gems)));
    const std::string text =
        _armed ? engine::format_text(Loc::t(CONFIRM_TEXT).c_str(), static_cast<int>(items.size())) : Loc::t(SMELT_TEXT);
    NpcUI::action_button(&detail, text, !items.empty(), [this] { smelt(); })->set_name("Action");
}

void SmeltMenu::smelt() {
    PlayerInventory* bag = inventory();
    if (!bag || _selected.empty()) return;
    // A large smelt asks twice: the first press only arms the button.
    if (_selected.size() >= ARM_COUNT && !_armed) {
        _armed = true;
        rebuild();
        return;
    }
    _armed = false;
    // The copy serves both the request and the later check, since _selected is emptied before
    // send(). That order matters because send() ends in rebuild(), which then shows no selection.
    const std::vector<int64_t> uids = _selected;
    engine::NodeRef<PlayerCharacter> who(avatar());
    _selected.clear();
    send([bag, uids] { return bag->request_smelt(uids); },
         [who, uids] {
             // Success means that none of the uids is left: for 4 and 9, a bag that lost 4 but
             // still holds 9 answers false, and the wait goes on. A vanished avatar also answers
             // false, as nothing can be shown.
             PlayerCharacter* a = who.get();
             if (!a) return false;
             for (int64_t uid : uids)
                 if (a->inventory().find_by_uid(uid)) return false;
             return true;
         },
         engine::format_text(Loc::t(SMELTED_TEXT).c_str(), static_cast<int>(uids.size())),
         PlayerInventory::SMELT_REFUSED);
}

}  // namespace velmora::game
