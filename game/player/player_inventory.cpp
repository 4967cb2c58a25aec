/*
 * Keeps an avatar's bag, worn equipment, money and potion slots, and turns equipment into stat
 * changes. A peer without state authority sends requests to equip, unequip or drink; the host
 * checks the sender and runs the same public method. Changes are announced through
 * inventory_changed, which queues a push of the owner's private state, and the receiving side can
 * rebuild its mirror from records. Stat changes are summed first and applied once the equipped map
 * has its new content, because set bonuses are counted from that map. Equipping and unequipping
 * check for room before moving anything.
 */
#include "game/player/player_inventory.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/currency.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/item_record.hpp"
#include "game/data/item_set.hpp"
#include "game/data/potion_drinker.hpp"
#include "game/data/potion_system.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// Two items stack when their records differ in nothing but the count and the uid: equal
// items write equal records, so this is the one notion of "the same item" the bag needs.
Variant stack_key(const ItemData& item) {
    // For example, records that differ only in a quantity of 3 against 5 give equal keys, while a
    // different gem or bonus in the record keeps them apart.
    Variant record = ItemRecord::write(item);
    record.erase("quantity");
    record.erase("uid");
    return record;
}

// Uids of inventories that no manager counts for (tools and tests without a tree).
std::atomic<int64_t> g_local_uid{0};

// The trackers of the equipment share that the character sheet shows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> EQUIPMENT_SHARES = {{
    {"damage_bonus_percent", "equipment_damage_bonus_percent"},
    {"heal_bonus_percent", "equipment_heal_bonus_percent"},
    {"vitality_bonus", "equipment_vitality_bonus"},
}};

}  // namespace

// What a drunk potion acts on: the avatar's statistics, found again at every call (its
// over-time ticks may outlive the moment of drinking), with the inventory as the node that
// carries those ticks, so they end with it.
class PlayerInventory::Drinker : public PotionDrinker {
public:
    // Stores the reference and nothing else, so it can be built from the inventory's own
    // initializer list.
    explicit Drinker(PlayerInventory& inventory) : _inventory(inventory) {}
    // Without statistics there is nothing to act on, so no host is offered for the ticks.
    engine::Node* potion_host() override { return _inventory.stats() ? &_inventory : nullptr; }
    bool is_dead() const override {
        const CharacterStats* s = _inventory.stats();
        // Missing statistics count as dead here, so a tick that outlives them finds nobody to act
        // on.
        return !s || s->is_dead;
    }
    void heal(double amount) override {
        if (CharacterStats* s = _inventory.stats()) s->heal(amount);
    }
    void restore_mana(double amount) override {
        if (CharacterStats* s = _inventory.stats()) s->restore_mana(amount);
    }
    // Returns a list of its own, so a caller can call remove_buff while walking it without
    // disturbing the loop.
    std::vector<SpellRef> active_buff_spells() const override {
        std::vector<SpellRef> out;
        if (CharacterStats* s = _inventory.stats())
            for (const ActiveBuff& buff : s->get_active_buffs()) out.push_back(buff.spell);
        return out;
    }
    void remove_buff(const SpellRef& spell) override {
        if (CharacterStats* s = _inventory.stats()) s->remove_buff(spell);
    }
    void apply_buff(const SpellRef& spell, int caster_level, double duration_bonus_percent,
                    double power_bonus_percent) override {
        if (CharacterStats* s = _inventory.stats())
            s->apply_buff(spell, caster_level, duration_bonus_percent, power_bonus_percent);
    }

private:
    PlayerInventory& _inventory;
};

// The node name given here is the one of() searches for; the two must change together.
PlayerInventory::PlayerInventory() : engine::Node("Inventory"), _drinker(std::make_unique<Drinker>(*this)) {
    // Potion cooldowns run down and pushes go out every frame.
    set_update_enabled(true);
    // Whoever announces a change (the save's arrival included) schedules the owner's push.
    inventory_changed.connect([this] { schedule_push(); });
}

// Defined after the body of Drinker, so that the complete type is known where _drinker is
// destroyed.
PlayerInventory::~PlayerInventory() = default;

// Gives null for a null avatar, for one without such a child, and for a child of that name that is
// another type.
PlayerInventory* PlayerInventory::of(const engine::Node* avatar) {
    return avatar ? dynamic_cast<PlayerInventory*>(avatar->find_child("Inventory")) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Roles
// ---------------------------------------------------------------------------------------

int64_t PlayerInventory::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

int64_t PlayerInventory::fresh_uid() {
    // Uids are the server's (the offline game's manager counts for itself).
    if (NetworkManager* manager = NetworkManager::of(this)) return manager->next_item_uid();
    // Incrementing first makes the first uid 1. Zero stays free, as the lookups take it to mean no
    // uid.
    return ++g_local_uid;
}

CharacterStats* PlayerInventory::stats() const { return get_parent() ? CharacterStats::of(get_parent()) : nullptr; }

// True in an active network game on a peer that does not hold the state. Equipping, unequipping
// and the potion methods branch on it to send a request to the server.
bool PlayerInventory::is_mirror() const {
    const NetworkManager* manager = NetworkManager::of(this);
    return manager && manager->is_active() && !manager->is_state_authority();
}

// Missing statistics count as alive here, unlike in Drinker, so use_potion tests for them
// separately before it spends a potion.
bool PlayerInventory::is_dead_owner() const {
    const CharacterStats* s = stats();
    return s && s->is_dead;
}

// Gate for the request handlers: host only, sent by the remote peer that owns this avatar, with
// the full save in, and within the rate limit. A request that fails here is dropped without an
// answer.
bool PlayerInventory::from_owner() {
    NetworkManager* manager = NetworkManager::of(this);
    if (!manager || !manager->is_host()) return false;
    const engine::MultiplayerSession* session = manager->session();
    const int sender = session ? session->sender_id() : 0;
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer()) return false;
    manager->mark_active(sender);
    // Before the full save is in, the bag is empty: a change now would be written over.
    const auto* avatar = dynamic_cast<const PlayerCharacter*>(get_parent());
    // Early requests return before the counter, so they use up none of the allowance.
    if (!avatar || !avatar->server_state_ready) return false;
    const int64_t now = now_msec();
    // The window is fixed, not sliding: one opened at 5000 ms covers requests up to 5999, and a
    // request at 6000 opens the next and starts counting from zero.
    if (now - _request_window_msec >= 1000) {
        _request_window_msec = now;
        _requests_in_window = 0;
    }
    // The count rises even for a refused request. The one that brings it exactly to
    // REQUESTS_PER_SECOND still passes; later ones wait for a new window.
    return ++_requests_in_window <= REQUESTS_PER_SECOND;
}

// Null when there is no manager, session or transport. Callers then skip the send, so the request
// is lost, not kept for later.
engine::MultiplayerSession* PlayerInventory::server_link() const {
    NetworkManager* manager = NetworkManager::of(this);
    engine::MultiplayerSession* session = manager ? manager->session() : nullptr;
    return session && session->has_transport() ? session : nullptr;
}

// ---------------------------------------------------------------------------------------
// Uids and lookup
// ---------------------------------------------------------------------------------------

std::optional<size_t> PlayerInventory::bag_index_of(int64_t uid) const {
    // Several entries can carry uid 0, such as a stack split off by take_by_uid, so zero must not
    // match the first of them.
    if (uid == 0) return std::nullopt;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].uid == uid) return i;
    return std::nullopt;
}

std::string PlayerInventory::equipped_slot_of(int64_t uid) const {
    if (uid == 0) return {};
    for (const auto& [slot, item] : equipped)
        if (item.uid == uid) return slot;
    return {};
}

// Looks in the bag first, then among worn items if asked. The pointer refers into the container
// itself: adding, removing or moving items can leave it dangling, so look the item up again after
// such a change.
const ItemData* PlayerInventory::find_by_uid(int64_t uid, bool include_equipped) const {
    if (auto at = bag_index_of(uid)) return &items[*at];
    if (!include_equipped) return nullptr;
    const std::string slot = equipped_slot_of(uid);
    return slot.empty() ? nullptr : &equipped.at(slot);
}

// Replaces the whole set of held uids; an empty set releases everything.
void PlayerInventory::set_trade_held(std::set<int64_t> uids) { _trade_held = std::move(uids); }

bool PlayerInventory::is_trade_held(int64_t uid) const { return _trade_held.count(uid) > 0; }

// Takes a whole entry or part of a stack, and gives nothing for an unknown or held item or a
// quantity outside 1 to the stack size. Taking 4 from a stack of 10 returns 4 with uid 0 and
// leaves 6 under the old uid; taking all 10 moves the entry out with its uid.
std::optional<ItemData> PlayerInventory::take_by_uid(int64_t uid, int64_t quantity) {
    const auto at = bag_index_of(uid);
    if (!at || is_trade_held(uid) || quantity < 1 || quantity > items[*at].quantity) return std::nullopt;
    std::optional<ItemData> taken;
    if (quantity == items[*at].quantity) {
        taken = std::move(items[*at]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(*at));
    } else {
        // A round trip through the record makes a separate item. If reading it back fails, the
        // stack has not been reduced yet and nothing is lost.
        taken = ItemRecord::read(ItemRecord::write(items[*at]));
        if (!taken) return std::nullopt;
        taken->quantity = quantity;
        // The part left in the bag keeps the uid, and two items must not answer to the same one.
        taken->uid = 0;
        items[*at].quantity -= quantity;
    }
    on_changed();
    return taken;
}

// Renumbers bag and equipment alike, so uids remembered from before, held ones included, no longer
// match. It announces nothing itself.
void PlayerInventory::stamp_fresh_uids() {
    for (ItemData& item : items) item.uid = fresh_uid();
    for (auto& [slot, item] : equipped) item.uid = fresh_uid();
}

// ---------------------------------------------------------------------------------------
// Bag
// ---------------------------------------------------------------------------------------

std::optional<size_t> PlayerInventory::stack_index_in(const std::vector<ItemData>& bag, const ItemData& item) const {
    // Takes the bag as an argument so that has_room_for can run the same search on a trial copy.
    if (!item.stackable) return std::nullopt;
    const Variant key = stack_key(item);
    for (size_t i = 0; i < bag.size(); ++i) {
        const ItemData& entry = bag[i];
        // The cheap comparisons come first, because the full key writes out a whole record for
        // each candidate.
        if (!entry.stackable || entry.record_path() != item.record_path()) continue;
        // A stack never grows past the largest count a record may carry.
        if (entry.quantity > ItemData::MAX_QUANTITY - item.quantity) continue;
        if (stack_key(entry) == key) return i;
    }
    return std::nullopt;
}

std::optional<size_t> PlayerInventory::stack_index_for(const ItemData& item) const {
    return stack_index_in(items, item);
}

bool PlayerInventory::has_room_for(const std::vector<const ItemData*>& incoming,
                                   const std::vector<int64_t>& leaving) const {
    // A bag can already be past its limit through add_item_unchecked. Its present size then
    // becomes the limit: an item that joins a stack still fits, one that needs a new entry does
    // not.
    const size_t limit = std::max(items.size(), static_cast<size_t>(MAX_BAG_SLOTS));
    // Few enough entries whatever stacks: no need to build the bag to be.
    if (items.size() + incoming.size() <= static_cast<size_t>(MAX_BAG_SLOTS)) return true;
    // The move is played out on a copy, because incoming items may also stack with each other.
    // With one free slot, two equal potions fit as one new entry, while two different swords do
    // not.
    std::vector<ItemData> bag;
    bag.reserve(items.size() + incoming.size());
    for (const ItemData& entry : items)
        if (entry.uid == 0 || std::find(leaving.begin(), leaving.end(), entry.uid) == leaving.end())
            bag.push_back(entry);
    for (const ItemData* item : incoming) {
        if (!item) continue;
        // The same count add_item makes, stack cap included.
        if (auto at = stack_index_in(bag, *item))
            bag[*at].quantity += item->quantity;
        else
            bag.push_back(*item);
    }
    return bag.size() <= limit;
}

// The checked way in: on false the bag is unchanged and nothing is announced.
bool PlayerInventory::add_item(ItemData item) {
    if (!has_room_for({&item})) return false;
    add_item_unchecked(std::move(item));
    return true;
}

// Adds even past the slot limit, so callers check for room first or accept the excess.
void PlayerInventory::add_item_unchecked(ItemData item) {
    if (auto at = stack_index_for(item)) {
        // The existing entry keeps its uid and the incoming item's own is dropped.
        items[*at].quantity += item.quantity;
    } else {
        // A new entry is renumbered even if it arrived with a uid, so a number given elsewhere
        // cannot clash with one in this bag.
        item.uid = fresh_uid();
        items.push_back(std::move(item));
    }
    on_changed();
}

// A negative amount also goes through Currency::add; only zero returns early, with no
// announcement.
void PlayerInventory::add_sivres(int64_t amount) {
    if (amount == 0) return;
    sivres = Currency::add(sivres, amount);
    on_changed();
}

// Below the limit anything may be picked up, at the limit only what joins a stack, and past it
// nothing. That last case is stricter than has_room_for, which still lets a stack grow in an
// overfull bag.
bool PlayerInventory::can_pick_up(const ItemData& item) const {
    const size_t used = items.size();
    if (used < static_cast<size_t>(MAX_BAG_SLOTS)) return true;
    if (used == static_cast<size_t>(MAX_BAG_SLOTS)) return stack_index_for(item).has_value();
    return false;
}

void PlayerInventory::warn_bag_full() {
    const int64_t now = now_msec();
    // The optional lets the first warning through whatever the clock reads; a start value of 0
    // would silence it during the first moments.
    if (_last_bag_full_warning && now - *_last_bag_full_warning < BAG_FULL_WARNING_MSEC) return;
    _last_bag_full_warning = now;
    tell_owner(bag_full_warning, engine::format_text(BAG_FULL_MESSAGE, MAX_BAG_SLOTS));
}

// Tells the owner each time, without the pause of warn_bag_full. The announcement makes the owner
// receive the unchanged state again, and the true result tells _req_equip that the answer has
// already been given.
bool PlayerInventory::refuse_bag_full() {
    on_changed();
    tell_owner(bag_full_warning, engine::format_text(BAG_FULL_MESSAGE, MAX_BAG_SLOTS));
    return true;
}

void PlayerInventory::tell_owner(engine::Signal<std::string>& line, const std::string& text) {
    line.emit(text);
    // The online server's word reaches a player only through its chat: the error channel.
    NetworkManager* manager = NetworkManager::of(this);
    // The host's own avatar is left out, as the signal above has already reached its player
    // locally.
    if (manager && manager->is_active() && manager->is_host() && authority_peer() > engine::Transport::SERVER_PEER)
        manager->deliver_chat(authority_peer(), "error", "", text);
}

// ---------------------------------------------------------------------------------------
// Counting by template
// ---------------------------------------------------------------------------------------

int64_t PlayerInventory::count_of(std::string_view template_path) const {
    // Sums over all stacks of the template: entries of 20 and 7 give 27, or 7 if the first is held
    // in a trade.
    int64_t total = 0;
    // Goods offered in an open trade are not there to spend.
    for (const ItemData& entry : items)
        if (entry.record_path() == template_path && !is_trade_held(entry.uid)) total += entry.quantity;
    return total;
}

// All or nothing: the total is checked before the first entry is touched, so a shortage leaves the
// bag as it was. An amount of zero or less succeeds without any change.
bool PlayerInventory::consume_of(std::string_view template_path, int64_t amount) {
    if (amount <= 0) return true;
    if (count_of(template_path) < amount) return false;
    for (size_t i = 0; i < items.size() && amount > 0;) {
        ItemData& entry = items[i];
        if (entry.record_path() != template_path || is_trade_held(entry.uid)) {
            ++i;
            continue;
        }
        // With stacks of 3 and 5 and an amount of 4, the first gives 3 and is erased, then the
        // second gives 1 and keeps 4. The index stays put after an erase, because the next entry
        // has moved into its place.
        const int64_t taken = std::min(amount, entry.quantity);
        entry.quantity -= taken;
        amount -= taken;
        if (entry.quantity <= 0)
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    on_changed();
    return true;
}

bool PlayerInventory::grant_of(std::string_view template_path, int64_t amount) {
    auto model = ItemData::load_template(template_path);
    if (!model || amount < 1) return false;
    ItemData item = model->create_instance();
    // A template that does not stack gives one item whatever the amount, and a stack is cut to the
    // cap. The result says whether the item went in, not whether the full amount was granted.
    item.quantity = model->stackable ? std::min(amount, ItemData::MAX_QUANTITY) : 1;
    return add_item(std::move(item));
}

// Does nothing for an unknown uid or an item held in a trade; the last unit takes its entry with
// it.
void PlayerInventory::remove_one(int64_t uid) {
    const auto at = bag_index_of(uid);
    if (!at || is_trade_held(uid)) return;
    if (--items[*at].quantity <= 0) items.erase(items.begin() + static_cast<std::ptrdiff_t>(*at));
    on_changed();
}

// Places a reward that must not be lost: in the bag if it fits, else in the account's bank, else
// in the bag past its limit. Without an account name there is no bank to use, so the bag takes it
// at once.
void PlayerInventory::add_or_bank(ItemData item) {
    const NetworkManager* manager = NetworkManager::of(this);
    const std::string account =
        manager && manager->is_active() ? manager->peer_username(authority_peer()) : std::string();
    if (account.empty() || has_room_for({&item})) {
        add_item_unchecked(std::move(item));
        return;
    }
    std::optional<Variant> bank = SaveManager::read_bank(account);
    if (bank) {
        Variant record = ItemRecord::write(item);
        // The uid stays out of the bank, since an item that enters a bag as a new entry is
        // numbered there.
        record.erase("uid");
        Variant& list = (*bank)["items"];
        // A missing or malformed list is replaced by an empty one, so that the entry can be
        // appended.
        if (!list.is_array()) list = Variant::array();
        // A stackable reward joins an equal bank entry, under the same cap as the bag.
        bool joined = false;
        if (item.stackable) {
            const Variant key = stack_key(item);
            for (Variant& entry : list) {
                // An entry that cannot be read is passed over and stays in the list untouched.
                std::optional<ItemData> held = ItemRecord::read(entry);
                if (!held || !held->stackable || held->record_path() != item.record_path()) continue;
                if (held->quantity > ItemData::MAX_QUANTITY - item.quantity || stack_key(*held) != key) continue;
                // Only the count is written into the existing record; its other fields stay as
                // stored.
                entry["quantity"] = held->quantity + item.quantity;
                joined = true;
                break;
            }
        }
        if (!joined) list.push_back(std::move(record));
        // The edits so far live in the local copy of the bank. If saving fails they are dropped
        // with it, and the item goes to the bag below.
        if (SaveManager::save_bank(account, *bank)) {
            tell_owner(bank_notice, engine::format_text(BANK_OVERFLOW_MESSAGE, item.item_name.c_str()));
            return;
        }
    }
    // The bank could not take it: the reward stays with the player, past the bag limit.
    engine::log_error("Banque de " + account + " illisible ou non écrite : l'objet reste dans le sac.");
    add_item_unchecked(std::move(item));
}

// ---------------------------------------------------------------------------------------
// Equipment
// ---------------------------------------------------------------------------------------

bool PlayerInventory::is_cosmetic_slot(std::string_view slot_id) {
    for (const auto& slot : ItemData::SLOT_IDS)
        if (slot.id == slot_id) return slot.cosmetic;
    // An unknown slot id counts as not cosmetic; can_equip refuses such a slot earlier, through
    // its kind.
    return false;
}

// The cosmetic slot hides the plain one: for a base slot X, the item under cosm_X wins over the
// one under X. Null means both are empty.
const ItemData* PlayerInventory::visible_item(std::string_view base_slot) const {
    auto cosmetic = equipped.find("cosm_" + std::string(base_slot));
    if (cosmetic != equipped.end()) return &cosmetic->second;
    auto plain = equipped.find(std::string(base_slot));
    return plain == equipped.end() ? nullptr : &plain->second;
}

bool PlayerInventory::can_equip(const std::string& slot_id, const ItemData& item) const {
    if (item.category != ItemData::Category::EQUIPMENT) return false;
    const auto kind = ItemData::slot_kind(slot_id);
    // Both an unknown slot and one of kind NONE are refused, so an item whose own slot is NONE
    // cannot match by accident.
    if (!kind || *kind == ItemData::EquipSlot::NONE || *kind != item.equip_slot) return false;
    if (is_cosmetic_slot(slot_id) != item.is_cosmetic) return false;
    // Without statistics there is no level to compare, and the requirement is skipped.
    if (const CharacterStats* s = stats(); s && s->level < item.level_required) return false;
    for (const auto& [other, worn] : equipped) {
        // Two slots of the same kind may not wear the same template. The target slot itself is
        // left out, so a worn item can be replaced by another copy of its template.
        if (other == slot_id || ItemData::slot_kind(other) != kind) continue;
        if (worn.record_path() == item.record_path()) return false;
    }
    return true;
}

// Adds the item's stats and its gem's bonus to the running sums, with sign 1 when it is put on and
// -1 when taken off. Replacing a piece worth 5 by one worth 8 sums to -5 + 8 = 3.
void PlayerInventory::collect_bonuses(const ItemData& item, double sign, StatChanges& changes) {
    for (size_t i = 0; i < BONUS_STAT_COUNT; ++i)
        if (item.stats[i] != 0.0) changes[std::string(BONUS_STATS[i])] += item.stats[i] * sign;
    if (item.socketed_gem()) {
        const GemBonus gem = GemSystem::bonus_of_path(item.socketed_gem()->resource_path);
        if (!gem.empty() && gem.value != 0.0) changes[gem.stat] += gem.value * sign;
    }
}

// Run this after the equipped map has changed and before apply_changes. It takes back the totals
// granted last time, counts the sets anew and adds the new totals: a stat going from 10 to 25 nets
// 15, an unchanged one nets 0.
void PlayerInventory::collect_set_change(StatChanges& changes) {
    for (const auto& [stat, total] : _set_totals) changes[stat] -= total;
    _set_totals.clear();
    std::map<const ItemSet*, std::vector<std::string>> pieces;
    for (const auto& [slot, item] : equipped) {
        if (!item.item_set) continue;
        auto& keys = pieces[item.item_set.get()];
        // Pieces are counted by template, so two copies of one piece count once towards the set.
        if (std::find(keys.begin(), keys.end(), item.record_path()) == keys.end()) keys.push_back(item.record_path());
    }
    for (const auto& [set, keys] : pieces)
        for (std::string_view stat : BONUS_STATS)
            if (const double value = set->bonus_at(stat, static_cast<int64_t>(keys.size())); value != 0.0)
                _set_totals[std::string(stat)] += value;
    for (const auto& [stat, total] : _set_totals) changes[stat] += total;
}

void PlayerInventory::apply_changes(const StatChanges& changes) {
    CharacterStats* s = stats();
    if (!s) return;
    // Only the net change of each stat reaches the statistics: a swap that gives back what
    // it took moves nothing, and no pool is refilled on the way.
    for (const auto& [stat, amount] : changes) {
        // Sums that cancel out are skipped, and so is NaN or infinity, which would spoil a stat
        // for good once added.
        if (amount == 0.0 || !std::isfinite(amount)) continue;
        s->apply_stat_delta(stat, amount);
        // The three tracked bonuses are also added to their equipment share. A change of 5 in
        // damage_bonus_percent raises equipment_damage_bonus_percent by 5 too, which keeps the
        // part owed to equipment separate from other sources.
        for (const auto& [bonus, share] : EQUIPMENT_SHARES)
            if (bonus == stat) s->set_stat(share, s->stat(share) + amount);
    }
}

// True means the call was dealt with, not that the item is worn: a mirror returns true once it has
// passed the local checks, and a full bag also returns true after its warning. False means the
// item or slot was refused.
bool PlayerInventory::equip_item(const std::string& slot_id, int64_t uid) {
    const ItemData* found = find_by_uid(uid, true);
    // A mirror makes these checks before sending, which spares a round trip; the server makes them
    // again when the request arrives.
    if (!found || is_trade_held(uid) || !can_equip(slot_id, *found)) return false;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_equip", slot_id, uid);
        return true;
    }
    auto current = equipped.find(slot_id);
    // The item is already in this slot, so nothing is moved, applied or announced.
    if (current != equipped.end() && current->second.uid == uid) return true;
    const auto from_bag = bag_index_of(uid);
    const std::string worn_in = from_bag ? std::string() : equipped_slot_of(uid);
    // The incoming item leaves the bag as the old one enters it; a worn item moved onto an
    // occupied slot frees no room, so the displaced one needs its own.
    if (current != equipped.end()) {
        const ItemData& previous = current->second;
        if (from_bag ? !has_room_for({&previous}, {uid}) : !has_room_for({&previous})) return refuse_bag_full();
    }
    StatChanges changes;
    ItemData incoming;
    if (from_bag) {
        // From here on found points at a moved-from or erased entry and must not be used.
        incoming = std::move(items[*from_bag]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(*from_bag));
    } else {
        incoming = std::move(equipped.at(worn_in));
        equipped.erase(worn_in);
        collect_bonuses(incoming, -1.0, changes);
        equipment_changed.emit(worn_in, false);
    }
    current = equipped.find(slot_id);
    if (current != equipped.end()) {
        collect_bonuses(current->second, -1.0, changes);
        // Goes straight into the bag rather than through add_item_unchecked, so the removed item
        // keeps its uid.
        items.push_back(std::move(current->second));
        equipped.erase(current);
    }
    collect_bonuses(incoming, 1.0, changes);
    equipped.insert_or_assign(slot_id, std::move(incoming));
    // Set pieces are counted from the map, so this has to follow the insertion.
    collect_set_change(changes);
    apply_changes(changes);
    // Emitted after the statistics are updated, so listeners see the new item and its effect
    // together.
    equipment_changed.emit(slot_id, true);
    on_changed();
    return true;
}

void PlayerInventory::unequip_slot(const std::string& slot_id) {
    auto worn = equipped.find(slot_id);
    if (worn == equipped.end()) return;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_unequip", slot_id);
        return;
    }
    // Checked while the item is still worn, so a refusal moves nothing.
    if (!has_room_for({&worn->second})) {
        refuse_bag_full();
        return;
    }
    StatChanges changes;
    collect_bonuses(worn->second, -1.0, changes);
    // The item is moved out before the erase destroys its entry, and the set count that follows
    // must no longer find it.
    ItemData item = std::move(worn->second);
    equipped.erase(worn);
    collect_set_change(changes);
    apply_changes(changes);
    items.push_back(std::move(item));
    equipment_changed.emit(slot_id, false);
    on_changed();
}

// Puts an item in a slot without the checks for room, level or slot kind, and without any signal,
// so the caller answers for validity and for announcing. An item already there loses its bonuses
// and is discarded, not returned to the bag.
void PlayerInventory::restore_equipped(const std::string& slot_id, ItemData item) {
    StatChanges changes;
    if (auto old = equipped.find(slot_id); old != equipped.end()) collect_bonuses(old->second, -1.0, changes);
    collect_bonuses(item, 1.0, changes);
    equipped.insert_or_assign(slot_id, std::move(item));
    collect_set_change(changes);
    apply_changes(changes);
}

// Counts distinct templates, the same rule collect_set_change uses, so the number matches the
// bonus in force. A null set gives 0.
int64_t PlayerInventory::get_equipped_set_count(const ItemSet* set) const {
    if (!set) return 0;
    std::vector<std::string> keys;
    for (const auto& [slot, item] : equipped)
        if (item.item_set.get() == set && std::find(keys.begin(), keys.end(), item.record_path()) == keys.end())
            keys.push_back(item.record_path());
    return static_cast<int64_t>(keys.size());
}

bool PlayerInventory::has_equipped_from_template(std::string_view template_path) const {
    return std::any_of(equipped.begin(), equipped.end(),
                       [&](const auto& worn) { return worn.second.record_path() == template_path; });
}

// ---------------------------------------------------------------------------------------
// Gems and pets
// ---------------------------------------------------------------------------------------

bool PlayerInventory::socket_gem(int64_t uid, std::string_view gem_template_path) {
    const ItemData* target = find_by_uid(uid, true);
    auto gem = ItemData::load_gem(gem_template_path);
    // A filled socket is refused; its gem has to be taken out first.
    if (!target || !gem || !GemSystem::can_socket(target) || target->socketed_gem()) return false;
    // Gems held in an open trade are not counted, so they cannot be used here.
    if (count_of(gem->resource_path) < 1) return false;
    const std::string gem_path = gem->resource_path;
    consume_of(gem_path, 1);
    // The removal may have moved the bag: the target is found again by its uid.
    ItemData* item = const_cast<ItemData*>(find_by_uid(uid, true));
    if (!item) return false;
    const std::string slot = equipped_slot_of(uid);
    StatChanges changes;
    // Only a worn item acts on the statistics; one in the bag just stores its gem. The bonuses are
    // taken off and put back around the change, so the item's own stats cancel and the gem's bonus
    // remains as the net change.
    if (!slot.empty()) collect_bonuses(*item, -1.0, changes);
    item->set_socketed_gem(gem_path);
    if (!slot.empty()) {
        collect_bonuses(*item, 1.0, changes);
        apply_changes(changes);
        equipment_changed.emit(slot, true);
    }
    on_changed();
    return true;
}

bool PlayerInventory::unsocket_gem(int64_t uid) {
    const ItemData* target = find_by_uid(uid, true);
    if (!target || !target->socketed_gem()) return false;
    // Copied, because the gem is about to be detached from the item.
    const std::string gem_path = target->socketed_gem()->resource_path;
    auto gem = ItemData::load_gem(gem_path);
    if (!gem) return false;
    ItemData returned = gem->create_instance();
    // Room for the returned gem is settled before anything changes, so a full bag leaves it in its
    // socket.
    if (!has_room_for({&returned})) return false;
    ItemData* item = const_cast<ItemData*>(target);
    const std::string slot = equipped_slot_of(uid);
    StatChanges changes;
    if (!slot.empty()) collect_bonuses(*item, -1.0, changes);
    item->set_socketed_gem("");
    if (!slot.empty()) {
        collect_bonuses(*item, 1.0, changes);
        apply_changes(changes);
        equipment_changed.emit(slot, true);
    }
    // Also announces the change, so no separate call is needed. The bag may be reallocated here,
    // so item must not be used afterwards.
    add_item_unchecked(std::move(returned));
    return true;
}

void PlayerInventory::feed_pet(std::string_view family) {
    auto worn = equipped.find("pet");
    if (worn == equipped.end()) return;
    ItemData& pet = worn->second;
    // The kill counts only for a pet of the matching family that is still below its maximum.
    if (pet.pet_family.empty() || pet.pet_family != family || pet.pet_kills >= pet.pet_kills_to_max) return;
    StatChanges changes;
    // The old bonuses must be taken off before the recompute overwrites them. A bonus going from 4
    // to 5 then reaches the statistics as 1.
    collect_bonuses(pet, -1.0, changes);
    ++pet.pet_kills;
    pet.recompute_pet_bonuses();
    collect_bonuses(pet, 1.0, changes);
    apply_changes(changes);
    on_changed();
}

// ---------------------------------------------------------------------------------------
// Potions
// ---------------------------------------------------------------------------------------

void PlayerInventory::equip_potion(int slot, const ItemData& potion) {
    if (slot < 0 || slot >= POTION_SLOT_COUNT || potion.category != ItemData::Category::POTION) return;
    // The slot remembers a template, not an item of the bag, so it stays set when the last such
    // potion is drunk. A mirror sets it at once and tells the server afterwards.
    potion_slots[static_cast<size_t>(slot)] = potion.record_path();
    if (auto* link = is_mirror() ? server_link() : nullptr)
        link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_equip_potion", slot, potion.record_path());
}

void PlayerInventory::use_potion(int slot) {
    if (slot < 0 || slot >= POTION_SLOT_COUNT) return;
    // Cooldowns are kept per slot, so another slot can still be used while this one waits.
    if (auto cd = _potion_cooldowns.find(slot); cd != _potion_cooldowns.end() && cd->second > 0.0) return;
    const std::string path = potion_slots[static_cast<size_t>(slot)];
    if (path.empty()) return;
    auto potion = ItemData::load_template(path);
    if (!potion || potion->category != ItemData::Category::POTION) return;
    // A dead avatar drinks nothing and keeps its potion.
    if (is_dead_owner()) return;
    if (is_mirror()) {
        if (count_of(path) < 1) return;
        // The mirror starts its cooldown at once, which stops repeated requests, but leaves the
        // potion in the bag: the count changes when the server's state arrives.
        _potion_cooldowns[slot] = POTION_COOLDOWN;
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_use_potion", slot);
        return;
    }
    // Statistics are tested first, so no potion is spent when nobody can receive its effect. The
    // cooldown starts only after the potion is paid for.
    if (!stats() || !consume_of(path, 1)) return;
    _potion_cooldowns[slot] = POTION_COOLDOWN;
    PotionSystem::apply(potion.get(), _drinker.get());
}

void PlayerInventory::step_cooldowns(double delta) {
    // Written this way round so that NaN is turned away as well as zero and negative steps.
    if (!(delta > 0.0)) return;
    // A finished cooldown stays in the map at 0, which use_potion treats as ready.
    for (auto& [slot, left] : _potion_cooldowns) left = std::max(0.0, left - delta);
}

// ---------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------

void PlayerInventory::_req_equip(const std::string& slot_id, int64_t uid) {
    if (!from_owner()) return;
    // A refusal is announced although nothing changed, so that the owner is sent the state that
    // really holds.
    if (!equip_item(slot_id, uid)) on_changed();
}

void PlayerInventory::_req_unequip(const std::string& slot_id) {
    if (!from_owner()) return;
    // No announcement is added here: a successful removal and a full bag both announce themselves.
    unequip_slot(slot_id);
}

void PlayerInventory::_req_equip_potion(int slot, const std::string& template_path) {
    if (!from_owner()) return;
    // Only a checked template under Items/ of category potion reaches a slot.
    if (auto potion = ItemData::load_template(template_path)) equip_potion(slot, *potion);
    // Runs for a refused template too, so that the server's slots replace the choice the mirror
    // has already written.
    on_changed();
}

void PlayerInventory::_req_use_potion(int slot) {
    if (!from_owner()) return;
    use_potion(slot);
    // Announced even if nothing was drunk, because the mirror has already started a cooldown that
    // the server may not share.
    on_changed();
}

// ---------------------------------------------------------------------------------------
// Records this run cannot read
// ---------------------------------------------------------------------------------------

void PlayerInventory::keep_unreadable(const Variant& bag, const Variant& worn) {
    // Anything of the wrong shape becomes an empty container, so the comparison and the count
    // below always work on an array and an object.
    const Variant next_bag = bag.is_array() ? bag : Variant::array();
    const Variant next_worn = worn.is_object() ? worn : Variant::object();
    // The same records as before return early, which keeps the warning from being logged again.
    if (next_bag == _unreadable_bag && next_worn == _unreadable_equipped) return;
    _unreadable_bag = next_bag;
    _unreadable_equipped = next_worn;
    const size_t count = _unreadable_bag.size() + _unreadable_equipped.size();
    if (count > 0)
        engine::log_warn(engine::format_text("Objets illisibles gardés de côté pour %s : %d (réécrits tels quels).",
                                             get_parent() ? get_parent()->name().c_str() : "?",
                                             static_cast<int>(count)));
}

// ---------------------------------------------------------------------------------------
// Mirror and pushes
// ---------------------------------------------------------------------------------------

Variant PlayerInventory::build_mirror_state() const {
    // Writes what apply_mirror_state reads; a key changed in one must change in the other.
    Variant out = Variant::object();
    Variant bag = Variant::array();
    for (const ItemData& item : items) bag.push_back(ItemRecord::write(item));
    out["items"] = std::move(bag);
    Variant worn = Variant::object();
    for (const auto& [slot, item] : equipped) worn[slot] = ItemRecord::write(item);
    out["equipped"] = std::move(worn);
    out["sivres"] = sivres;
    Variant slots = Variant::array();
    for (const std::string& path : potion_slots) slots.push_back(path);
    out["potion_slots"] = std::move(slots);
    Variant cooldowns = Variant::object();
    // Object keys are text, so slot 2 is written as "2" and turned back into a number on arrival.
    for (const auto& [slot, left] : _potion_cooldowns) cooldowns[std::to_string(slot)] = left;
    out["potion_cooldowns"] = std::move(cooldowns);
    return out;
}

void PlayerInventory::apply_mirror_state(const Variant& state) {
    if (!state.is_object()) return;
    std::vector<ItemData> bag;
    if (auto list = state.find("items"); list != state.end() && list->is_array()) {
        // The reserved space is bounded whatever length the list claims; a longer list is still
        // read and simply makes the vector grow.
        bag.reserve(std::min(list->size(), static_cast<size_t>(MAX_BAG_SLOTS) * 2));
        for (const Variant& record : *list) {
            if (!record.is_object()) continue;
            // An unchanged item keeps its object, so open windows keep their selection.
            const int64_t uid = engine::variant_int(record, "uid", 0);
            if (auto at = bag_index_of(uid); at && ItemRecord::write(items[*at]) == record) {
                bag.push_back(std::move(items[*at]));
                // The entry has been moved from. Clearing its uid keeps a second record with the
                // same uid from matching the emptied object.
                items[*at].uid = 0;
                continue;
            }
            // A record that cannot be read is left out of the mirrored bag.
            if (auto item = ItemRecord::read(record)) bag.push_back(std::move(*item));
        }
    }
    items = std::move(bag);
    // A missing or non-integer amount keeps the old value, and a negative one becomes 0.
    if (auto v = state.find("sivres"); v != state.end() && v->is_number_integer())
        sivres = std::max<int64_t>(0, v->get<int64_t>());
    // A missing or malformed part becomes an empty object, which empties every known slot in the
    // loop below.
    const Variant worn =
        state.contains("equipped") && state.at("equipped").is_object() ? state.at("equipped") : Variant::object();
    // Goes through the known slots rather than the received keys, so unknown ids are ignored and
    // slots absent from the state are cleared. No bonuses are collected here: this updates the
    // items, not the statistics.
    for (const auto& slot : ItemData::SLOT_IDS) {
        const std::string id(slot.id);
        auto record = worn.find(id);
        auto held = equipped.find(id);
        const bool has_record = record != worn.end() && record->is_object();
        // An unchanged item keeps its object and causes no signal.
        if (held != equipped.end() && has_record && ItemRecord::write(held->second) == *record) continue;
        if (held == equipped.end() && !has_record) continue;
        std::optional<ItemData> item = has_record ? ItemRecord::read(*record) : std::nullopt;
        if (item)
            equipped.insert_or_assign(id, std::move(*item));
        else
            equipped.erase(id);
        // The flag is read from the map after the change, so a record that could not be read is
        // reported as an empty slot.
        equipment_changed.emit(id, equipped.count(id) > 0);
    }
    if (auto list = state.find("potion_slots"); list != state.end() && list->is_array())
        for (size_t i = 0; i < std::min<size_t>(list->size(), POTION_SLOT_COUNT); ++i)
            if ((*list)[i].is_string()) potion_slots[i] = (*list)[i].get<std::string>();
    if (auto map = state.find("potion_cooldowns"); map != state.end() && map->is_object())
        for (const auto& [key, seconds] : map->items()) {
            // Accepts a single digit below POTION_SLOT_COUNT: "0" gives slot 0, while "10", "x" or
            // an empty key gives -1 and is skipped.
            const int slot = key.size() == 1 && key[0] >= '0' && key[0] < '0' + POTION_SLOT_COUNT ? key[0] - '0' : -1;
            if (slot < 0 || !seconds.is_number()) continue;
            const double left = seconds.get<double>();
            // Kept between 0 and a full cooldown, so a received value cannot block a slot for
            // longer than drinking would. Slots absent from the map keep their present time.
            if (std::isfinite(left)) _potion_cooldowns[slot] = std::clamp(left, 0.0, POTION_COOLDOWN);
        }
    inventory_changed.emit();
}

// Shared end of the changing methods; the handler connected in the constructor turns the signal
// into a push.
void PlayerInventory::on_changed() { inventory_changed.emit(); }

void PlayerInventory::schedule_push() {
    // The owner hears its bag in its avatar's private state.
    if (auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent()))
        avatar->private_sync().queue(AvatarPrivateSync::SYNC_INVENTORY);
}

// Runs on mirrors as well, so cooldowns count down between two states from the server.
void PlayerInventory::update(double delta) { step_cooldowns(delta); }

// Built once at the first call and shared by all inventories. A name here must match the text
// given to call_remote_to, or the request finds no handler.
const engine::RemoteMethodTable& PlayerInventory::remote_methods() const {
    static const engine::RemoteMethodTable table = engine::RemoteMethodTable::build<PlayerInventory>()
                                                       .add("_req_equip", &PlayerInventory::_req_equip)
                                                       .add("_req_unequip", &PlayerInventory::_req_unequip)
                                                       .add("_req_equip_potion", &PlayerInventory::_req_equip_potion)
                                                       .add("_req_use_potion", &PlayerInventory::_req_use_potion)
                                                       .add("_req_story_leaf", &PlayerInventory::_req_story_leaf)
                                                       .add("_req_set_locked", &PlayerInventory::_req_set_locked)
                                                       .add("_req_buy", &PlayerInventory::_req_buy)
                                                       .add("_req_craft_potion", &PlayerInventory::_req_craft_potion)
                                                       .add("_req_smelt", &PlayerInventory::_req_smelt)
                                                       .add("_req_jeweler", &PlayerInventory::_req_jeweler)
                                                       .add("_req_sacrifice", &PlayerInventory::_req_sacrifice)
                                                       .add("_req_mystic", &PlayerInventory::_req_mystic)
                                                       .add("_req_recolor", &PlayerInventory::_req_recolor)
                                                       .add("_req_totem", &PlayerInventory::_req_totem);
    return table;
}

}  // namespace velmora::game
