/*
 * Shows a list of recipes and asks the bag to brew the chosen one. A pressed tile or a new number
 * goes through select or set_quantity, which store the choice and call rebuild, and build_list and
 * build_detail draw from what is stored. craft hands send the request, a test that tells when the
 * potions have arrived, and the texts for both outcomes.
 */
#include "game/hud/potion_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "game/data/currency.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

PotionMenu::PotionMenu()
    : ServiceMenu(NODE_NAME,
                  {"Alchimiste", "Fabrique des potions contre sivres et poudre magique", {880, 560}, 360, false}) {}

void PotionMenu::open(PlayerCharacter* who, const engine::Variant& recipes, engine::Node* alchemist) {
    _recipes.clear();
    // Anything but an array leaves the list empty, and entries that are empty, not strings or fail
    // to load are left out. _recipes therefore holds no null pointer, which the drawing code and
    // craft rely on when they dereference an entry.
    if (recipes.is_array())
        for (const engine::Variant& path : recipes)
            if (path.is_string() && !path.get_ref<const std::string&>().empty())
                if (auto recipe = ItemData::load_template(path.get_ref<const std::string&>()))
                    _recipes.push_back(std::move(recipe));
    open_for(who, alchemist);
}

void PotionMenu::reset() {
    _selected = -1;
    _quantity = 1;
}

void PotionMenu::select(int index) {
    // An index outside the list becomes -1, meaning no selection, which build_detail and craft
    // test before they index. With 3 recipes, 2 is kept while 3 and -5 both give -1.
    _selected = index >= 0 && index < static_cast<int>(_recipes.size()) ? index : -1;
    _quantity = 1;
    say("", true);
    rebuild();
}

void PotionMenu::set_quantity(int64_t quantity) {
    _quantity = std::clamp<int64_t>(quantity, 1, PlayerInventory::MAX_CRAFT_QUANTITY);
    rebuild();
}

void PotionMenu::build_list(engine::UiBox& list) {
    engine::UiGrid* grid = NpcUI::grid(&list, 5);
    for (size_t i = 0; i < _recipes.size(); ++i) {
        const ItemData& potion = *_recipes[i];
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(potion.icon), "", "", nullptr, false,
                                                  StatIcons::item_tooltip_text(potion));
        tile->set_name("Recipe" + std::to_string(i));
        tile->set_selected(static_cast<int>(i) == _selected);
        const int index = static_cast<int>(i);
        tile->pressed.connect(this, [this, index] { select(index); });
        grid->add_child(std::move(tile));
    }
}

void PotionMenu::build_detail(engine::UiBox& detail) {
    if (_selected < 0) {
        NpcUI::placeholder(&detail, "Choisis une recette à gauche.");
        return;
    }
    const ItemData& potion = *_recipes[static_cast<size_t>(_selected)];
    PlayerInventory& bag = *inventory();
    detail.add_child(NpcUI::label(potion.item_name, 18, NpcUI::COL_WOOD));
    detail.add_child(NpcUI::wrapped(potion.description));
    auto* row = detail.add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Quantity"));
    row->set_spacing(8);
    row->add_child(NpcUI::label("Quantité", 14));
    auto field = std::make_unique<engine::UiNumberField>("QuantityField");
    field->set_range(1, static_cast<double>(PlayerInventory::MAX_CRAFT_QUANTITY));
    field->set_step(1);
    field->set_value(static_cast<double>(_quantity));
    field->set_requested_minimum(engine::Vec2(90, 0));
    auto* placed = row->add_child(std::move(field));
    // The new value is cut to a whole number and compared first, so a change from 2 to 2.7 does
    // not rebuild the detail.
    placed->value_changed.connect(this, [this](double value) {
        if (static_cast<int64_t>(value) != _quantity) set_quantity(static_cast<int64_t>(value));
    });
    const int64_t sivres = Currency::times(std::max<int64_t>(0, potion.craft_sivres_cost), _quantity);
    // Zero also stands for a recipe without powder. The code below reaches through craft_powder
    // only when this is above zero, so the pointer may be null.
    const int64_t powder =
        potion.craft_powder ? Currency::times(std::max<int64_t>(0, potion.craft_powder_amount), _quantity) : 0;
    auto costs = NpcUI::costs_box();
    costs->add_child(NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", bag.sivres, sivres));
    if (powder > 0)
        costs->add_child(NpcUI::cost_row(engine::Texture::try_load(potion.craft_powder->icon),
                                         potion.craft_powder->item_name,
                                         bag.count_of(potion.craft_powder->record_path()), powder));
    detail.add_child(std::move(costs));
    // This only decides the button's state: craft does not look at the costs, and the bag may
    // still refuse.
    const bool enough =
        bag.sivres >= sivres && (powder == 0 || bag.count_of(potion.craft_powder->record_path()) >= powder);
    NpcUI::action_button(&detail, CRAFT_TEXT, enough, [this] { craft(); })->set_name("Action");
}

void PotionMenu::craft() {
    PlayerInventory* bag = inventory();
    if (!bag || _selected < 0 || !character()) return;
    const ItemData& potion = *_recipes[static_cast<size_t>(_selected)];
    const std::string path = potion.record_path();
    // Counted before the request goes out, because the arrival test compares against it: with 3
    // held and 2 ordered, the brew is done at 5. Quantity and index are copied too, so a later
    // selection does not alter an order already under way.
    const int64_t held = bag->count_of(path), quantity = _quantity;
    const int index = _selected;
    // The test can run after the avatar is gone; the reference then gives null and the brew does
    // not count as made.
    engine::NodeRef<PlayerCharacter> who(avatar());
    send(
        [bag, this, index, quantity] { return bag->request_craft_potion(character(), index, quantity); },
        [who, path, held, quantity] {
            PlayerCharacter* a = who.get();
            return a && a->inventory().count_of(path) >= held + quantity;
        },
        engine::format_text(Loc::t(CRAFTED_TEXT).c_str(), static_cast<int>(quantity), Loc::t(potion.item_name).c_str()),
        PlayerInventory::CRAFT_REFUSED);
}

}  // namespace velmora::game
