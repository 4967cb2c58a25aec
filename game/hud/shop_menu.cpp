/*
 * Offers a vendor's stock and sends the purchase of the selected row. open() turns the stock into
 * _rows, the list makes one tile per row, and select() keeps an index into them that the detail
 * and buy() both read. The base window then carries the request and watches the bag for its
 * result.
 */
#include "game/hud/shop_menu.hpp"

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

// The closing false leaves the powders out of the resource bar, which then shows the sivres alone.
ShopMenu::ShopMenu() : ServiceMenu(NODE_NAME, {"Boutique", "Ce que j'ai à te proposer", {820, 520}, 360, false}) {}

void ShopMenu::open(PlayerCharacter* who, const std::string& vendor_name, const engine::Variant& stock,
                    engine::Node* vendor) {
    std::string error;
    // The rows are replaced before open_for(), which resets the selection and builds the list from
    // them. Rows without an item are dropped, so later code can dereference row.item, and indices
    // count the kept rows only. A stock that cannot be read leaves the shop empty.
    _rows.clear();
    if (auto read = ShopEntry::list_from(stock, error))
        for (ShopEntry& row : *read)
            if (row.item) _rows.push_back(std::move(row));
    open_for(who, vendor);
    set_title(vendor_name.empty() ? std::string("Boutique") : vendor_name);
}

void ShopMenu::select(int index) {
    // An index out of range clears the selection: with 3 rows, 3 or -5 becomes -1.
    _selected = index >= 0 && index < static_cast<int>(_rows.size()) ? index : -1;
    say("", true);
    rebuild();
}

void ShopMenu::build_list(engine::UiBox& list) {
    engine::UiGrid* grid = NpcUI::grid(&list, 5);
    for (size_t i = 0; i < _rows.size(); ++i) {
        const ItemData& item = *_rows[i].item;
        auto tile = std::make_unique<NpcUI::Tile>(
            engine::Texture::try_load(item.icon), "", std::to_string(_rows[i].price), nullptr, false,
            StatIcons::item_tooltip_text(item), StatIcons::item_frame_color(&item));
        tile->set_name("Row" + std::to_string(i));
        tile->set_selected(static_cast<int>(i) == _selected);
        const int index = static_cast<int>(i);
        tile->pressed.connect(this, [this, index] { select(index); });
        grid->add_child(std::move(tile));
    }
}

void ShopMenu::build_detail(engine::UiBox& detail) {
    if (_selected < 0) {
        NpcUI::placeholder(&detail, "Choisis un article à gauche.");
        return;
    }
    const ShopEntry& row = _rows[static_cast<size_t>(_selected)];
    detail.add_child(NpcUI::label(row.item->item_name, 18, NpcUI::COL_WOOD));
    detail.add_child(NpcUI::wrapped(row.item->description));
    auto costs = NpcUI::costs_box();
    costs->add_child(
        NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", inventory()->sivres, row.price));
    detail.add_child(std::move(costs));
    NpcUI::action_button(&detail, BUY_TEXT, inventory()->sivres >= row.price, [this] { buy(); })->set_name("Action");
}

void ShopMenu::buy() {
    PlayerInventory* bag = inventory();
    if (!bag || _selected < 0 || !character()) return;
    const ShopEntry& row = _rows[static_cast<size_t>(_selected)];
    const std::string path = row.item->record_path();
    // Values before the purchase, copied for the check that runs later. With 100 sivres, 2 held
    // and a price of 30, it succeeds once the purse is at 70 or less and at least 3 are held.
    const int64_t sivres = bag->sivres, held = bag->count_of(path), price = row.price;
    const int index = _selected;
    // The check may run after the avatar is gone, so it holds a node reference rather than a
    // pointer and then answers false.
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, this, index] { return bag->request_buy(character(), index); },
         [who, path, sivres, held, price] {
             PlayerCharacter* a = who.get();
             return a && a->inventory().sivres <= sivres - price && a->inventory().count_of(path) > held;
         },
         engine::format_text(Loc::t(BOUGHT_TEXT).c_str(), Loc::t(row.item->item_name).c_str()),
         PlayerInventory::BUY_REFUSED);
}

}  // namespace velmora::game
