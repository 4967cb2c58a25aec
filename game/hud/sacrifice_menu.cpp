#include "game/hud/sacrifice_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/sacrifice_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

SacrificeMenu::SacrificeMenu()
    : ServiceMenu(
          NODE_NAME,
          {"Bibliothécaire", "Améliore un équipement en sacrifiant ses semblables", {920, 600}, 430, false, true}) {}

void SacrificeMenu::reset() {
    _target = 0;
    _copies.clear();
}

void SacrificeMenu::resolve() {
    PlayerInventory* bag = inventory();
    if (!bag || !bag->find_by_uid(_target)) _target = 0;
    std::erase_if(_copies, [bag](int64_t uid) { return !bag || !bag->find_by_uid(uid); });
    if (!_target) _copies.clear();
}

void SacrificeMenu::press_item(int64_t uid) {
    PlayerInventory* bag = inventory();
    if (!bag) return;
    if (!_target || uid == _target) {
        _target = uid == _target ? 0 : uid;
        _copies.clear();
    } else if (auto at = std::find(_copies.begin(), _copies.end(), uid); at != _copies.end()) {
        _copies.erase(at);
    } else if (_copies.size() < static_cast<size_t>(PlayerInventory::SACRIFICE_MAX) &&
               SacrificeSystem::can_sacrifice(bag->find_by_uid(_target), bag->find_by_uid(uid))) {
        _copies.push_back(uid);
    }
    say("", true);
    rebuild();
}

void SacrificeMenu::build_list(engine::UiBox& list) {
    PlayerInventory& bag = *inventory();
    const ItemData* target = bag.find_by_uid(_target);
    engine::UiGrid* grid = NpcUI::grid(&list, 6);
    // With a target chosen, only what may be sacrificed to it is offered beside it.
    const auto offered = [&](const ItemData& item) {
        return item.category == ItemData::Category::EQUIPMENT &&
               (!target || item.uid == _target || SacrificeSystem::can_sacrifice(target, &item));
    };
    for (const ItemData* listed_item : listed(offered)) {
        const ItemData& item = *listed_item;
        const std::string gem = item.socketed_gem_icon();
        const bool staged = std::find(_copies.begin(), _copies.end(), item.uid) != _copies.end();
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item.icon), item.uid == _target ? "Cible" : "", "",
            gem.empty() || staged ? nullptr : engine::Texture::try_load(gem), false, StatIcons::item_tooltip_text(item),
            StatIcons::item_frame_color(&item), &item);
        tile->set_name("Item" + std::to_string(item.uid));
        tile->set_selected(item.uid == _target || staged);
        const int64_t uid = item.uid;
        tile->pressed.connect(this, [this, uid] { press_item(uid); });
        grid->add_child(std::move(tile));
    }
}

void SacrificeMenu::build_detail(engine::UiBox& detail) {
    const ItemData* target = inventory()->find_by_uid(_target);
    if (!target) {
        NpcUI::placeholder(&detail, "Choisis à gauche l'équipement à améliorer.");
        return;
    }
    detail.add_child(NpcUI::label(target->item_name, 18, NpcUI::COL_WOOD));
    NpcUI::section(&detail, "Copies sacrifiées");
    detail
        .add_child(
            NpcUI::label(std::to_string(_copies.size()) + " / " + std::to_string(PlayerInventory::SACRIFICE_MAX), 15))
        ->set_auto_translate(UiControl::AutoTranslate::Off);
    if (_copies.empty()) NpcUI::hint(&detail, "Choisis à gauche les copies à sacrifier.");
    NpcUI::action_button(&detail, SACRIFICE_TEXT, !_copies.empty(), [this] { sacrifice(); })->set_name("Action");
}

void SacrificeMenu::sacrifice() {
    PlayerInventory* bag = inventory();
    if (!bag || !_target || _copies.empty()) return;
    const int64_t target = _target;
    const std::vector<int64_t> copies = _copies;
    engine::NodeRef<PlayerCharacter> who(avatar());
    _copies.clear();
    send([bag, target, copies] { return bag->request_sacrifice(target, copies); },
         [who, copies] {
             PlayerCharacter* a = who.get();
             if (!a) return false;
             for (int64_t uid : copies)
                 if (a->inventory().find_by_uid(uid)) return false;
             return true;
         },
         engine::format_text(Loc::t(SACRIFICED_TEXT).c_str(), static_cast<int>(copies.size())),
         PlayerInventory::SACRIFICE_REFUSED);
}

}  // namespace velmora::game
