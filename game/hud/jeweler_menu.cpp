#include "game/hud/jeweler_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/data/gem_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

JewelerMenu::JewelerMenu()
    : ServiceMenu(NODE_NAME, {"Bijoutière", "Améliore, enchâsse et retire tes gemmes", {920, 600}, 430, true, true}) {}

void JewelerMenu::reset() {
    _gem.clear();
    _item = 0;
}

void JewelerMenu::resolve() {
    PlayerInventory* bag = inventory();
    if (!bag) return;
    if (!_gem.empty() && bag->count_of(_gem) == 0) _gem.clear();
    if (_item && !bag->find_by_uid(_item, true)) _item = 0;
}

void JewelerMenu::select_gem(const std::string& path) {
    _gem = _gem == path ? std::string() : path;
    say("", true);
    rebuild();
}

void JewelerMenu::select_item(int64_t uid) {
    _item = _item == uid ? 0 : uid;
    say("", true);
    rebuild();
}

void JewelerMenu::build_list(engine::UiBox& list) {
    PlayerInventory& bag = *inventory();
    NpcUI::section(&list, "Tes gemmes");
    engine::UiGrid* gems = NpcUI::grid(&list, 6);
    for (const ItemData& item : bag.items) {
        if (!GemSystem::is_valid_gem(&item)) continue;
        const std::string path = item.record_path();
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(item.icon), std::to_string(item.gem_rank),
                                                  item.quantity > 1 ? "x" + std::to_string(item.quantity) : "", nullptr,
                                                  false, StatIcons::item_tooltip_text(item));
        tile->set_name("Gem" + std::to_string(item.uid));
        tile->set_selected(path == _gem);
        tile->pressed.connect(this, [this, path] { select_gem(path); });
        gems->add_child(std::move(tile));
    }
    NpcUI::section(&list, "Tes équipements");
    engine::UiGrid* gear = NpcUI::grid(&list, 6);
    // Worn pieces first, then the bag's; the filter bar applies to equipment, not to gems.
    std::vector<const ItemData*> equipment;
    for (const auto& [slot, item] : bag.equipped)
        if (GemSystem::can_socket(&item)) equipment.push_back(&item);
    const size_t worn_count = equipment.size();
    for (const ItemData& item : bag.items)
        if (GemSystem::can_socket(&item)) equipment.push_back(&item);
    const std::vector<const ItemData*> worn(equipment.begin(), equipment.begin() + static_cast<long>(worn_count));
    for (const ItemData* shown : filtered(equipment)) {
        const ItemData& item = *shown;
        const bool is_worn = std::find(worn.begin(), worn.end(), shown) != worn.end();
        const std::string gem = item.socketed_gem_icon();
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(item.icon), is_worn ? "E" : "", "",
                                                  gem.empty() ? nullptr : engine::Texture::try_load(gem), false,
                                                  StatIcons::item_tooltip_text(item),
                                                  StatIcons::item_frame_color(&item), &item);
        tile->set_name("Item" + std::to_string(item.uid));
        tile->set_selected(item.uid == _item);
        const int64_t uid = item.uid;
        tile->pressed.connect(this, [this, uid] { select_item(uid); });
        gear->add_child(std::move(tile));
    }
}

bool JewelerMenu::can_pay(const GemCost& cost) const {
    const PlayerInventory& bag = *inventory();
    return bag.sivres >= cost.sivres && (cost.powder_amount <= 0 || bag.count_of(cost.powder) >= cost.powder_amount);
}

void JewelerMenu::add_costs(engine::UiBox& detail, const GemCost& cost) const {
    const PlayerInventory& bag = *inventory();
    auto costs = NpcUI::costs_box();
    costs->add_child(NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", bag.sivres, cost.sivres));
    if (cost.powder_amount > 0) {
        auto powder = ItemData::load_template(cost.powder);
        costs->add_child(NpcUI::cost_row(powder ? engine::Texture::try_load(powder->icon) : nullptr,
                                         powder ? powder->item_name : cost.powder, bag.count_of(cost.powder),
                                         cost.powder_amount));
    }
    detail.add_child(std::move(costs));
}

void JewelerMenu::build_detail(engine::UiBox& detail) {
    PlayerInventory& bag = *inventory();
    const ItemData* item = _item ? bag.find_by_uid(_item, true) : nullptr;
    auto gem = _gem.empty() ? nullptr : ItemData::load_gem(_gem);
    if (item && item->socketed_gem()) {
        detail.add_child(NpcUI::label(item->item_name, 18, NpcUI::COL_WOOD));
        detail.add_child(NpcUI::wrapped(Loc::t("Gemme enchâssée : ") + Loc::t(item->socketed_gem()->item_name)));
        const GemCost cost = GemSystem::unsocket_cost(item->socketed_gem()->gem_rank);
        add_costs(detail, cost);
        NpcUI::action_button(&detail, UNSOCKET_TEXT, can_pay(cost), [this] { unsocket(); })->set_name("Action");
    } else if (item && gem) {
        detail.add_child(NpcUI::label(item->item_name, 18, NpcUI::COL_WOOD));
        detail.add_child(NpcUI::wrapped(Loc::t("Gemme à enchâsser : ") + Loc::t(gem->item_name)));
        const GemCost cost = GemSystem::socket_cost(gem->gem_rank);
        add_costs(detail, cost);
        NpcUI::action_button(&detail, SOCKET_TEXT, can_pay(cost), [this] { socket(); })->set_name("Action");
    } else if (gem) {
        detail.add_child(NpcUI::label(gem->item_name, 18, NpcUI::COL_WOOD));
        const auto cost = GemSystem::upgrade_cost(gem->gem_rank);
        if (!cost) {
            NpcUI::hint(&detail, "Cette gemme est déjà au rang le plus haut.");
            return;
        }
        detail.add_child(NpcUI::wrapped(
            engine::format_text(Loc::t("%d gemmes de ce rang en font une du rang %d.").c_str(),
                                static_cast<int>(GemSystem::GEMS_PER_UPGRADE), static_cast<int>(gem->gem_rank + 1))));
        add_costs(detail, *cost);
        const bool enough = bag.count_of(_gem) >= GemSystem::GEMS_PER_UPGRADE && can_pay(*cost);
        NpcUI::action_button(&detail, UPGRADE_TEXT, enough, [this] { upgrade(); })->set_name("Action");
    } else {
        NpcUI::placeholder(
            &detail, item ? "Choisis aussi une gemme à enchâsser." : "Choisis une gemme ou un équipement à gauche.");
    }
}

void JewelerMenu::upgrade() {
    PlayerInventory* bag = inventory();
    auto gem = _gem.empty() ? nullptr : ItemData::load_gem(_gem);
    if (!bag || !gem) return;
    const std::string next = GemSystem::gem_path(gem->gem_type, gem->gem_rank + 1);
    const int64_t held = bag->count_of(next);
    const std::string path = _gem;
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, path] { return bag->request_jeweler("upgrade", 0, path); },
         [who, next, held] {
             PlayerCharacter* a = who.get();
             return a && a->inventory().count_of(next) > held;
         },
         UPGRADED_TEXT, PlayerInventory::JEWELER_REFUSED);
}

void JewelerMenu::socket() {
    PlayerInventory* bag = inventory();
    if (!bag || !_item || _gem.empty()) return;
    const int64_t uid = _item;
    const std::string path = _gem;
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, uid, path] { return bag->request_jeweler("socket", uid, path); },
         [who, uid, path] {
             PlayerCharacter* a = who.get();
             const ItemData* item = a ? a->inventory().find_by_uid(uid, true) : nullptr;
             return item && item->socketed_gem_path == path;
         },
         SOCKETED_TEXT, PlayerInventory::JEWELER_REFUSED);
}

void JewelerMenu::unsocket() {
    PlayerInventory* bag = inventory();
    if (!bag || !_item) return;
    const int64_t uid = _item;
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, uid] { return bag->request_jeweler("unsocket", uid, ""); },
         [who, uid] {
             PlayerCharacter* a = who.get();
             const ItemData* item = a ? a->inventory().find_by_uid(uid, true) : nullptr;
             return item && item->socketed_gem_path.empty();
         },
         UNSOCKETED_TEXT, PlayerInventory::JEWELER_REFUSED);
}

}  // namespace velmora::game
