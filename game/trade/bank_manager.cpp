// BankManager: the server's bank operations and the client's view of the bank.
#include "game/trade/bank_manager.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/data/item_data.hpp"
#include "game/data/item_record.hpp"
#include "game/data/json_value.hpp"
#include "game/net/call_sender.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"
#include "game/trade/trade_manager.hpp"
#include "game/trade/trade_requests.hpp"

namespace velmora::game {

using engine::Transport;
using engine::Variant;

namespace {

// Two entries join when their records differ in nothing but the count.
Variant stack_key_of(Variant record) {
    // The record is a copy, so the caller's keeps both fields. The uid goes as well, since it
    // would hold two otherwise equal entries apart.
    record.erase("quantity");
    record.erase("uid");
    return record;
}

}  // namespace

BankManager::BankManager() : engine::Node(NODE_NAME) {}
BankManager::~BankManager() = default;

// Null when the node is null or outside a tree, when the tree has no root, or when the child of
// that name is of another type.
BankManager* BankManager::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<BankManager*>(tree->root()->find_child(NODE_NAME));
}

// The client describes an entry with this and entry_quantity, and the server checks it with the
// same two. Their fallbacks, an empty path and a count of 1, therefore agree on both sides even
// for an odd entry.
std::string BankManager::entry_template(const Variant& entry) {
    const Variant* path = entry.is_object() ? JsonValue::member(entry, "template_path") : nullptr;
    return path && path->is_string() ? path->get<std::string>() : std::string();
}

int64_t BankManager::entry_quantity(const Variant& entry) {
    const Variant* quantity = entry.is_object() ? JsonValue::member(entry, "quantity") : nullptr;
    return quantity ? JsonValue::to_int64(*quantity).value_or(1) : 1;
}

// Adds the whole item to one existing stack, or else as a new entry; it is never split over
// several. False means that no stack could take it and the bank has no free entry, and then no
// entry has changed. Only the given items are altered: saving is up to _commit.
bool BankManager::put_in_bank(Variant& items, const ItemData& item) {
    if (!items.is_array()) items = Variant::array();
    Variant record = ItemRecord::write(item);
    record.erase("uid");
    if (item.stackable) {
        const Variant key = stack_key_of(record);
        for (Variant& entry : items) {
            // Each entry is read and written again before its key is taken, so both keys come from
            // the same writer. An entry that cannot be read is passed over and left as it is.
            std::optional<ItemData> held = ItemRecord::read(entry);
            if (!held || !held->stackable || held->record_path() != item.record_path()) continue;
            // Subtracting from the limit avoids forming a sum beyond it. A stack without room for
            // all of the item is skipped, and a later one may still take it.
            if (held->quantity > ItemData::MAX_QUANTITY - item.quantity) continue;
            if (stack_key_of(ItemRecord::write(*held)) != key) continue;
            entry["quantity"] = held->quantity + item.quantity;
            return true;
        }
    }
    // Checked after the stacks, so a full bank still accepts what joins an entry it already holds.
    if (items.size() >= MAX_BANK_ENTRIES) return false;
    items.push_back(std::move(record));
    return true;
}

// --- the bank file ---------------------------------------------------------------------------

std::optional<Variant> BankManager::read_bank(const std::string& account) {
    // A guest's conversion cut short after its accounts were written and before its bank
    // followed: the bank under the former name is the account's, and moves first.
    const std::string former = _hooks.former_name_of ? _hooks.former_name_of(account) : std::string();
    // Both names become part of a file path, so both are checked before either path is built.
    if (!former.empty() && former != account && SaveManager::is_safe_file_name(former) &&
        SaveManager::is_safe_file_name(account)) {
        std::error_code ec;
        const std::filesystem::path old_bank = SaveManager::bank_path(former);
        const std::filesystem::path new_bank = SaveManager::bank_path(account);
        // A bank already present under the new name is never replaced, and once the move is done
        // later calls pass straight through.
        if (std::filesystem::exists(old_bank, ec) && !std::filesystem::exists(new_bank, ec)) {
            std::filesystem::rename(old_bank, new_bank, ec);
            // Stops here instead of reading on: a bank saved under the new name would make the
            // test above fail from then on, and the old one would stay behind.
            if (ec) {
                engine::log_error("Banque de " + account + " : banque de l'ancien nom impossible à reprendre");
                return std::nullopt;
            }
            engine::log_info("Banque de " + former + " reprise sous le nom " + account);
        }
    }
    return SaveManager::read_bank(account);
}

// For showing the bank only. An unreadable bank appears empty here, so the methods that change it
// use read_bank and stop when it gives nothing; otherwise the empty one could be saved over the
// real one.
Variant BankManager::load_bank(const std::string& account) {
    return read_bank(account).value_or(Variant{{"items", Variant::array()}, {"sivres", 0}});
}

// --- roles, time, messages ----------------------------------------------------------------

bool BankManager::_is_server() const { return _hooks.outbox || CallSender::serving(this); }

// The hook's clock goes first, then the tree's; without either the time is 0.
int64_t BankManager::_now() const {
    if (_hooks.now_ms) return _hooks.now_ms();
    return tree() ? tree()->clock().ticks_msec() : 0;
}

// True means the request comes too soon and the caller drops it. Openings and changes keep
// separate maps, so opening the bank does not hold up a first deposit.
bool BankManager::_paced(int peer, std::unordered_map<int, int64_t>& last, int64_t interval) {
    return TradeRequests::paced(last, peer, _now(), interval);
}

// With an outbox the message goes to the hook and not to the network. Otherwise it needs a server
// session with a transport, and is dropped without one. args are positional and must follow the
// parameters of the receiving method; a new message needs its own branch below, or nothing is
// sent.
void BankManager::_send(int peer, const char* method, Variant args) {
    if (_hooks.outbox) {
        _hooks.outbox(peer, method, args);
        return;
    }
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return;
    const std::string m = method;
    if (m == "_receive_bank_part")
        s->call_remote_to(peer, this, m, args[0], args[1].get<bool>(), args[2].get<bool>(), args[3].get<int64_t>());
    else if (m == "_receive_bank_refusal")
        s->call_remote_to(peer, this, m, args[0].get<std::string>());
}

// Sends the whole bank in order, in parts of at most BANK_CHUNK entries, with flags on the first
// and the last. A missing or malformed list is sent as empty, and a missing sum as 0.
void BankManager::reply_bank_state(int peer, const Variant& bank) {
    const Variant* items_v = JsonValue::member(bank, "items");
    const Variant items = items_v && items_v->is_array() ? *items_v : Variant::array();
    const Variant* sivres_v = JsonValue::member(bank, "sivres");
    const int64_t sivres = sivres_v ? JsonValue::to_int64(*sivres_v).value_or(0) : 0;
    // Rounds up: with chunks of 50, 120 entries give 169 / 50 = 3 parts. The minimum of 1 matters
    // for an empty bank, whose single part is both first and last; without it the client would
    // hear nothing.
    const size_t parts = std::max<size_t>(1, (items.size() + BANK_CHUNK - 1) / BANK_CHUNK);
    for (size_t i = 0; i < parts; ++i) {
        Variant part = Variant::array();
        for (size_t k = i * BANK_CHUNK; k < std::min(items.size(), (i + 1) * BANK_CHUNK); ++k) part.push_back(items[k]);
        Variant args = Variant::array();
        args.push_back(std::move(part));
        args.push_back(i == 0);
        args.push_back(i + 1 == parts);
        args.push_back(sivres);
        _send(peer, "_receive_bank_part", std::move(args));
    }
}

// --- client -------------------------------------------------------------------------------

void BankManager::request_bank_open() { TradeRequests::send_to_server(this, "_request_bank_open"); }

// Only the uid and the count travel; try_deposit_item looks the item up in the server's own bag
// and checks the count there.
void BankManager::request_deposit_item(const ItemData* item, int64_t quantity) {
    if (!item || quantity <= 0) return;
    TradeRequests::send_to_server(this, "_request_deposit_item", item->uid, quantity);
}

// An index alone could point at another entry once the bank has changed, so the template and count
// the client saw go along for the server to compare.
void BankManager::request_withdraw_item(int64_t index, const Variant& entry, int64_t quantity) {
    TradeRequests::send_to_server(this, "_request_withdraw_item", index, quantity, entry_template(entry),
                                  entry_quantity(entry));
}

void BankManager::request_deposit_items(const std::vector<int64_t>& uids) {
    if (uids.empty()) return;
    Variant list = Variant::array();
    for (int64_t uid : uids) list.push_back(uid);
    TradeRequests::send_to_server(this, "_request_deposit_items", list);
}

// The indices all refer to the bank as the client last saw it. try_withdraw_items checks them all
// before it removes anything, so they need no adjusting for each other.
void BankManager::request_withdraw_items(const std::vector<std::pair<int64_t, Variant>>& entries) {
    if (entries.empty()) return;
    Variant list = Variant::array();
    for (const auto& [index, entry] : entries)
        list.push_back(
            Variant{{"index", index}, {"template_path", entry_template(entry)}, {"quantity", entry_quantity(entry)}});
    TradeRequests::send_to_server(this, "_request_withdraw_items", list);
}

void BankManager::request_deposit_sivres(int64_t amount) {
    if (amount > 0) TradeRequests::send_to_server(this, "_request_deposit_sivres", amount);
}

void BankManager::request_withdraw_sivres(int64_t amount) {
    if (amount > 0) TradeRequests::send_to_server(this, "_request_withdraw_sivres", amount);
}

// Gathers the parts in the order they arrive and emits once, at the last. A first part clears
// whatever an unfinished series left behind. Entries that are not objects are dropped, which would
// shift the indices of those after them.
void BankManager::_receive_bank_part(const Variant& items, bool first, bool last, int64_t sivres) {
    if (!CallSender::from_server(this)) return;
    if (first) {
        _incoming_bank = Variant::array();
        _incoming_parts = 0;
    }
    ++_incoming_parts;
    if (items.is_array())
        for (const Variant& entry : items)
            if (entry.is_object()) _incoming_bank.push_back(entry);
    if (!last) return;
    // The buffer is emptied before the signal goes out, so a listener that sets off another
    // exchange does not meet the old entries.
    Variant whole = std::move(_incoming_bank);
    _incoming_bank = Variant::array();
    last_state_parts = _incoming_parts;
    // Every part carries the sum, but only the last one's is used, raised to 0 if negative.
    bank_state_received.emit(whole, std::max<int64_t>(0, sivres));
}

void BankManager::_receive_bank_refusal(const std::string& text) {
    if (CallSender::from_server(this)) bank_refused.emit(Loc::translate_message(text));
}

// --- server-bound -------------------------------------------------------------------------

void BankManager::_request_bank_open() {
    // A peer of 0 means there is no client to serve, and the call ends there; the other requests
    // below start the same way.
    if (const int peer = CallSender::client(this)) try_open(peer);
}
void BankManager::_request_deposit_item(int64_t uid, int64_t quantity) {
    if (const int peer = CallSender::client(this)) try_deposit_item(uid, quantity, peer);
}
void BankManager::_request_withdraw_item(int64_t index, int64_t quantity, const std::string& template_path,
                                         int64_t entry_quantity) {
    if (template_path.size() > MAX_PATH_BYTES) return;
    // The order changes here: on the wire the wanted count comes second, while try_withdraw_item
    // takes it after the entry's count. Both are int64_t, so a swap would compile unnoticed.
    if (const int peer = CallSender::client(this))
        try_withdraw_item(index, template_path, entry_quantity, quantity, peer);
}
void BankManager::_request_deposit_items(const Variant& uids) {
    if (const int peer = CallSender::client(this)) try_deposit_items(uids, peer);
}
void BankManager::_request_withdraw_items(const Variant& entries) {
    if (const int peer = CallSender::client(this)) try_withdraw_items(entries, peer);
}
void BankManager::_request_deposit_sivres(int64_t amount) {
    if (const int peer = CallSender::client(this)) try_deposit_sivres(amount, peer);
}
void BankManager::_request_withdraw_sivres(int64_t amount) {
    if (const int peer = CallSender::client(this)) try_withdraw_sivres(amount, peer);
}

// --- server rules -------------------------------------------------------------------------

std::optional<BankManager::Teller> BankManager::_teller(int peer) {
    // The gate for every change to the bank: server role, bag, account, banker nearby, then pace.
    // Nothing is sent on failure, and the callers return in silence.
    if (!_is_server()) return std::nullopt;
    // Ahead of the other checks, so that even a request refused below marks the peer as active.
    if (_hooks.mark_active) _hooks.mark_active(peer);
    Teller teller;
    teller.bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    teller.account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    if (!teller.bag || teller.account.empty()) return std::nullopt;
    if (!_hooks.near_banker || !_hooks.near_banker(peer)) return std::nullopt;
    // Last on purpose: a request turned away for distance or a missing bag never reaches the
    // change timer.
    if (_paced(peer, _last_change_ms, CHANGE_INTERVAL_MS)) return std::nullopt;
    return teller;
}

// Expects the bag and the bank copy to be changed already. Both files go into one journal commit
// because the goods left one and entered the other; two separate writes cut short in between could
// double or lose them. On false the callers do not undo anything themselves: undo runs here or is
// handed to the journal.
bool BankManager::_commit(int peer, const Teller& teller, const Variant& bank, const std::function<void()>& undo) {
    std::optional<std::string> bank_text = SaveManager::bank_text(teller.account, bank);
    std::optional<CommitJournal::FileChange> character =
        _hooks.character_file ? _hooks.character_file(peer) : std::nullopt;
    // Both contents must be ready before the journal is asked for anything, so a failure here
    // needs only the bag put back.
    if (!bank_text || !character || !_journal) {
        undo();
        return false;
    }
    std::vector<CommitJournal::FileChange> files;
    files.push_back({SaveManager::bank_path(teller.account), std::move(*bank_text)});
    files.push_back(std::move(*character));
    // Every outcome but committed counts as failure, and the saved hook hears only of a real
    // commit.
    if (_journal->commit(files, {}, undo) != CommitJournal::Outcome::committed) return false;
    if (_hooks.saved) _hooks.saved(peer);
    return true;
}

void BankManager::try_open(int peer) {
    if (!_is_server() || _paced(peer, _last_open_ms, OPEN_INTERVAL_MS)) return;
    const std::string account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    // A peer without an account still gets an answer, an empty bank, so its client is not left
    // waiting.
    reply_bank_state(peer, account.empty() ? Variant{{"items", Variant::array()}, {"sivres", 0}} : load_bank(account));
}

void BankManager::try_deposit_item(int64_t uid, int64_t quantity, int peer) {
    std::optional<Teller> teller = _teller(peer);
    if (!teller) return;
    std::optional<Variant> bank = read_bank(teller->account);
    // An unreadable bank ends the request before the bag is touched. Going on with an empty one
    // would write it over the file.
    if (!bank) return;
    const ItemData* held = teller->bag->find_by_uid(uid);
    // Quest items belong to the character that carries the quest.
    if (!held || held->category == ItemData::Category::QUEST || quantity < 1 || quantity > held->quantity)
        return reply_bank_state(peer, *bank);
    // Taken before the first change to the bag, since it is what restore() goes back to. It must
    // come after the checks and before take_by_uid.
    const TradeRequests::KeptBag kept(*teller->bag);
    std::optional<ItemData> taken = teller->bag->take_by_uid(uid, quantity);
    if (!taken) return reply_bank_state(peer, *bank);
    if (!put_in_bank((*bank)["items"], *taken)) {
        kept.restore();
        _send(peer, "_receive_bank_refusal",
              Variant::array({engine::format_text(BANK_FULL, static_cast<int>(MAX_BANK_ENTRIES))}));
        // Read again from disk: the copy in memory belongs to a change that did not happen.
        return reply_bank_state(peer, load_bank(teller->account));
    }
    if (!_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

void BankManager::try_withdraw_item(int64_t index, const std::string& template_path, int64_t entry_quantity_asked,
                                    int64_t quantity, int peer) {
    std::optional<Teller> teller = _teller(peer);
    if (!teller) return;
    std::optional<Variant> bank = read_bank(teller->account);
    if (!bank) return;
    Variant& items = (*bank)["items"];
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
    Variant& entry = items[static_cast<size_t>(index)];
    // The bank changed since the client saw it: it hears the bank as it is now.
    const int64_t stack = entry_quantity(entry);
    // Either difference means the client chose from an older view, and its index may now name
    // something else.
    if (entry_template(entry) != template_path || stack != entry_quantity_asked) return reply_bank_state(peer, *bank);
    // Brought into range, not refused: of a stack of 20, asking 50 gives 20, asking 5 gives 5 and
    // asking -3 gives 1.
    quantity = std::clamp<int64_t>(quantity, 1, std::max<int64_t>(1, stack));
    Variant copy = entry;
    copy["quantity"] = quantity;
    // Built from a copy with the wanted count, so the bank's entry stays whole until the bag has
    // accepted the item.
    std::optional<ItemData> item = SaveManager::deserialize_item(copy);
    if (!item) return;
    if (!teller->bag->has_room_for({&*item})) {
        teller->bag->refuse_bag_full();
        return reply_bank_state(peer, *bank);
    }
    const TradeRequests::KeptBag kept(*teller->bag);
    if (!teller->bag->add_item(*item)) {
        kept.restore();
        return reply_bank_state(peer, *bank);
    }
    // entry refers into items and is no longer valid after the erase, so each branch touches it at
    // most once. Taking 5 of 20 leaves 15 in place.
    if (quantity >= stack)
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    else
        entry["quantity"] = stack - quantity;
    if (!_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

void BankManager::try_deposit_items(const Variant& uids, int peer) {
    // The length is checked before _teller, so an oversized list neither uses up the change timer
    // nor reads the bank.
    if (!uids.is_array() || uids.size() > MAX_BULK_TRANSFER) return;
    std::optional<Teller> teller = _teller(peer);
    if (!teller) return;
    std::optional<Variant> bank = read_bank(teller->account);
    if (!bank) return;
    const TradeRequests::KeptBag kept(*teller->bag);
    int moved = 0;
    bool full = false;
    for (const Variant& value : uids) {
        std::optional<int64_t> uid = value.is_number() ? JsonValue::to_int64(value) : std::nullopt;
        const ItemData* held = uid ? teller->bag->find_by_uid(*uid) : nullptr;
        // An unknown uid or a quest item is passed over without failing the rest of the list.
        if (!held || held->category == ItemData::Category::QUEST) continue;
        std::optional<ItemData> taken = teller->bag->take_by_uid(*uid, held->quantity);
        if (!taken) continue;
        if (!put_in_bank((*bank)["items"], *taken)) {
            // Back where it was: the bag's order is the player's.
            teller->bag->items = kept.items;
            // One item that does not fit cancels the whole deposit: the bag goes back to its first
            // state below, earlier items included, and the changed bank copy is dropped unsaved.
            full = true;
            break;
        }
        ++moved;
    }
    if (full) {
        kept.restore();
        _send(peer, "_receive_bank_refusal",
              Variant::array({engine::format_text(BANK_FULL, static_cast<int>(MAX_BANK_ENTRIES))}));
        return reply_bank_state(peer, load_bank(teller->account));
    }
    // With nothing moved there is nothing to save, but the client still gets the current bank.
    if (moved > 0 && !_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

void BankManager::try_withdraw_items(const Variant& entries, int peer) {
    if (!entries.is_array() || entries.size() > MAX_BULK_TRANSFER) return;
    std::optional<Teller> teller = _teller(peer);
    if (!teller) return;
    std::optional<Variant> bank = read_bank(teller->account);
    if (!bank) return;
    Variant& items = (*bank)["items"];
    // A set, so an entry asked for twice is withdrawn once, and so the indices come out in
    // ascending order, which the removal below depends on.
    std::set<size_t> indices;
    for (const Variant& asked : entries) {
        if (!asked.is_object()) continue;
        const Variant* index_v = JsonValue::member(asked, "index");
        std::optional<int64_t> index = index_v ? JsonValue::to_int64(*index_v) : std::nullopt;
        if (!index || *index < 0 || static_cast<size_t>(*index) >= items.size()) continue;
        const Variant& entry = items[static_cast<size_t>(*index)];
        if (entry_template(entry) != entry_template(asked) || entry_quantity(entry) != entry_quantity(asked)) continue;
        indices.insert(static_cast<size_t>(*index));
    }
    const TradeRequests::KeptBag kept(*teller->bag);
    std::vector<size_t> taken;
    bool bag_full = false;
    for (size_t index : indices) {
        std::optional<ItemData> item = SaveManager::deserialize_item(items[index]);
        // An entry that cannot be turned into an item stays in the bank, as its index never
        // reaches taken.
        if (!item) continue;
        if (!teller->bag->add_item(*item)) {
            // A later entry may still stack onto a bag entry.
            bag_full = true;
            continue;
        }
        taken.push_back(index);
    }
    // Unlike the bulk deposit, a partial result stands: what fitted is saved, the rest stays
    // banked, and the player is told once.
    if (bag_full) teller->bag->refuse_bag_full();
    if (taken.empty()) return reply_bank_state(peer, *bank);
    // From the highest index down, so the ones still to go keep their place. For 2 and 5, erasing
    // 2 first would move entry 5 to position 4.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(*it));
    if (!_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

void BankManager::try_deposit_sivres(int64_t amount, int peer) {
    if (amount <= 0) return;
    std::optional<Teller> teller = _teller(peer);
    if (!teller || amount > teller->bag->sivres) return;
    std::optional<Variant> bank = read_bank(teller->account);
    if (!bank) return;
    const int64_t banked = JsonValue::to_int64((*bank)["sivres"]).value_or(0);
    // Same as asking whether banked + amount passes the cap, without forming the sum. With a cap
    // of 1000 and 900 banked, 200 is refused, since 900 > 800; the deposit is not reduced to fit.
    if (banked > TradeManager::SIVRES_CAP - amount) return;
    const TradeRequests::KeptBag kept(*teller->bag);
    teller->bag->add_sivres(-amount);
    (*bank)["sivres"] = banked + amount;
    if (!_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

void BankManager::try_withdraw_sivres(int64_t amount, int peer) {
    if (amount <= 0) return;
    std::optional<Teller> teller = _teller(peer);
    if (!teller) return;
    std::optional<Variant> bank = read_bank(teller->account);
    if (!bank) return;
    const int64_t banked = JsonValue::to_int64((*bank)["sivres"]).value_or(0);
    // Never more than is banked, nor more than the purse can hold.
    amount = std::min({amount, banked, std::max<int64_t>(0, TradeManager::SIVRES_CAP - teller->bag->sivres)});
    // An empty bank or a full purse brings the amount to 0, and nothing is saved. With 300 banked,
    // room for 50 and 100 asked, 50 is paid out.
    if (amount <= 0) return;
    // Kept before the purse changes, so a failed commit takes the money back out; the bank's new
    // sum exists only in this copy until then.
    const TradeRequests::KeptBag kept(*teller->bag);
    (*bank)["sivres"] = banked - amount;
    teller->bag->add_sivres(amount);
    if (!_commit(peer, *teller, *bank, [&kept] { kept.restore(); }))
        return reply_bank_state(peer, load_bank(teller->account));
    reply_bank_state(peer, *bank);
}

// Without this the two maps would keep an entry for every peer that ever connected, and a reused
// peer number would inherit the old times.
void BankManager::handle_peer_disconnected(int peer) {
    _last_open_ms.erase(peer);
    _last_change_ms.erase(peer);
}

const engine::RemoteMethodTable& BankManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built on the first call and shared by all instances. The names must match the strings given
    // to send_to_server and _send exactly. The two receiving methods are limited to the server,
    // while the requests find out their caller through CallSender::client.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<BankManager>()
            .add("_request_bank_open", &BankManager::_request_bank_open)
            .add("_request_deposit_item", &BankManager::_request_deposit_item)
            .add("_request_withdraw_item", &BankManager::_request_withdraw_item)
            .add("_request_deposit_items", &BankManager::_request_deposit_items)
            .add("_request_withdraw_items", &BankManager::_request_withdraw_items)
            .add("_request_deposit_sivres", &BankManager::_request_deposit_sivres)
            .add("_request_withdraw_sivres", &BankManager::_request_withdraw_sivres)
            .add("_receive_bank_part", &BankManager::_receive_bank_part, RemoteAccess::server_only)
            .add("_receive_bank_refusal", &BankManager::_receive_bank_refusal, RemoteAccess::server_only);
    return table;
}

}  // namespace velmora::game
