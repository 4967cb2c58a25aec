/*
 * A service window with three tabs that upgrade a gem, set one into a piece of equipment or take
 * one out again. Its state is the current tab, a gem kept as a record path and an item kept as a
 * uid, with an empty path and 0 meaning nothing chosen. Tiles and tabs change that state and ask
 * for a rebuild, and the list and detail builders draw from it, looking up the inventory afresh.
 * The detail's action button checks everything again, sends a request to the inventory and hands
 * over a test that recognises the result in the avatar's inventory. Nothing here alters gems,
 * items or money directly.
 */
#include "game/hud/jeweler_menu.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/gem_system.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// Falls back to the path itself when the template cannot be loaded, so a message or card still
// shows something; an empty path gives an empty name.
std::string gem_name(const std::string& path) {
    auto gem = path.empty() ? nullptr : ItemData::load_gem(path);
    return gem ? Loc::t(gem->item_name) : path;
}

// The pattern is translated before the values go in, because the lookup needs the text with its %s
// still in place. The values are inserted as given, so callers translate them first. A pattern
// with a single %s leaves b unused.
std::string fill(const char* format, const std::string& a, const std::string& b = {}) {
    return engine::format_text(Loc::t(format).c_str(), a.c_str(), b.c_str());
}

}  // namespace

JewelerMenu::JewelerMenu()
    : ServiceMenu(NODE_NAME, {"Bijoutière",
                              "Améliore, enchâsse et retire tes gemmes",
                              {920, 600},
                              430,
                              true,
                              true,
                              {TAB_NAMES.begin(), TAB_NAMES.end()}}) {}

// Returns the untranslated label, which equipment_card passes through Loc::t. Kinds without a
// label here give an empty string, not null.
const char* JewelerMenu::slot_label(ItemData::EquipSlot kind) {
    using Slot = ItemData::EquipSlot;
    switch (kind) {
        case Slot::AMULET: return "Amulette";
        case Slot::RING: return "Anneau";
        case Slot::HAT: return "Coiffe";
        case Slot::CAPE: return "Cape";
        case Slot::BOOTS: return "Bottes";
        case Slot::WEAPON: return "Arme";
        case Slot::SHIELD: return "Bouclier";
        case Slot::BELT: return "Ceinture";
        default: return "";
    }
}

// One entry per stack, so the same gem can appear twice when the bag holds two stacks of it. The
// pointers lead into bag.items and hold only until that container changes; callers use them at
// once and store none.
std::vector<const ItemData*> JewelerMenu::gem_stacks(const PlayerInventory& bag) {
    std::vector<const ItemData*> gems;
    for (const ItemData& item : bag.items)
        if (GemSystem::is_valid_gem(&item)) gems.push_back(&item);
    // The rank of a type is its position in TYPE_ORDER. A type not found there gets the position
    // past the end and so sorts after the known ones.
    const auto order = [](const ItemData* gem) {
        return std::find(GemSystem::TYPE_ORDER.begin(), GemSystem::TYPE_ORDER.end(), gem->gem_type) -
               GemSystem::TYPE_ORDER.begin();
    };
    std::stable_sort(gems.begin(), gems.end(), [&order](const ItemData* a, const ItemData* b) {
        // Type decides first, then gem rank: (type 1, rank 1), (type 0, rank 3), (type 0, rank 1)
        // becomes (0, 1), (0, 3), (1, 1). Being stable, the sort leaves stacks of the same type
        // and rank in bag order, so tiles do not swap places between rebuilds.
        return order(a) != order(b) ? order(a) < order(b) : a->gem_rank < b->gem_rank;
    });
    return gems;
}

void JewelerMenu::reset() {
    _gem.clear();
    _item = 0;
}

// Drops a choice the inventory no longer holds, such as a gem whose last copy was used up. Without
// an inventory both choices are left as they are.
void JewelerMenu::resolve() {
    PlayerInventory* bag = inventory();
    if (!bag) return;
    if (!_gem.empty() && bag->count_of(_gem) == 0) _gem.clear();
    if (_item && !bag->find_by_uid(_item, true)) _item = 0;
}

// Looks the item up again on every call instead of caching a pointer, since the inventory may have
// changed in between. Null means no inventory, no choice or an item that is gone, and callers must
// test for it.
const ItemData* JewelerMenu::selected_item() const {
    const PlayerInventory* bag = inventory();
    return bag && _item ? bag->find_by_uid(_item, true) : nullptr;
}

void JewelerMenu::on_tab(size_t index) {
    // The cast relies on TAB_NAMES and the Tab enumerators being in the same order; build_list
    // makes the reverse comparison to highlight the active button. The bound is checked before the
    // cast, so an index past the names is ignored.
    if (index < TAB_NAMES.size()) select_tab(static_cast<Tab>(index));
}

void JewelerMenu::select_tab(Tab tab) {
    _tab = tab;
    // Choices do not carry over between tabs: a gem picked for upgrading is not already picked for
    // socketing.
    reset();
    say("", true);
    rebuild();
}

void JewelerMenu::select_gem(const std::string& path) {
    // The choice is a kind of gem, not a stack, so two stacks with the same path are both drawn as
    // selected and are counted together in the detail.
    _gem = path;
    say("", true);
    rebuild();
}

void JewelerMenu::select_item(int64_t uid) {
    // The chosen gem is left alone, which lets the socket tab take the item and the gem in either
    // order.
    _item = uid;
    say("", true);
    rebuild();
}

// --- the left column ---------------------------------------------------------------------

void JewelerMenu::build_list(engine::UiBox& list) {
    // Needs an inventory to be present: the cases below and their helpers dereference it without a
    // test.
    for (size_t i = 0; i < tab_buttons().size(); ++i)
        NpcUI::set_tab_active(*tab_buttons()[i], static_cast<size_t>(_tab) == i);
    switch (_tab) {
        case Tab::UPGRADE:
            NpcUI::section(&list, "Tes gemmes");
            if (gem_stacks(*inventory()).empty())
                NpcUI::hint(&list, "Tu n'as aucune gemme. Il en faut 3 identiques de même rang pour en améliorer une.");
            list_gems(list, true);
            break;
        case Tab::SOCKET:
            NpcUI::section(&list, "Équipements sans gemme");
            // The flag asks for pieces whose socket is empty; the unsocket tab passes true for the
            // opposite set.
            list_equipment(list, false,
                           "Aucun équipement disponible (amulettes, anneaux, coiffes, capes, bottes, armes, boucliers "
                           "et ceintures).");
            NpcUI::section(&list, "Tes gemmes");
            if (gem_stacks(*inventory()).empty()) NpcUI::hint(&list, "Tu n'as aucune gemme.");
            list_gems(list, false);
            break;
        case Tab::UNSOCKET:
            NpcUI::section(&list, "Équipements sertis");
            list_equipment(list, true, "Aucun de tes équipements n'a de gemme enchâssée.");
            break;
    }
}

void JewelerMenu::list_gems(engine::UiBox& list, bool dim_unfusable) {
    engine::UiGrid* grid = NpcUI::grid(&list, TILE_COLUMNS);
    for (const ItemData* gem : gem_stacks(*inventory())) {
        // The click handler captures this copy rather than the gem pointer, because the tile
        // outlives this call and the bag's entries may move or vanish before the click.
        const std::string path = gem->record_path();
        // The dimming looks at the stack; the detail counts every stack of the gem.
        const bool dim =
            dim_unfusable && (gem->quantity < GemSystem::GEMS_PER_UPGRADE || gem->gem_rank >= GemSystem::MAX_RANK);
        // With three gems needed per upgrade, stacks of 2 and 1 of the same gem are both dimmed,
        // yet the detail counts 3 and does not hold the upgrade back for lack of gems.
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(gem->icon), std::to_string(gem->gem_rank),
                                                  gem->quantity > 1 ? "x" + std::to_string(gem->quantity) : "", nullptr,
                                                  dim, StatIcons::item_tooltip_text(*gem));
        // The uid tells apart two stacks of one gem, which share the same path.
        tile->set_name("Gem" + std::to_string(gem->uid));
        tile->set_selected(path == _gem);
        tile->pressed.connect(this, [this, path] { select_gem(path); });
        grid->add_child(std::move(tile));
    }
}

void JewelerMenu::list_equipment(engine::UiBox& list, bool with_gem, const char* empty_hint) {
    const PlayerInventory& bag = *inventory();
    // Worn pieces first, then the bag's; the filter bar applies to equipment, not to gems.
    std::vector<const ItemData*> equipment;
    // Comparing emptiness with the flag covers both tabs in one test: with_gem false keeps an
    // empty path (true != false), with_gem true keeps a filled one (false != true).
    const auto fits = [with_gem](const ItemData& item) {
        return GemSystem::can_socket(&item) && item.socketed_gem_path.empty() != with_gem;
    };
    for (const auto& [slot, item] : bag.equipped)
        if (fits(item)) equipment.push_back(&item);
    for (const ItemData& item : bag.items)
        if (fits(item)) equipment.push_back(&item);
    // Filtering comes after both sources are gathered, so the hint below also appears when there
    // are suitable pieces but the filter hides them all.
    const std::vector<const ItemData*> shown = filtered(equipment);
    if (shown.empty()) NpcUI::hint(&list, empty_hint);
    engine::UiGrid* grid = NpcUI::grid(&list, TILE_COLUMNS);
    for (const ItemData* item : shown) {
        // An empty slot name means the piece lies in the bag; otherwise it is marked with an "E"
        // and a tooltip line.
        const bool worn = !bag.equipped_slot_of(item->uid).empty();
        const std::string gem = item->socketed_gem_icon();
        std::string tooltip = StatIcons::item_tooltip_text(*item);
        if (worn) tooltip += "\n" + Loc::t("(équipé)");
        auto tile = std::make_unique<NpcUI::Tile>(engine::Texture::try_load(item->icon), worn ? "E" : "", "",
                                                  gem.empty() ? nullptr : engine::Texture::try_load(gem), false,
                                                  tooltip, StatIcons::item_frame_color(item), item);
        tile->set_name("Item" + std::to_string(item->uid));
        tile->set_selected(item->uid == _item);
        // Copied for the handler for the same reason as the gem path: the item pointer is only
        // good during this build.
        const int64_t uid = item->uid;
        tile->pressed.connect(this, [this, uid] { select_item(uid); });
        grid->add_child(std::move(tile));
    }
}

// --- cards and costs ---------------------------------------------------------------------

std::unique_ptr<engine::UiPanel> JewelerMenu::gem_card(const std::string& type, int64_t rank,
                                                       const std::string& extra) const {
    // Works from type and rank instead of an owned item, so it can also preview the next rank,
    // which the player may not have. Without a template the card has no picture and its title is
    // the path.
    const std::string path = GemSystem::gem_path(type, rank);
    auto gem = path.empty() ? nullptr : ItemData::load_gem(path);
    std::vector<NpcUI::CardLine> lines = {{GemSystem::bonus_text(type, rank, StatIcons::vocabulary()), ""}};
    if (!extra.empty()) lines.push_back({extra, ""});
    return NpcUI::card(gem ? engine::Texture::try_load(gem->icon) : nullptr, gem_name(path), lines);
}

std::unique_ptr<engine::UiPanel> JewelerMenu::equipment_card(const ItemData& item) const {
    std::string slot = Loc::t(slot_label(item.equip_slot));
    if (!inventory()->equipped_slot_of(item.uid).empty()) slot += Loc::t(" — équipé");
    std::vector<NpcUI::CardLine> lines = {{slot, ""}};
    // The gem line needs both a socketed path and a bonus found for it; a piece whose gem yields
    // no bonus shows its slot line alone.
    const GemBonus bonus = GemSystem::bonus_of_path(item.socketed_gem_path);
    if (!item.socketed_gem_path.empty() && !bonus.empty())
        lines.push_back({Loc::t("Gemme : ") + StatIcons::stat_label(bonus.stat, bonus.value), ""});
    const std::string gem = item.socketed_gem_icon();
    return NpcUI::card(engine::Texture::try_load(item.icon), Loc::t(item.item_name), lines,
                       gem.empty() ? nullptr : engine::Texture::try_load(gem));
}

bool JewelerMenu::affordable(const GemCost& cost) const {
    const PlayerInventory& bag = *inventory();
    // Powder is only counted when some is required: a cost of 100 sivres and 0 powder is met by
    // exactly 100 sivres, whatever powder is held.
    return bag.sivres >= cost.sivres && (cost.powder_amount <= 0 || bag.count_of(cost.powder) >= cost.powder_amount);
}

// Draws the cost rows and returns whether the whole cost is met, which callers use for the button.
// The powder row is always added, the sivres row only when there is a sum to pay. A powder without
// a template is shown under its raw identifier.
bool JewelerMenu::add_costs(engine::UiBox& costs, const GemCost& cost) const {
    const PlayerInventory& bag = *inventory();
    auto powder = ItemData::load_template(cost.powder);
    costs.add_child(NpcUI::cost_row(powder ? engine::Texture::try_load(powder->icon) : nullptr,
                                    powder ? powder->item_name : cost.powder, bag.count_of(cost.powder),
                                    cost.powder_amount));
    if (cost.sivres > 0)
        costs.add_child(
            NpcUI::cost_row(engine::Texture::try_load(NpcUI::SIVRES_ICON), "Sivres", bag.sivres, cost.sivres));
    return affordable(cost);
}

// The same test as the one behind the button, but with a message on failure. Actions repeat it
// because the inventory may have changed since the detail was built.
bool JewelerMenu::can_pay(const GemCost& cost) {
    if (affordable(cost)) return true;
    say(NO_FUNDS_TEXT, false);
    return false;
}

// --- the detail --------------------------------------------------------------------------

void JewelerMenu::build_detail(engine::UiBox& detail) {
    switch (_tab) {
        case Tab::UPGRADE: detail_upgrade(detail); break;
        case Tab::SOCKET: detail_socket(detail); break;
        case Tab::UNSOCKET: detail_unsocket(detail); break;
    }
}

void JewelerMenu::detail_upgrade(engine::UiBox& detail) {
    NpcUI::section(&detail, "Améliorer une gemme");
    auto gem = _gem.empty() ? nullptr : ItemData::load_gem(_gem);
    if (!gem) {
        NpcUI::placeholder(&detail, engine::format_text(Loc::t("Choisis une gemme dans ton inventaire.\n%d gemmes "
                                                               "identiques de même rang, de la poudre magique et des "
                                                               "sivres donnent une gemme de rang supérieur.")
                                                            .c_str(),
                                                        static_cast<int>(GemSystem::GEMS_PER_UPGRADE)));
        return;
    }
    const auto cost = GemSystem::upgrade_cost(gem->gem_rank);
    // Must come before the rank + 1 lookups below: at the top rank, or when no cost is defined,
    // there is no next gem to preview and only the current card is drawn.
    if (gem->gem_rank >= GemSystem::MAX_RANK || !cost) {
        detail.add_child(gem_card(gem->gem_type, gem->gem_rank, ""));
        NpcUI::placeholder(&detail, "Cette gemme est déjà au rang maximum.");
        return;
    }
    const int64_t held = inventory()->count_of(_gem);
    detail.add_child(gem_card(gem->gem_type, gem->gem_rank,
                              engine::format_text(Loc::t("Possédées : %d").c_str(), static_cast<int>(held))));
    detail.add_child(NpcUI::arrow());
    // The difference between the two ranks, not the new total: values of 10 and 14 would show a
    // gain of 4.
    const double gain =
        GemSystem::value(gem->gem_type, gem->gem_rank + 1) - GemSystem::value(gem->gem_type, gem->gem_rank);
    detail.add_child(
        gem_card(gem->gem_type, gem->gem_rank + 1, fill("+%s de plus que le rang actuel", ServiceMenu::fmt(gain))));
    auto costs = NpcUI::costs_box();
    costs->add_child(NpcUI::cost_row(
        engine::Texture::try_load(gem->icon),
        engine::format_text("%d x %s", static_cast<int>(GemSystem::GEMS_PER_UPGRADE), gem_name(_gem).c_str()), held,
        GemSystem::GEMS_PER_UPGRADE));
    // Has to run before costs is moved into the detail, since the pointer is empty afterwards. The
    // sum and powder are judged here and the gem count separately, so both results go into the
    // button's condition.
    const bool paid = add_costs(*costs, *cost);
    detail.add_child(std::move(costs));
    NpcUI::action_button(&detail, UPGRADE_TEXT, held >= GemSystem::GEMS_PER_UPGRADE && paid, [this] {
        upgrade();
    })->set_name("Action");
}

void JewelerMenu::detail_socket(engine::UiBox& detail) {
    NpcUI::section(&detail, "Enchâsser une gemme");
    const ItemData* item = selected_item();
    auto gem = _gem.empty() ? nullptr : ItemData::load_gem(_gem);
    if (!item || !gem) {
        // Names just what is still to be picked, both or one of them. The fragment is translated
        // on its own before fill inserts it into the translated sentence.
        const char* missing = !item && !gem ? "un équipement puis une gemme" : !item ? "un équipement" : "une gemme";
        NpcUI::placeholder(&detail, fill("Choisis %s dans les listes de gauche.\nChaque équipement peut recevoir une "
                                         "seule gemme, dont le bonus s'ajoute aux siens.",
                                         Loc::t(missing)));
        return;
    }
    detail.add_child(equipment_card(*item));
    detail.add_child(NpcUI::arrow());
    detail.add_child(gem_card(gem->gem_type, gem->gem_rank, ""));
    if (!inventory()->equipped_slot_of(item->uid).empty())
        detail.add_child(NpcUI::wrapped("Équipement porté : le bonus s'applique immédiatement.", 12, NpcUI::COL_MUTED));
    auto costs = NpcUI::costs_box();
    const bool paid = add_costs(*costs, GemSystem::socket_cost(gem->gem_rank));
    detail.add_child(std::move(costs));
    NpcUI::action_button(&detail, SOCKET_TEXT, paid, [this] { socket(); })->set_name("Action");
}

void JewelerMenu::detail_unsocket(engine::UiBox& detail) {
    NpcUI::section(&detail, "Retirer une gemme");
    const ItemData* item = selected_item();
    if (!item || item->socketed_gem_path.empty()) {
        NpcUI::placeholder(&detail,
                           "Choisis un équipement serti.\nLa gemme retirée revient intacte dans ton inventaire.");
        return;
    }
    detail.add_child(equipment_card(*item));
    const auto& gem = item->socketed_gem();
    // The server refuses to take out a gem whose template is gone: nothing to offer then.
    if (!gem) {
        NpcUI::placeholder(&detail, "Cette gemme est inconnue : la bijoutière ne peut pas la retirer.");
        return;
    }
    detail.add_child(NpcUI::arrow());
    detail.add_child(gem_card(gem->gem_type, gem->gem_rank, ""));
    auto costs = NpcUI::costs_box();
    // The price follows the rank of the gem being removed, not anything about the equipment.
    const bool paid = add_costs(*costs, GemSystem::unsocket_cost(gem->gem_rank));
    detail.add_child(std::move(costs));
    NpcUI::action_button(&detail, UNSOCKET_TEXT, paid, [this] { unsocket(); })->set_name("Action");
}

// --- actions -----------------------------------------------------------------------------

void JewelerMenu::upgrade() {
    PlayerInventory* bag = inventory();
    auto gem = _gem.empty() ? nullptr : ItemData::load_gem(_gem);
    // Repeats the limits shown in the detail, as the click may come after the inventory has
    // changed. These cases end silently; only a lack of funds gives a message.
    if (!bag || !gem || gem->gem_rank >= GemSystem::MAX_RANK || bag->count_of(_gem) < GemSystem::GEMS_PER_UPGRADE)
        return;
    const auto cost = GemSystem::upgrade_cost(gem->gem_rank);
    if (!cost || !can_pay(*cost)) return;
    const std::string next = GemSystem::gem_path(gem->gem_type, gem->gem_rank + 1);
    // Counted before the request goes out, because the player may already own gems of the next
    // rank. Holding 2, the upgrade is recognised once the count exceeds 2; testing for mere
    // presence would report success at once.
    const int64_t held = bag->count_of(next);
    const std::string path = _gem;
    // The result test runs later, when the avatar may be gone. The reference then yields null and
    // the test answers false instead of touching a dead object.
    engine::NodeRef<PlayerCharacter> who(avatar());
    send([bag, path] { return bag->request_jeweler("upgrade", 0, path); },
         [who, next, held] {
             PlayerCharacter* a = who.get();
             return a && a->inventory().count_of(next) > held;
         },
         fill(UPGRADED_TEXT, gem_name(next)), PlayerInventory::JEWELER_REFUSED);
}

void JewelerMenu::socket() {
    PlayerInventory* bag = inventory();
    const ItemData* item = selected_item();
    if (!bag || !item || _gem.empty()) return;
    auto gem = ItemData::load_gem(_gem);
    // The choices may have gone stale since they were made: the piece could have received a gem or
    // the last copy of the gem could have left the bag. Unlike a missing choice, this is reported
    // to the player.
    if (!gem || !GemSystem::can_socket(item) || !item->socketed_gem_path.empty() || bag->count_of(_gem) == 0) {
        say(CANNOT_SOCKET_TEXT, false);
        return;
    }
    if (!can_pay(GemSystem::socket_cost(gem->gem_rank))) return;
    const int64_t uid = _item;
    // Both the copy and the success text must be taken before _gem is cleared below, otherwise the
    // request and the message would carry an empty path.
    const std::string path = _gem;
    const std::string success = fill(SOCKETED_TEXT, gem_name(path), Loc::t(item->item_name));
    engine::NodeRef<PlayerCharacter> who(avatar());
    // The item stays chosen: once socketed it leaves this tab's list and the detail asks again.
    _gem.clear();
    // Success means that this very piece, found again by uid, now carries the requested gem. A
    // drop in the gem count alone would not prove it.
    send([bag, uid, path] { return bag->request_jeweler("socket", uid, path); },
         [who, uid, path] {
             PlayerCharacter* a = who.get();
             const ItemData* now = a ? a->inventory().find_by_uid(uid, true) : nullptr;
             return now && now->socketed_gem_path == path;
         },
         success, PlayerInventory::JEWELER_REFUSED);
}

void JewelerMenu::unsocket() {
    PlayerInventory* bag = inventory();
    const ItemData* item = selected_item();
    // A null gem covers both an empty socket and a gem whose template cannot be loaded, matching
    // the detail, which offers no button in either case.
    if (!bag || !item || !item->socketed_gem()) return;
    if (!can_pay(GemSystem::unsocket_cost(item->socketed_gem()->gem_rank))) return;
    const int64_t uid = _item;
    // Composed now, while the piece still names its gem; once the request succeeds that path is
    // empty and the name could no longer be read from it.
    const std::string success = fill(UNSOCKETED_TEXT, gem_name(item->socketed_gem_path), Loc::t(item->item_name));
    engine::NodeRef<PlayerCharacter> who(avatar());
    // The uid is enough, since a piece holds a single gem, so the path is left empty. Completion
    // is judged by the emptied socket, not by the gem turning up in the bag, and a piece that
    // cannot be found does not count as success.
    send([bag, uid] { return bag->request_jeweler("unsocket", uid, ""); },
         [who, uid] {
             PlayerCharacter* a = who.get();
             const ItemData* now = a ? a->inventory().find_by_uid(uid, true) : nullptr;
             return now && now->socketed_gem_path.empty();
         },
         success, PlayerInventory::JEWELER_REFUSED);
}

}  // namespace velmora::game
