// PlayerInventory: the services that characters of the zone give (the vendor, the
// alchemist, the smith, the jeweler, the librarian, the mystic, the colorist and the
// storyteller's leaf) and the owner's item locks.
#include "game/player/player_inventory.hpp"

#include <cmath>
#include <set>

#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"
#include "game/data/currency.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/mystic_system.hpp"
#include "game/data/sacrifice_system.hpp"
#include "game/data/smelt_system.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/potion_recipes.hpp"
#include "game/player/story_leaf_source.hpp"
#include "game/player/vendor_stock.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// The characters whose services any of their class gives: the server matches them by class.
constexpr const char* SMITH_CLASS = "Forgeron";
constexpr const char* JEWELER_CLASS = "Bijoutiere";
constexpr const char* LIBRARIAN_CLASS = "Bibliothecaire";
constexpr const char* MYSTIC_CLASS = "Mystique";
constexpr const char* COLORIST_CLASS = "Coloriste";

// A uid list from the wire, bounded before anything reads its entries: nothing for a list
// longer than `most`, or an entry that is no whole number.
std::optional<std::vector<int64_t>> read_uids(const Variant& list, size_t most) {
    if (!list.is_array() || list.size() > most) return std::nullopt;
    std::vector<int64_t> out;
    out.reserve(list.size());
    for (const Variant& entry : list) {
        // Unsigned entries are handled apart because casting one above the int64_t maximum would
        // turn it into a negative uid. 9223372036854775807 passes, 9223372036854775808 refuses the
        // whole list.
        if (entry.is_number_unsigned()) {
            const auto u = entry.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            out.push_back(static_cast<int64_t>(u));
        } else if (entry.is_number_integer()) {
            out.push_back(entry.get<int64_t>());
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// True when no uid is 0 or below and none is named twice.
bool distinct_uids(const std::vector<int64_t>& uids) {
    // insert() reports false for a value already in the set, so {5, 7, 5} fails at its third
    // entry. An empty list passes, so callers that need at least one uid test for that themselves.
    std::set<int64_t> seen;
    for (int64_t uid : uids)
        if (uid <= 0 || !seen.insert(uid).second) return false;
    return true;
}

// A designer's figure below 0 counts as nothing.
int64_t non_negative(int64_t amount) { return amount < 0 ? 0 : amount; }

// The rows that hold an item, in list order: the indexes windows and requests count in.
std::vector<const ShopEntry*> offered_rows(const std::vector<ShopEntry>& stock) {
    // Rows without an item are skipped and the rest close up: a stock of [A, none, B] offers A at
    // 0 and B at 1. The pointers lead into `stock`, which must stay alive and unchanged while they
    // are used.
    std::vector<const ShopEntry*> out;
    for (const ShopEntry& row : stock)
        if (row.item) out.push_back(&row);
    return out;
}

}  // namespace

// On a mirror nothing changes locally: the node's name travels to the server, and the leaf shows
// up with a later push. Without a link to the server the request is dropped without a word.
void PlayerInventory::request_story_leaf(engine::Node* storyteller) {
    if (!storyteller) return;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_story_leaf", storyteller->name());
        return;
    }
    _do_story_leaf(storyteller);
}

// One hook shared by every inventory, created empty at the first call. It is returned by reference
// so that the installer can assign it, and callers test it first because calling an empty
// std::function throws.
std::function<void(PlayerCharacter&, const std::string&)>& PlayerInventory::totem_hook() {
    static std::function<void(PlayerCharacter&, const std::string&)> hook;
    return hook;
}

// The name is sent, or handed to the hook, as it came; the length limits apply on the server's
// side. On the authority nothing happens while no hook is installed or when the parent is not a
// PlayerCharacter.
void PlayerInventory::request_totem(const std::string& totem_name) {
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_totem", totem_name);
        return;
    }
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (avatar && totem_hook()) totem_hook()(*avatar, totem_name);
}

// Unlike the story leaf request, no node is looked up here: the hook receives the bare name and
// has to find the totem itself. Empty names and names over 128 bytes are dropped without an
// answer.
void PlayerInventory::_req_totem(const std::string& totem_name) {
    if (!from_owner() || totem_name.empty() || totem_name.size() > MAX_NODE_NAME_BYTES) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (avatar && totem_hook()) totem_hook()(*avatar, totem_name);
}

void PlayerInventory::_req_story_leaf(const std::string& storyteller_name) {
    if (!from_owner() || storyteller_name.empty() || storyteller_name.size() > MAX_NODE_NAME_BYTES) return;
    NetworkManager* manager = NetworkManager::of(this);
    // The client's word is only a name: the storyteller must stand by this avatar, in its zone.
    engine::Node* teller =
        manager ? manager->server_find_npc(get_parent(), StoryLeafSource::CLASS_NAME, storyteller_name) : nullptr;
    if (teller) _do_story_leaf(teller);
}

// Shared by the direct call and the server's request handler. It reports a full bag by itself; the
// other refusals (no source, no leaf, a leaf already in the bag) are silent.
bool PlayerInventory::_do_story_leaf(engine::Node* storyteller) {
    const auto* source = dynamic_cast<const StoryLeafSource*>(storyteller);
    // The shared pointer keeps the template alive to the end: `gift` is moved into the bag before
    // the chat line is built, so the line takes the item's name from `leaf`.
    const std::shared_ptr<const ItemData> leaf = source ? source->story_leaf() : nullptr;
    // One leaf per bag: a player who parted with it may come back for another.
    if (!leaf || count_of(leaf->record_path()) > 0) return false;
    ItemData gift = leaf->create_instance();
    if (!has_room_for({&gift})) {
        // This calls refuse_bag_full and not refuse_for_room, because no answer_service follows to
        // clear `_room_refused`. A flag left set here would swallow the reason text of the owner's
        // next refused service.
        refuse_bag_full();
        return false;
    }
    // The room was tested just above on this same instance, so the unchecked add cannot push the
    // bag past its limit.
    add_item_unchecked(std::move(gift));
    NetworkManager* manager = NetworkManager::of(this);
    if (manager && manager->is_active() && manager->is_host())
        manager->deliver_chat(
            authority_peer(), "system", "",
            engine::format_text(STORY_LEAF_MESSAGE, source->teller_name().c_str(), leaf->item_name.c_str()));
    return true;
}

// False on a mirror means "not set yet", not "refused": the lock changes there once the server's
// state comes back.
bool PlayerInventory::request_set_locked(int64_t uid, bool locked) {
    if (uid <= 0) return false;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_set_locked", uid, locked);
        return false;
    }
    return set_locked(uid, locked);
}

void PlayerInventory::_req_set_locked(int64_t uid, bool locked) {
    if (!from_owner()) return;
    // A refused lock still answers: the owner's view goes back to the server's.
    if (!set_locked(uid, locked)) on_changed();
}

// Looks through the bag first and the worn items after it, and changes the item in place. A lock
// already in the wanted state returns true without a signal, so it queues no push.
bool PlayerInventory::set_locked(int64_t uid, bool locked) {
    // Uid 0 names no item; without this test an item that carries no uid yet could be matched by
    // it.
    if (uid <= 0) return false;
    ItemData* item = nullptr;
    for (ItemData& held : items)
        if (held.uid == uid) item = &held;
    if (!item)
        for (auto& [slot, worn] : equipped)
            if (worn.uid == uid) item = &worn;
    if (!item || !item->can_lock()) return false;
    if (item->locked != locked) {
        item->locked = locked;
        on_changed();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The town's services: requests
// ---------------------------------------------------------------------------------------

namespace {

PlayerInventory::ServiceAnswer answer_of(bool done) {
    return done ? PlayerInventory::ServiceAnswer::done : PlayerInventory::ServiceAnswer::refused;
}

}  // namespace

// The pattern of all the service requests: a mirror sends names, indexes and uids and changes
// nothing, the authority runs the matching `_do_*` at once. `sent` is returned even when there is
// no link, so it does not prove that the server received anything. `entry_index` counts the rows
// that hold an item.
PlayerInventory::ServiceAnswer PlayerInventory::request_buy(engine::Node* vendor, int64_t entry_index) {
    if (!vendor) return ServiceAnswer::refused;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_buy", vendor->name(), entry_index);
        return ServiceAnswer::sent;
    }
    const bool done = _do_buy(vendor, entry_index);
    // This path does not go through answer_service, which clears the flag for server requests.
    // Left set by a full bag, it would hide the reason of a later refusal.
    _room_refused = false;
    return answer_of(done);
}

// Index and quantity go out untested; _do_craft_potion applies the limits wherever it runs.
// `recipe_index` counts the recipes that are not null, in list order.
PlayerInventory::ServiceAnswer PlayerInventory::request_craft_potion(engine::Node* alchemist, int64_t recipe_index,
                                                                     int64_t quantity) {
    if (!alchemist) return ServiceAnswer::refused;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_craft_potion", alchemist->name(),
                                 recipe_index, quantity);
        return ServiceAnswer::sent;
    }
    const bool done = _do_craft_potion(alchemist, recipe_index, quantity);
    _room_refused = false;
    return answer_of(done);
}

// The uids are packed into a Variant array for the call; read_uids unpacks and checks them on the
// server. The direct path skips that step and relies on the tests in _do_smelt.
PlayerInventory::ServiceAnswer PlayerInventory::request_smelt(const std::vector<int64_t>& uids) {
    if (is_mirror()) {
        if (auto* link = server_link()) {
            Variant list = Variant::array();
            for (int64_t uid : uids) list.push_back(uid);
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_smelt", list);
        }
        return ServiceAnswer::sent;
    }
    const bool done = _do_smelt(uids);
    _room_refused = false;
    return answer_of(done);
}

// Both strings travel unchecked. Their byte limits are tested in _req_jeweler, their meaning in
// _do_jeweler.
PlayerInventory::ServiceAnswer PlayerInventory::request_jeweler(const std::string& action, int64_t target_uid,
                                                                const std::string& gem_path) {
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_jeweler", action, target_uid, gem_path);
        return ServiceAnswer::sent;
    }
    const bool done = _do_jeweler(action, target_uid, gem_path);
    _room_refused = false;
    return answer_of(done);
}

PlayerInventory::ServiceAnswer PlayerInventory::request_sacrifice(int64_t target_uid,
                                                                  const std::vector<int64_t>& sacrifice_uids) {
    if (is_mirror()) {
        if (auto* link = server_link()) {
            Variant list = Variant::array();
            for (int64_t uid : sacrifice_uids) list.push_back(uid);
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_sacrifice", target_uid, list);
        }
        return ServiceAnswer::sent;
    }
    const bool done = _do_sacrifice(target_uid, sacrifice_uids);
    _room_refused = false;
    return answer_of(done);
}

PlayerInventory::ServiceAnswer PlayerInventory::request_mystic(int64_t target_uid, const std::string& stat) {
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_mystic", target_uid, stat);
        return ServiceAnswer::sent;
    }
    const bool done = _do_mystic(target_uid, stat);
    _room_refused = false;
    return answer_of(done);
}

// The colours become dictionaries before the branch, so the offline game and the server go through
// the same parsing, clamping and comparison in _do_recolor.
PlayerInventory::ServiceAnswer PlayerInventory::request_recolor(const std::array<engine::Color, 4>& colors) {
    Variant list = Variant::array();
    for (const engine::Color& c : colors) list.push_back(SaveManager::color_to_dict(c));
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_recolor", list);
        return ServiceAnswer::sent;
    }
    const bool done = _do_recolor(list);
    _room_refused = false;
    return answer_of(done);
}

// --- on the server: the owner's word is names, indexes and uids -------------------------

void PlayerInventory::_req_buy(const std::string& vendor_name, int64_t entry_index) {
    // A request that fails the guard or carries an over-long name gets no answer. An empty name
    // goes on and ends in the ordinary refusal, which also resets the owner's view.
    if (!from_owner() || vendor_name.size() > MAX_NODE_NAME_BYTES) return;
    NetworkManager* manager = NetworkManager::of(this);
    engine::Node* vendor =
        vendor_name.empty() ? nullptr : manager->server_find_npc(get_parent(), VendorStock::CLASS_NAME, vendor_name);
    // The && runs the purchase only for a vendor that was found, so an unknown name and a failed
    // purchase share one answer.
    answer_service(vendor && _do_buy(vendor, entry_index), BUY_REFUSED);
}

void PlayerInventory::_req_craft_potion(const std::string& alchemist_name, int64_t recipe_index, int64_t quantity) {
    if (!from_owner() || alchemist_name.size() > MAX_NODE_NAME_BYTES) return;
    NetworkManager* manager = NetworkManager::of(this);
    engine::Node* alchemist = alchemist_name.empty()
                                  ? nullptr
                                  : manager->server_find_npc(get_parent(), PotionRecipes::CLASS_NAME, alchemist_name);
    // As with the vendor, the alchemist is looked up by name because the recipes are read from
    // that very node.
    answer_service(alchemist && _do_craft_potion(alchemist, recipe_index, quantity), CRAFT_REFUSED);
}

void PlayerInventory::_req_smelt(const Variant& uids) {
    if (!from_owner()) return;
    // No smelt names more items than the bag holds: a longer list is refused unread.
    const auto list = read_uids(uids, items.size());
    // Looked up by class alone: smelting reads nothing from the smith, so any one in reach will
    // do.
    const bool near = NetworkManager::of(this)->server_find_npc(get_parent(), SMITH_CLASS) != nullptr;
    answer_service(near && list && _do_smelt(*list), SMELT_REFUSED);
}

void PlayerInventory::_req_jeweler(const std::string& action, int64_t target_uid, const std::string& gem_path) {
    if (!from_owner()) return;
    const bool near = NetworkManager::of(this)->server_find_npc(get_parent(), JEWELER_CLASS) != nullptr;
    // Both lengths are tested before the strings are compared or given to the gem loader. The
    // longest valid action, "unsocket", takes 8 of the 16 bytes allowed.
    const bool sane = action.size() <= MAX_ACTION_BYTES && gem_path.size() <= MAX_GEM_PATH_BYTES;
    answer_service(near && sane && _do_jeweler(action, target_uid, gem_path), JEWELER_REFUSED);
}

void PlayerInventory::_req_sacrifice(int64_t target_uid, const Variant& sacrifice_uids) {
    if (!from_owner()) return;
    // A list of more than five entries gives nothing and is refused. Duplicates, the target named
    // as its own sacrifice and uids not in the bag are left to _do_sacrifice.
    const auto list = read_uids(sacrifice_uids, static_cast<size_t>(SACRIFICE_MAX));
    const bool near = NetworkManager::of(this)->server_find_npc(get_parent(), LIBRARIAN_CLASS) != nullptr;
    answer_service(near && list && _do_sacrifice(target_uid, *list), SACRIFICE_REFUSED);
}

void PlayerInventory::_req_mystic(int64_t target_uid, const std::string& stat) {
    if (!from_owner()) return;
    const bool near = NetworkManager::of(this)->server_find_npc(get_parent(), MYSTIC_CLASS) != nullptr;
    answer_service(near && stat.size() <= MAX_STAT_NAME_BYTES && _do_mystic(target_uid, stat), MYSTIC_REFUSED);
}

void PlayerInventory::_req_recolor(const Variant& colors) {
    if (!from_owner()) return;
    const bool near = NetworkManager::of(this)->server_find_npc(get_parent(), COLORIST_CLASS) != nullptr;
    // The colours are passed on as received: _do_recolor checks their shape before it reads a
    // channel.
    answer_service(near && _do_recolor(colors), RECOLOR_REFUSED);
}

// A success sends no text, a refusal for lack of room has already sent its own line, and any other
// refusal sends `reason`. The flag is cleared in all three cases, so it describes one request and
// no more.
void PlayerInventory::answer_service(bool done, const char* reason) {
    if (!done && !_room_refused) _refuse(reason);
    _room_refused = false;
}

// on_changed comes first so that the owner's view returns to the server's state even when no text
// can be sent. The chat line goes out only on an active host and to an owner other than the
// server's own peer.
void PlayerInventory::_refuse(const char* reason) {
    on_changed();
    NetworkManager* manager = NetworkManager::of(this);
    if (manager && manager->is_active() && manager->is_host() && authority_peer() > engine::Transport::SERVER_PEER)
        manager->deliver_chat(authority_peer(), "system", "", reason);
}

// Returns false so that a `_do_*` can end with `return refuse_for_room();`. It must be called
// before anything is paid or moved, since a refusal promises an unchanged inventory.
bool PlayerInventory::refuse_for_room() {
    refuse_bag_full();
    _room_refused = true;
    return false;
}

// Changes nothing. Negative figures count as 0: a cost of 3 powder and -50 sivres asks for 3
// powder and no sivres. With no powder due, the bag is not counted at all.
bool PlayerInventory::can_pay(const GemCost& cost) const {
    const int64_t powder = non_negative(cost.powder_amount);
    if (powder > 0 && count_of(cost.powder) < powder) return false;
    return sivres >= non_negative(cost.sivres);
}

// Call it only after can_pay, with no change to the bag or the sivres in between. The result of
// consume_of is ignored and add_sivres stops at 0, so a shortage would go unnoticed here.
void PlayerInventory::pay(const GemCost& cost) {
    consume_of(cost.powder, non_negative(cost.powder_amount));
    add_sivres(-non_negative(cost.sivres));
}

// --- on the authority: test, pay, act ----------------------------------------------------

bool PlayerInventory::_do_buy(engine::Node* vendor, int64_t entry_index) {
    // The cast gives null for a null node as well as for one that sells nothing. The price is
    // tested before the room, so a player who lacks both gets the purchase refusal and not the
    // bag-full line.
    const auto* source = dynamic_cast<const VendorStock*>(vendor);
    if (!source) return false;
    const std::vector<const ShopEntry*> rows = offered_rows(source->shop_stock());
    if (entry_index < 0 || entry_index >= static_cast<int64_t>(rows.size())) return false;
    const ShopEntry& row = *rows[static_cast<size_t>(entry_index)];
    // A negative price becomes 0, a free item; otherwise `add_sivres(-price)` would pay the buyer.
    const int64_t price = non_negative(row.price);
    if (sivres < price) return false;
    ItemData bought = row.item->create_instance();
    if (!has_room_for({&bought})) return refuse_for_room();
    add_sivres(-price);
    add_item_unchecked(std::move(bought));
    return true;
}

bool PlayerInventory::_do_craft_potion(engine::Node* alchemist, int64_t recipe_index, int64_t quantity) {
    const auto* source = dynamic_cast<const PotionRecipes*>(alchemist);
    if (!source || quantity < 1 || quantity > MAX_CRAFT_QUANTITY) return false;
    // Null recipes are skipped as in offered_rows, so the index must be counted on this shortened
    // list and not on the alchemist's own.
    std::vector<const ItemData*> recipes;
    for (const auto& recipe : source->potion_recipes())
        if (recipe) recipes.push_back(recipe.get());
    if (recipe_index < 0 || recipe_index >= static_cast<int64_t>(recipes.size())) return false;
    const ItemData& recipe = *recipes[static_cast<size_t>(recipe_index)];
    // Cost per potion times quantity: 40 sivres each for 3 potions asks for 120. The powder below
    // is worked out the same way.
    const int64_t cost = Currency::times(non_negative(recipe.craft_sivres_cost), quantity);
    if (sivres < cost) return false;
    // An empty path means that the recipe needs no powder. `powder_needed` is then 0, and the
    // later consume_of takes nothing and succeeds.
    const std::string powder = recipe.craft_powder ? recipe.craft_powder->record_path() : std::string();
    const int64_t powder_needed =
        powder.empty() ? 0 : Currency::times(non_negative(recipe.craft_powder_amount), quantity);
    if (powder_needed > 0 && count_of(powder) < powder_needed) return false;
    // The potions come as one entry, tested as the one that is added.
    ItemData brewed = recipe.create_instance();
    // The whole batch is a single bag entry, which an item that does not stack cannot form beyond
    // a quantity of 1.
    if (!brewed.stackable && quantity > 1) return false;
    brewed.quantity = quantity;
    if (!has_room_for({&brewed})) return refuse_for_room();
    // All tests are passed by now. Taking the powder can shorten the bag but not lengthen it, so
    // the room found for the potions still holds.
    add_sivres(-cost);
    consume_of(powder, powder_needed);
    add_item_unchecked(std::move(brewed));
    return true;
}

bool PlayerInventory::_do_smelt(const std::vector<int64_t>& uids) {
    // Distinct uids cannot outnumber the bag's entries, so a longer list is refused before any
    // lookup.
    if (uids.empty() || uids.size() > items.size() || !distinct_uids(uids)) return false;
    std::vector<const ItemData*> melted;
    for (int64_t uid : uids) {
        const ItemData* item = find_by_uid(uid);
        // A quantity of exactly 1 matters twice: the take below then removes the whole entry, and
        // has_room_for may count its place as freed. One unfit item refuses the whole batch.
        if (!item || is_trade_held(uid) || item->quantity != 1 || !SmeltSystem::can_smelt(item)) return false;
        melted.push_back(item);
    }
    // Gems and powders are built while the items are still in the bag, because the pointers in
    // `melted` lead into `items` and go stale at the first take.
    std::vector<ItemData> products;
    for (const ItemData* item : melted)
        if (const auto& gem = item->socketed_gem()) products.push_back(gem->create_instance());
    for (const auto& [path, amount] : SmeltSystem::total_yield(melted)) {
        auto powder = ItemData::load_template(path);
        // A yield whose template cannot be loaded, or with an amount below 1, is left out and the
        // smelt goes on. Each remaining powder makes one entry, capped at MAX_QUANTITY.
        if (!powder || amount < 1) continue;
        ItemData made = powder->create_instance();
        made.quantity = std::min(amount, ItemData::MAX_QUANTITY);
        products.push_back(std::move(made));
    }
    std::vector<const ItemData*> incoming;
    for (const ItemData& product : products) incoming.push_back(&product);
    // The melted entries are counted as already gone. With 300 entries, melting 2 into a gem and a
    // powder that join no stack gives 300 - 2 + 2 = 300 and passes; a third such product would
    // make 301 and refuse it all, with nothing taken.
    if (!has_room_for(incoming, uids)) return refuse_for_room();
    // The takes come before the adds so that the places counted as free really are free when the
    // products arrive.
    for (int64_t uid : uids) take_by_uid(uid, 1);
    for (ItemData& product : products) add_item_unchecked(std::move(product));
    return true;
}

// Three separate actions, each with its own tests before payment; any other word falls through to
// the final false. An upgrade ignores `target_uid`, and unsocketing ignores `gem_path`.
bool PlayerInventory::_do_jeweler(const std::string& action, int64_t target_uid, const std::string& gem_path) {
    if (action == "upgrade") {
        // Only the checked gem loader reads the path, and the fusion names its own next rank.
        auto gem = gem_path.empty() ? nullptr : ItemData::load_gem(gem_path);
        // A gem at MAX_RANK has no next rank to load, so it is refused here.
        if (!gem || !GemSystem::is_valid_gem(gem.get()) || gem->gem_rank >= GemSystem::MAX_RANK) return false;
        const std::string held = gem->record_path();
        if (count_of(held) < GemSystem::GEMS_PER_UPGRADE) return false;
        auto next = ItemData::load_gem(GemSystem::gem_path(gem->gem_type, gem->gem_rank + 1));
        if (!next) return false;
        ItemData fused = next->create_instance();
        // The room is tested with the gems to be fused still in the bag. A full bag therefore
        // refuses unless the new gem joins a stack, even if the fusion would have emptied an
        // entry.
        if (!has_room_for({&fused})) return refuse_for_room();
        const auto cost = GemSystem::upgrade_cost(gem->gem_rank);
        if (!cost || !can_pay(*cost)) return false;
        // The cost's powder is no gem: paying leaves the three gems in place.
        pay(*cost);
        consume_of(held, GemSystem::GEMS_PER_UPGRADE);
        add_item_unchecked(std::move(fused));
        return true;
    }
    if (action == "socket") {
        // `true` includes worn items, so a gem can be set without taking the equipment off. Paying
        // may remove a powder entry and shift the bag, so `target` must not be used after pay();
        // socket_gem finds the item again by uid.
        const ItemData* target = find_by_uid(target_uid, true);
        auto gem = gem_path.empty() ? nullptr : ItemData::load_gem(gem_path);
        if (!target || target->quantity != 1 || !gem || !GemSystem::is_valid_gem(gem.get())) return false;
        // An item that already holds a gem is refused, so the old gem must be unsocketed first and
        // is not overwritten.
        if (!GemSystem::can_socket(target) || target->socketed_gem() || count_of(gem->record_path()) < 1) return false;
        const GemCost cost = GemSystem::socket_cost(gem->gem_rank);
        if (!can_pay(cost)) return false;
        // Every test of the socket is passed: it cannot fail once paid.
        pay(cost);
        return socket_gem(target_uid, gem->record_path());
    }
    if (action == "unsocket") {
        const ItemData* target = find_by_uid(target_uid, true);
        if (!target || !target->socketed_gem()) return false;
        // The gem's template is loaded from its path before payment; if it cannot be found, the
        // gem stays in the item and nothing is charged.
        auto gem = ItemData::load_gem(target->socketed_gem()->record_path());
        if (!gem) return false;
        ItemData returned = gem->create_instance();
        if (!has_room_for({&returned})) return refuse_for_room();
        const GemCost cost = GemSystem::unsocket_cost(gem->gem_rank);
        if (!can_pay(cost)) return false;
        // Paying only takes powder: the bag's room for the gem stays as tested.
        pay(cost);
        return unsocket_gem(target_uid);
    }
    return false;
}

bool PlayerInventory::_do_sacrifice(int64_t target_uid, const std::vector<int64_t>& sacrifice_uids) {
    if (sacrifice_uids.empty() || sacrifice_uids.size() > static_cast<size_t>(SACRIFICE_MAX)) return false;
    if (!distinct_uids(sacrifice_uids)) return false;
    const auto at = bag_index_of(target_uid);
    // bag_index_of searches the bag alone, so a worn target is refused, as is a stack of several.
    if (!at || items[*at].quantity != 1) return false;
    std::vector<const ItemData*> copies;
    for (int64_t uid : sacrifice_uids) {
        // The target is never its own sacrifice.
        if (uid == target_uid) return false;
        const ItemData* copy = find_by_uid(uid);
        // This loop only tests and collects. A bad uid at any position refuses the sacrifice
        // before the target or another copy has changed.
        if (!copy || is_trade_held(uid) || copy->quantity != 1 || !SacrificeSystem::can_sacrifice(&items[*at], copy))
            return false;
        copies.push_back(copy);
    }
    ItemData& target = items[*at];
    // A pet must be maxed before it can receive sacrifices; targets of the other equipment slots
    // skip this test.
    if (target.equip_slot == ItemData::EquipSlot::PET && !SacrificeSystem::is_pet_maxed(target)) return false;
    // Applied before the copies are taken: `target` and `copies` refer to elements of `items`, and
    // a removal shifts the elements behind it.
    SacrificeSystem::apply_sacrifice(target, copies);
    for (int64_t uid : sacrifice_uids) take_by_uid(uid, 1);
    // apply_sacrifice receives the items and not the inventory, so the change to the target is
    // announced from here.
    on_changed();
    return true;
}

// The target must be a single item in the bag; worn items are not found. Every test, including the
// one for all the powders, precedes the first payment, so a missing second powder cannot cost the
// player the first.
bool PlayerInventory::_do_mystic(int64_t target_uid, const std::string& stat) {
    const auto at = bag_index_of(target_uid);
    if (!at || items[*at].quantity != 1 || stat.empty()) return false;
    // The stat name is one of the item's own lines before anything else reads it.
    const std::vector<std::string> lines = MysticSystem::rerollable_stats(items[*at]);
    if (std::find(lines.begin(), lines.end(), stat) == lines.end()) return false;
    if (!MysticSystem::can_reroll(&items[*at], stat)) return false;
    const RerollCost cost = MysticSystem::cost_for(items[*at]);
    if (sivres < non_negative(cost.sivres)) return false;
    for (const auto& [powder, amount] : cost.powders)
        if (count_of(powder) < non_negative(amount)) return false;
    // Powders are no equipment: consuming them leaves the target, found again by its uid.
    for (const auto& [powder, amount] : cost.powders) consume_of(powder, non_negative(amount));
    add_sivres(-non_negative(cost.sivres));
    // `at` may be stale by now: if a powder entry at index 2 was used up, a target at index 5 has
    // moved to 4. The uid finds it wherever it went.
    const auto target = bag_index_of(target_uid);
    if (!target) return false;
    MysticSystem::reroll(items[*target], stat);
    on_changed();
    return true;
}

// Validates all four colours into a separate list before touching the avatar or the sivres, so a
// fault in the last entry leaves everything as it was.
bool PlayerInventory::_do_recolor(const Variant& colors) {
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (!avatar || !colors.is_array() || colors.size() != 4 || sivres < RECOLOR_SIVRES) return false;
    std::vector<engine::Color> cleaned;
    for (const Variant& entry : colors) {
        if (!entry.is_object()) return false;
        double channel[3] = {0, 0, 0};
        const char* keys[3] = {"r", "g", "b"};
        for (int i = 0; i < 3; ++i) {
            const auto found = entry.find(keys[i]);
            if (found == entry.end() || !found->is_number()) return false;
            const double value = found->get<double>();
            // Tested before the clamp because a NaN would pass through std::clamp unchanged.
            // Finite values out of range are accepted and limited: 1.7 becomes 1.0 and -0.2
            // becomes 0.0.
            if (!std::isfinite(value)) return false;
            channel[i] = std::clamp(value, 0.0, 1.0);
        }
        // The alpha is fixed at 1, whatever the entry may carry besides its three channels.
        cleaned.emplace_back(channel[0], channel[1], channel[2], 1.0);
    }
    // No charge for no change.
    const auto& current = avatar->get_colors();
    // Compares the clamped values exactly, channel by channel, without the alpha. One differing
    // channel in one colour is enough to make the change count and be charged.
    bool same = true;
    for (size_t i = 0; i < current.size(); ++i)
        same = same && current[i].r == cleaned[i].r && current[i].g == cleaned[i].g && current[i].b == cleaned[i].b;
    if (same) return false;
    // The balance was tested at the top, so the full 1000 is taken and the floor at 0 does not
    // come into play.
    add_sivres(-RECOLOR_SIVRES);
    avatar->server_set_colors(cleaned);
    on_changed();
    return true;
}

}  // namespace velmora::game
