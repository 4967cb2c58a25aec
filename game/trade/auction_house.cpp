// AuctionHouse: the server's sales, purchases, withdrawals, expiry and notices, and the
// client's requests and replies.
#include "game/trade/auction_house.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/data/item_data.hpp"
#include "game/data/json_value.hpp"
#include "game/net/call_sender.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"
#include "game/trade/auction_queries.hpp"
#include "game/trade/bank_manager.hpp"
#include "game/trade/trade_manager.hpp"
#include "game/trade/trade_requests.hpp"

namespace velmora::game {

using engine::Transport;
using engine::Variant;

namespace {

// A single item shows its bare name; three of them show as "3 x name".
std::string label_of(const std::string& name, int64_t quantity) {
    return quantity > 1 ? engine::format_text("%lld x %s", static_cast<long long>(quantity), name.c_str()) : name;
}

// The label of a stored record: "?" when its item can no longer be built.
std::string record_label(const Variant& record) {
    std::optional<ItemData> item = SaveManager::deserialize_item(record);
    return item ? label_of(item->item_name, item->quantity) : std::string("?");
}

// An empty name stands for a listing without a usable seller. try_buy refuses such a listing,
// since there is no bank to pay.
std::string seller_of(const Variant& listing) {
    const Variant* s = JsonValue::member(listing, "seller");
    return s && s->is_string() ? s->get<std::string>() : std::string();
}

// An absent or unusable number reads as 0, so a damaged listing can be scanned without stopping
// the others.
int64_t int_of(const Variant& listing, std::string_view key) {
    const Variant* v = JsonValue::member(listing, key);
    return v ? JsonValue::to_int64(*v).value_or(0) : 0;
}

// The text promises that nothing changed, so it may be sent only once the undo step has put the
// bag and the listings back.
constexpr const char* SAVE_FAILED = "L'opération n'a pas pu être enregistrée : rien n'a changé.";

}  // namespace

AuctionHouse::AuctionHouse() : AuctionHouse(AuctionFile()) {}
AuctionHouse::AuctionHouse(AuctionFile file) : engine::Node(NODE_NAME), _file(std::move(file)) {
    set_update_enabled(true);
}
AuctionHouse::~AuctionHouse() = default;

// --- helpers ------------------------------------------------------------------------------

int64_t AuctionHouse::listing_fee(int64_t price) {
    // The window can ask for the fee of a price that is still empty or negative; it gets the
    // smallest fee.
    if (price <= 0) return 1;
    // Whole numbers only: a fee never rounds differently on two machines. A price no sale
    // accepts (the window's preview of a typed number) is kept from overflowing.
    if (price > std::numeric_limits<int64_t>::max() / 4) return price / 50 + 1;
    // Two percent, rounded up: a price of 50 gives (100 + 99) / 100 = 1, 51 gives 201 / 100 = 2
    // and 1000 gives 2099 / 100 = 20.
    return std::max<int64_t>(1, (price * 2 + 99) / 100);
}

bool AuctionHouse::can_sell(const ItemData* item) { return item && item->category != ItemData::Category::QUEST; }

bool AuctionHouse::uses_lots(const ItemData* item) { return item && item->stackable; }

std::string AuctionHouse::format_sivres(int64_t amount) {
    const bool negative = amount < 0;
    // The magnitude of the smallest number does not fit its own type.
    const uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever the digits left are a multiple of three. For 1234567 that is
        // before the 2 (six left) and before the 5 (three left), which gives "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// --- roles, time, messages ----------------------------------------------------------------

bool AuctionHouse::_is_server() const { return _hooks.outbox || CallSender::serving(this); }

// This clock serves pacing and the notice delay. Listing ages use _unix_now instead, as they must
// still mean something after a restart.
int64_t AuctionHouse::_now_ms() const {
    if (_hooks.now_ms) return _hooks.now_ms();
    return tree() ? tree()->clock().ticks_msec() : 0;
}

int64_t AuctionHouse::_unix_now() const {
    if (_hooks.unix_now) return _hooks.unix_now();
    return tree() ? tree()->clock().unix_time() : 0;
}

// True means that the peer asked again too soon, and the callers then drop the request without a
// reply. Each kind of request passes its own table of last times.
bool AuctionHouse::_paced(int peer, std::unordered_map<int, int64_t>& last, int64_t interval) {
    return TradeRequests::paced(last, peer, _now_ms(), interval);
}

void AuctionHouse::_send(int peer, const char* method, Variant args) {
    // With an outbox hook the call is handed over whole and no session is needed.
    if (_hooks.outbox) {
        _hooks.outbox(peer, method, args);
        return;
    }
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return;
    const std::string m = method;
    // The remote call needs the argument types of the receiving method: a bool and a string here,
    // two lists for the other replies. A new reply with another signature needs its own branch.
    if (m == "_receive_result")
        s->call_remote_to(peer, this, m, args[0].get<bool>(), args[1].get<std::string>());
    else
        s->call_remote_to(peer, this, m, args[0], args[1]);
}

void AuctionHouse::_reply(int peer, bool ok, const std::string& text) {
    _send(peer, "_receive_result", Variant::array({ok, text}));
}

// The position holds only until the list changes, so callers look it up again for each request and
// use it before anything else is added or removed.
std::optional<size_t> AuctionHouse::_index_of(const Variant& listings, int64_t id) const {
    for (size_t i = 0; i < listings.size(); ++i)
        if (int_of(listings[i], "id") == id) return i;
    return std::nullopt;
}

std::optional<Variant> AuctionHouse::_read_bank(const std::string& account) {
    return _hooks.read_bank ? _hooks.read_bank(account) : SaveManager::read_bank(account);
}

Variant* AuctionHouse::_state() {
    // Asked before the file is read: only the call that loads the state may run the renames.
    // rename_account calls _state() again, and by then the file counts as loaded, so that inner
    // call returns at once instead of starting over.
    const bool first = !_file.loaded();
    Variant* state = _file.state();
    if (!state || !first || !_hooks.renamed_to) return state;
    // A conversion cut short after its bank moved and before this file followed: its
    // listings and notices move now, before anything reads them under the old name.
    std::vector<std::string> sellers;
    for (const Variant& listing : (*state)["listings"]) sellers.push_back(seller_of(listing));
    for (const auto& [account, texts] : (*state)["notices"].items()) sellers.push_back(account);
    // Names are copied out first because rename_account rewrites both the listings and the
    // notices. Sorting and removing repeats lets each old name be handled once, whatever number of
    // listings it has.
    std::sort(sellers.begin(), sellers.end());
    sellers.erase(std::unique(sellers.begin(), sellers.end()), sellers.end());
    for (const std::string& old_name : sellers) {
        const std::string new_name = old_name.empty() ? std::string() : _hooks.renamed_to(old_name);
        if (!new_name.empty() && new_name != old_name) rename_account(old_name, new_name);
    }
    return state;
}

// Zero also while the house is blocked, so zero does not prove that there are no listings. The
// first call reads the files.
size_t AuctionHouse::listing_count() {
    Variant* state = _state();
    return state ? (*state)["listings"].size() : 0;
}

// False when the house is blocked or the split could not be saved. Needing no listing ids is
// enough here: with an unsplit file pending, changes() adds every part by itself.
bool AuctionHouse::load() {
    if (!_state()) return false;
    if (!_file.needs_split()) return true;
    // Memory already holds what the parts will: nothing to take back if they fail.
    return _commit({}, {}, [] {});
}

// Callers change memory first, then call this, because changes() builds the files from the state
// as it stands. `ids` must name each listing added, altered or removed, or its part file keeps the
// old content. `undo` has to restore everything the caller touched, and on a false return the
// caller must not go on as if the change had happened.
bool AuctionHouse::_commit(const std::vector<int64_t>& ids, std::vector<CommitJournal::FileChange> files,
                           const std::function<void()>& undo) {
    std::optional<std::vector<CommitJournal::FileChange>> own = _file.changes(ids);
    if (!own || !_journal) {
        undo();
        return false;
    }
    // The auction files and the caller's files (character, banks) go to the journal as one commit,
    // so an item or a sum is not saved on one side by a separate write from the other.
    files.insert(files.begin(), own->begin(), own->end());
    if (_journal->commit(files, {}, undo) != CommitJournal::Outcome::committed) return false;
    // Only after a successful commit: this clears the mark of an unsplit file, which must survive
    // a failed write so that the next change writes every part again.
    _file.written();
    return true;
}

// A seller who is online gets the text through _outgoing, which the caller sends after its commit.
// For anyone else it is stored in the state and saved by that same commit. The caller clears
// _outgoing beforehand and must be able to undo both paths.
void AuctionHouse::_queue_notice(Variant& state, const std::string& account, const std::string& text) {
    const int peer = _hooks.online_peer ? _hooks.online_peer(account) : 0;
    if (peer > 0) {
        _outgoing.emplace_back(account, text);
        return;
    }
    Variant& notices = state["notices"];
    if (!notices.contains(account) || !notices[account].is_array()) notices[account] = Variant::array();
    notices[account].push_back(text);
}

// --- client -------------------------------------------------------------------------------

void AuctionHouse::request_browse(const Variant& filters) {
    TradeRequests::send_to_server(this, "_request_browse", filters);
}
void AuctionHouse::request_summary(const Variant& filters) {
    TradeRequests::send_to_server(this, "_request_summary", filters);
}
void AuctionHouse::request_sell(const ItemData* item, int64_t quantity, int64_t price) {
    // Only the uid travels, not the item: the server looks it up in its own copy of the bag and
    // takes name, kind and quantity from there.
    if (item) TradeRequests::send_to_server(this, "_request_sell", item->uid, quantity, price);
}
void AuctionHouse::request_buy(int64_t listing_id, int64_t expected_price) {
    TradeRequests::send_to_server(this, "_request_buy", listing_id, expected_price);
}
void AuctionHouse::request_cancel(int64_t listing_id) {
    TradeRequests::send_to_server(this, "_request_cancel", listing_id);
}

void AuctionHouse::_receive_listings(const Variant& results, const Variant& mine) {
    // The three receivers ignore a call that does not come from the server, and the two list
    // replies also need both arguments to be arrays before the window hears of them.
    if (CallSender::from_server(this) && results.is_array() && mine.is_array()) listings_received.emit(results, mine);
}
void AuctionHouse::_receive_summary(const Variant& summary, const Variant& mine) {
    if (CallSender::from_server(this) && summary.is_array() && mine.is_array()) summary_received.emit(summary, mine);
}
void AuctionHouse::_receive_result(bool ok, const std::string& text) {
    // The reply has names and amounts already filled in, so it needs the translation that matches
    // whole messages, not a plain table lookup.
    if (CallSender::from_server(this)) action_result.emit(ok, Loc::translate_message(text));
}

// --- server-bound -------------------------------------------------------------------------

void AuctionHouse::_request_browse(const Variant& filters) {
    // A sender number of 0 means that no client made the call, and nothing happens. The number
    // comes from the connection and not from an argument, so a client cannot ask in the name of
    // another peer.
    if (const int peer = CallSender::client(this)) try_browse(peer, filters);
}
void AuctionHouse::_request_summary(const Variant& filters) {
    if (const int peer = CallSender::client(this)) try_summary(peer, filters);
}
void AuctionHouse::_request_sell(int64_t uid, int64_t quantity, int64_t price) {
    if (const int peer = CallSender::client(this)) try_sell(peer, uid, quantity, price);
}
void AuctionHouse::_request_buy(int64_t listing_id, int64_t expected_price) {
    if (const int peer = CallSender::client(this)) try_buy(peer, listing_id, expected_price);
}
void AuctionHouse::_request_cancel(int64_t listing_id) {
    if (const int peer = CallSender::client(this)) try_cancel(peer, listing_id);
}

// --- queries ------------------------------------------------------------------------------

void AuctionHouse::try_browse(int peer, const Variant& filters) {
    if (!_is_server()) return;
    // Marked before the pacing check, so a request that is dropped for coming too soon still
    // counts as activity.
    if (_hooks.mark_active) _hooks.mark_active(peer);
    // Browse and summary are paced apart: the window asks for both at once.
    if (_paced(peer, _last_browse_ms, QUERY_INTERVAL_MS)) return;
    _send_listings(peer, filters);
}

void AuctionHouse::try_summary(int peer, const Variant& filters) {
    if (!_is_server()) return;
    if (_hooks.mark_active) _hooks.mark_active(peer);
    if (_paced(peer, _last_summary_ms, QUERY_INTERVAL_MS)) return;
    _send_summary(peer, filters);
}

// Called straight after a sale or a withdrawal as well, where it skips the browse pacing: the
// player sees the new list even if the window was refreshed a moment before. Without a state or an
// account nothing is sent.
void AuctionHouse::_send_listings(int peer, const Variant& filters) {
    Variant* state = _state();
    const std::string account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    if (!state || account.empty()) return;
    AuctionQueries::Reply reply =
        AuctionQueries::browse((*state)["listings"], account, AuctionQueries::read_filter(filters), _unix_now());
    _send(peer, "_receive_listings", Variant::array({std::move(reply.results), std::move(reply.mine)}));
}

void AuctionHouse::_send_summary(int peer, const Variant& filters) {
    Variant* state = _state();
    const std::string account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    if (!state || account.empty()) return;
    AuctionQueries::Reply reply =
        AuctionQueries::summary((*state)["listings"], account, AuctionQueries::read_filter(filters), _unix_now());
    _send(peer, "_receive_summary", Variant::array({std::move(reply.results), std::move(reply.mine)}));
}

// --- changes ------------------------------------------------------------------------------

std::optional<AuctionHouse::Trader> AuctionHouse::_trader(int peer) {
    if (!_is_server()) return std::nullopt;
    if (_hooks.mark_active) _hooks.mark_active(peer);
    Trader trader;
    trader.bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    trader.account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    if (!trader.bag || trader.account.empty()) return std::nullopt;
    // Without the hook nobody counts as near a trader, so changes are refused rather than allowed
    // from anywhere.
    if (!_hooks.near_trader || !_hooks.near_trader(peer)) return std::nullopt;
    // Checked last, so a request refused above does not reach the pacing table. Selling, buying
    // and withdrawing share this one interval.
    if (_paced(peer, _last_change_ms, CHANGE_INTERVAL_MS)) return std::nullopt;
    trader.name = _hooks.name_of ? _hooks.name_of(peer) : std::string();
    return trader;
}

void AuctionHouse::try_sell(int peer, int64_t uid, int64_t quantity, int64_t price) {
    std::optional<Trader> trader = _trader(peer);
    if (!trader) return;
    Variant* state = _state();
    if (!state) return _reply(peer, false, UNAVAILABLE);
    PlayerInventory& bag = *trader->bag;
    const ItemData* held = bag.find_by_uid(uid);
    if (!can_sell(held)) return _reply(peer, false, CANNOT_SELL);
    if (price <= 0 || price > MAX_PRICE)
        return _reply(peer, false, engine::format_text(BAD_PRICE, format_sivres(MAX_PRICE).c_str()));
    if (quantity <= 0 || quantity > held->quantity) return _reply(peer, false, BAD_QUANTITY);
    // Only stackable items are bound to the lot sizes. Others just need a quantity that is no
    // larger than the one held.
    if (held->stackable && std::find(LOT_SIZES.begin(), LOT_SIZES.end(), quantity) == LOT_SIZES.end())
        return _reply(peer, false, BAD_LOT);
    Variant& listings = (*state)["listings"];
    int own = 0;
    for (const Variant& listing : listings) own += seller_of(listing) == trader->account ? 1 : 0;
    // Counted over all listings on each sale, since no per-account total is kept that could drift
    // from the list.
    if (own >= MAX_LISTINGS_PER_ACCOUNT)
        return _reply(peer, false, engine::format_text(TOO_MANY, MAX_LISTINGS_PER_ACCOUNT));
    const int64_t fee = listing_fee(price);
    if (bag.sivres < fee) return _reply(peer, false, engine::format_text(NO_FEE, format_sivres(fee).c_str()));

    // Taken before the first change to the bag; restoring it brings back both the item and the
    // fee. `held` must not be used after take_by_uid, which may have removed what it points to;
    // `taken` replaces it.
    const TradeRequests::KeptBag kept(bag);
    std::optional<ItemData> taken = bag.take_by_uid(uid, quantity);
    if (!taken) return _reply(peer, false, NOT_IN_BAG);
    bag.add_sivres(-fee);
    Variant record = SaveManager::serialize_item(*taken);
    // The uid belongs to the item in the seller's bag. The listing is known by its own id, and the
    // stored record carries no uid along.
    record.erase("uid");
    // The id is used up only if the sale is saved: the undo step puts next_id back, and the next
    // attempt gets the same number.
    const int64_t id = int_of(*state, "next_id");
    listings.push_back(Variant{{"id", id},
                               {"seller", trader->account},
                               {"seller_name", trader->name},
                               {"item", record},
                               {"price", price},
                               {"created", _unix_now()}});
    (*state)["next_id"] = id + 1;
    auto undo = [&] {
        kept.restore();
        // The new listing was added at the end and nothing else is added before the commit, so the
        // last entry is the one to remove.
        listings.erase(listings.end() - 1);
        (*state)["next_id"] = id;
    };
    // Asked for after the item and the fee have left the bag, so that the character is saved
    // without them. Asked earlier, the item would be both in the saved bag and on sale.
    std::optional<CommitJournal::FileChange> character =
        _hooks.character_file ? _hooks.character_file(peer) : std::nullopt;
    if (!character) {
        undo();
        return _reply(peer, false, SAVE_FAILED);
    }
    if (!_commit({id}, {std::move(*character)}, undo)) return _reply(peer, false, SAVE_FAILED);
    if (_hooks.saved) _hooks.saved(peer);
    engine::log_info(engine::format_text("HDV : %s (%s) met en vente %lld x %s pour %lld sivres", trader->name.c_str(),
                                         trader->account.c_str(), static_cast<long long>(quantity),
                                         taken->item_name.c_str(), static_cast<long long>(price)));
    _reply(peer, true,
           engine::format_text(SOLD, label_of(taken->item_name, quantity).c_str(), format_sivres(price).c_str(),
                               format_sivres(fee).c_str()));
    // Shows the seller the listings of the same item, the new one among them.
    _send_listings(peer, Variant{{"template", taken->record_path()}});
}

void AuctionHouse::try_buy(int peer, int64_t listing_id, int64_t expected_price) {
    std::optional<Trader> trader = _trader(peer);
    if (!trader) return;
    Variant* state = _state();
    if (!state) return _reply(peer, false, UNAVAILABLE);
    Variant& listings = (*state)["listings"];
    std::optional<size_t> at = _index_of(listings, listing_id);
    if (!at) return _reply(peer, false, GONE);
    // A copy, not a reference: the entry is erased below, while the undo step and the messages
    // still need it.
    const Variant listing = listings[*at];
    const std::string seller = seller_of(listing);
    if (seller == trader->account) return _reply(peer, false, OWN);
    const int64_t price = int_of(listing, "price");
    // The buyer sends the price the window showed. If the listing now says otherwise, the purchase
    // stops instead of taking a sum the player did not agree to.
    if (price != expected_price) return _reply(peer, false, PRICE_CHANGED);
    PlayerInventory& bag = *trader->bag;
    if (bag.sivres < price)
        return _reply(peer, false, engine::format_text(SHORT, format_sivres(price - bag.sivres).c_str()));
    // The item is rebuilt before any money moves, so a record that no longer makes an item costs
    // the buyer nothing.
    std::optional<ItemData> item = SaveManager::deserialize_item(listing.value("item", Variant::object()));
    if (!item) return _reply(peer, false, NO_ITEM);
    if (!bag.has_room_for({&*item}))
        return _reply(peer, false,
                      engine::format_text(PlayerInventory::BAG_FULL_MESSAGE, PlayerInventory::MAX_BAG_SLOTS));
    // The seller's bank must take the income before anything moves.
    std::optional<Variant> bank = seller.empty() ? std::nullopt : _read_bank(seller);
    if (!bank) return _reply(peer, false, UNAVAILABLE);
    const int64_t banked = JsonValue::to_int64((*bank)["sivres"]).value_or(0);
    // Compared by subtracting from the cap, because adding the price first could overflow with a
    // very large balance. A balance that would land exactly on the cap is still accepted.
    if (banked > TradeManager::SIVRES_CAP - price) return _reply(peer, false, SELLER_FULL);
    // The seller's new bank is turned into text before the bag or the list changes, so a failure
    // here needs no undo.
    std::optional<std::string> bank_text =
        SaveManager::bank_text(seller, Variant{{"items", (*bank)["items"]}, {"sivres", banked + price}});
    if (!bank_text) return _reply(peer, false, UNAVAILABLE);

    const TradeRequests::KeptBag kept(bag);
    const std::string label = label_of(item->item_name, item->quantity);
    // The room was checked above, but this is the call that decides. The bag is restored in case
    // part of a stack went in before it failed.
    if (!bag.add_item(*item)) {
        kept.restore();
        return _reply(peer, false,
                      engine::format_text(PlayerInventory::BAG_FULL_MESSAGE, PlayerInventory::MAX_BAG_SLOTS));
    }
    bag.add_sivres(-price);
    listings.erase(listings.begin() + static_cast<std::ptrdiff_t>(*at));
    // Kept whole, because queueing the notice may create an entry for the seller or lengthen an
    // existing one.
    const Variant notices_before = (*state)["notices"];
    // Texts left from another operation must not be sent with this one.
    _outgoing.clear();
    _queue_notice(*state, seller,
                  engine::format_text(SALE_NOTICE, trader->name.c_str(), label.c_str(), format_sivres(price).c_str()));
    auto undo = [&] {
        kept.restore();
        // Put back at its old position, so the order by id from loading is kept.
        listings.insert(listings.begin() + static_cast<std::ptrdiff_t>(*at), listing);
        (*state)["notices"] = notices_before;
        _outgoing.clear();
    };
    std::optional<CommitJournal::FileChange> character =
        _hooks.character_file ? _hooks.character_file(peer) : std::nullopt;
    if (!character) {
        undo();
        return _reply(peer, false, SAVE_FAILED);
    }
    // Buyer's character, seller's bank, listing part and notices go into one commit. Saved
    // separately, a stop in between could leave an item that was paid for and never received, or
    // sold twice.
    if (!_commit({listing_id}, {std::move(*character), {SaveManager::bank_path(seller), std::move(*bank_text)}}, undo))
        return _reply(peer, false, SAVE_FAILED);
    if (_hooks.saved) _hooks.saved(peer);
    const Variant new_bank{{"items", (*bank)["items"]}, {"sivres", banked + price}};
    // Nothing is said to the seller before this point: a message sent ahead of the commit could
    // announce a sale that was then undone. The bank is pushed as well, so an online seller sees
    // the new balance.
    for (const auto& [account, text] : _outgoing) {
        const int online = _hooks.online_peer ? _hooks.online_peer(account) : 0;
        if (online <= 0) continue;
        if (_hooks.system_message) _hooks.system_message(online, text);
        if (_hooks.push_bank) _hooks.push_bank(online, new_bank);
    }
    _outgoing.clear();
    engine::log_info(engine::format_text("HDV : %s (%s) achète %s à %s pour %lld sivres", trader->name.c_str(),
                                         trader->account.c_str(), label.c_str(), seller.c_str(),
                                         static_cast<long long>(price)));
    _reply(peer, true, engine::format_text(BOUGHT, label.c_str(), format_sivres(price).c_str()));
}

void AuctionHouse::try_cancel(int peer, int64_t listing_id) {
    std::optional<Trader> trader = _trader(peer);
    if (!trader) return;
    Variant* state = _state();
    if (!state) return _reply(peer, false, UNAVAILABLE);
    Variant& listings = (*state)["listings"];
    std::optional<size_t> at = _index_of(listings, listing_id);
    // A listing that is gone and one that belongs to someone else get the same answer. The fresh
    // list that follows removes the stale entry from the window.
    if (!at || seller_of(listings[*at]) != trader->account) {
        _reply(peer, false, NO_LISTING);
        return _send_listings(peer, Variant::object());
    }
    const Variant listing = listings[*at];
    std::optional<ItemData> item = SaveManager::deserialize_item(listing.value("item", Variant::object()));
    // Answered: the player knows why nothing came back; it returns to the bank at expiry.
    if (!item) return _reply(peer, false, NO_ITEM);
    PlayerInventory& bag = *trader->bag;
    const TradeRequests::KeptBag kept(bag);
    if (!bag.add_item(*item))
        return _reply(peer, false,
                      engine::format_text(PlayerInventory::BAG_FULL_MESSAGE, PlayerInventory::MAX_BAG_SLOTS));
    // Only the item comes back; the fee paid when it was put on sale is not returned.
    listings.erase(listings.begin() + static_cast<std::ptrdiff_t>(*at));
    auto undo = [&] {
        kept.restore();
        listings.insert(listings.begin() + static_cast<std::ptrdiff_t>(*at), listing);
    };
    // Asked for once the item is in the bag again, so the saved character holds it in the same
    // commit that removes the listing.
    std::optional<CommitJournal::FileChange> character =
        _hooks.character_file ? _hooks.character_file(peer) : std::nullopt;
    if (!character) {
        undo();
        return _reply(peer, false, SAVE_FAILED);
    }
    if (!_commit({listing_id}, {std::move(*character)}, undo)) return _reply(peer, false, SAVE_FAILED);
    if (_hooks.saved) _hooks.saved(peer);
    _reply(peer, true, engine::format_text(CANCELLED, label_of(item->item_name, item->quantity).c_str()));
    _send_listings(peer, Variant::object());
}

// --- expiry, notices, renames ---------------------------------------------------------------

void AuctionHouse::expire_listings() {
    if (!_is_server()) return;
    Variant* state = _state();
    if (!state) return;
    const int64_t now = _unix_now();
    Variant& listings = (*state)["listings"];
    // Copied only when the first listing is about to change. Most passes find nothing and do not
    // copy thousands of listings; an empty backup at the end also tells that there is nothing to
    // save.
    std::optional<Variant> backup;
    std::vector<int64_t> touched;
    std::map<std::string, Variant> banks;
    std::map<std::string, bool> unreadable;
    std::vector<std::pair<std::string, std::string>> notices;
    // Runs from the last entry to the first, so erasing entry k moves only entries already seen.
    // The test comes before the decrement, which keeps the unsigned index from wrapping on an
    // empty list.
    for (size_t k = listings.size(); k-- > 0;) {
        Variant& listing = listings[k];
        const Variant* created_v = listing.is_object() ? JsonValue::member(listing, "created") : nullptr;
        std::optional<int64_t> created = created_v ? JsonValue::to_int64(*created_v) : std::nullopt;
        // No time, or a time to come (a clock set back, a file edited): it counts from now,
        // and never outlives its term nor overflows adding it.
        if (!created || *created > now) {
            if (!backup) backup = *state;
            listing["created"] = now;
            // A corrected time is a change too: its part must be written, or the term would start
            // again at each restart.
            touched.push_back(int_of(listing, "id"));
            continue;
        }
        if (now - *created < LISTING_DURATION) continue;
        const std::string seller = seller_of(listing);
        // The name becomes a file name for the bank, so a listing whose seller cannot be one stays
        // where it is. A seller whose bank already failed in this pass is not read again.
        if (!SaveManager::is_safe_file_name(seller) || unreadable.count(seller)) continue;
        // Each bank is read once and kept for the pass. With three expired listings of one seller,
        // the second and third are added to the copy that already holds the first; reading again
        // would lose it.
        if (!banks.count(seller)) {
            std::optional<Variant> bank = _read_bank(seller);
            if (!bank) {
                // Tried again at the next pass; the listing stays until its bank can take it.
                unreadable[seller] = true;
                continue;
            }
            banks[seller] = std::move(*bank);
        }
        if (!backup) backup = *state;
        const Variant record = listing.value("item", Variant::object());
        Variant& items = banks[seller]["items"];
        std::optional<ItemData> item = SaveManager::deserialize_item(record);
        // An item that cannot be rebuilt, or that the bank does not take, is appended as its raw
        // record instead. The listing is about to go, so without this the item would exist
        // nowhere.
        if (!item || !BankManager::put_in_bank(items, *item)) {
            Variant raw = record;
            raw.erase("uid");
            items.push_back(std::move(raw));
        }
        // Made from the record and not from `item`, which may be empty and may have been altered
        // while being put in the bank.
        const std::string label = record_label(record);
        notices.emplace_back(seller, engine::format_text(EXPIRY_NOTICE, label.c_str(), LISTING_DURATION_DAYS));
        engine::log_info(
            engine::format_text("HDV : vente expirée, %s rendu dans la banque de %s", label.c_str(), seller.c_str()));
        touched.push_back(int_of(listing, "id"));
        listings.erase(listings.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!backup) return;
    _outgoing.clear();
    // Queued after the loop, when each change to the listings is done and the backup surely
    // predates every stored notice.
    for (const auto& [account, text] : notices) _queue_notice(*state, account, text);
    std::vector<CommitJournal::FileChange> files;
    for (const auto& [account, bank] : banks) {
        // If one bank cannot be turned into text, the whole pass is taken back, including the
        // returns to other sellers. Nothing has been written yet, and the listings are tried again
        // at the next pass.
        std::optional<std::string> text = SaveManager::bank_text(account, bank);
        if (!text) {
            *state = std::move(*backup);
            _outgoing.clear();
            return;
        }
        files.push_back({SaveManager::bank_path(account), std::move(*text)});
    }
    auto undo = [&] {
        *state = *backup;
        _outgoing.clear();
    };
    // All banks and all touched parts go in one commit, so an item is not saved both in a bank and
    // on sale. Messages follow only if it succeeded.
    if (!_commit(touched, std::move(files), undo)) return;
    // One bank push per seller, whatever number of its listings ended.
    std::map<std::string, int> pushed;
    for (const auto& [account, text] : _outgoing) {
        const int online = _hooks.online_peer ? _hooks.online_peer(account) : 0;
        if (online <= 0) continue;
        if (_hooks.system_message) _hooks.system_message(online, text);
        if (pushed[account]++ == 0 && _hooks.push_bank && banks.count(account))
            _hooks.push_bank(online, banks[account]);
    }
    _outgoing.clear();
}

void AuctionHouse::deliver_notices(int peer) {
    Variant* state = _state();
    const std::string account = _hooks.account_of ? _hooks.account_of(peer) : std::string();
    if (!state || account.empty()) return;
    const Variant& notices = (*state)["notices"];
    if (!notices.contains(account) || !notices[account].is_array() || notices[account].empty()) return;
    // Only a delivery time is noted; the texts stay in the saved state until they are really
    // delivered, so leaving before then loses nothing. The account is stored too, since the same
    // peer number may belong to someone else later.
    _pending_notices.push_back({peer, account, _now_ms() + NOTICE_DELAY_MS});
}

void AuctionHouse::_deliver_due_notices() {
    const int64_t now = _now_ms();
    // Due entries are moved to a list of their own first, so the saving and messaging below do not
    // run while _pending_notices is being walked.
    std::vector<PendingNotice> due;
    for (auto it = _pending_notices.begin(); it != _pending_notices.end();) {
        if (it->due_ms <= now) {
            due.push_back(*it);
            it = _pending_notices.erase(it);
        } else {
            ++it;
        }
    }
    for (const PendingNotice& p : due) {
        // Left meanwhile (or another account on that connection): they wait for the next entry.
        if (!_hooks.bag_of || !_hooks.bag_of(p.peer)) continue;
        if (!_hooks.account_of || _hooks.account_of(p.peer) != p.account) continue;
        Variant* state = _state();
        if (!state) continue;
        Variant& notices = (*state)["notices"];
        // The entry may be gone already, for example when the same peer was scheduled twice and
        // the first delivery took everything.
        if (!notices.contains(p.account) || !notices[p.account].is_array()) continue;
        const Variant taken = notices[p.account];
        notices.erase(p.account);
        // The removal is saved before the player reads anything, so a notice is not shown again
        // after a restart. If saving fails, no message is sent and the texts wait for the next
        // deliver_notices. No listing ids are needed, as notices live in hdv.json.
        if (!_commit({}, {}, [&] { notices[p.account] = taken; })) continue;
        for (const Variant& text : taken)
            if (text.is_string() && _hooks.system_message)
                _hooks.system_message(p.peer, text.get<std::string>() + ABSENT_SUFFIX);
    }
}

// Does nothing when no listing or notice bears the old name, so it can be repeated after a rename
// that already went through. That is what lets _state() run it again at start-up.
void AuctionHouse::rename_account(const std::string& old_name, const std::string& new_name) {
    Variant* state = _state();
    if (!state || old_name.empty() || new_name.empty() || old_name == new_name) return;
    // The whole state is kept, because a rename can touch listings in several parts and two notice
    // entries at once.
    const Variant backup = *state;
    bool changed = false;
    std::vector<int64_t> touched;
    for (Variant& listing : (*state)["listings"])
        if (seller_of(listing) == old_name) {
            listing["seller"] = new_name;
            touched.push_back(int_of(listing, "id"));
            changed = true;
        }
    Variant& notices = (*state)["notices"];
    if (notices.contains(old_name)) {
        Variant& merged = notices[new_name];
        // The new name may have no entry yet, or an unusable one; both become an empty list. If it
        // has texts already, those stay first and the old name's texts follow.
        if (!merged.is_array()) merged = Variant::array();
        if (notices[old_name].is_array())
            for (const Variant& text : notices[old_name]) merged.push_back(text);
        notices.erase(old_name);
        changed = true;
    }
    if (changed) _commit(touched, {}, [&] { *state = backup; });
}

// Peer numbers can return with another player, who must not inherit the pacing of the last one.
// Pending notices need no cleaning here: _deliver_due_notices drops them when the peer has no bag
// or another account.
void AuctionHouse::handle_peer_disconnected(int peer) {
    _last_change_ms.erase(peer);
    _last_browse_ms.erase(peer);
    _last_summary_ms.erase(peer);
}

void AuctionHouse::update(double delta) { advance(delta); }

void AuctionHouse::advance(double delta) {
    // Checked at every update while something waits, because the notice delay does not follow the
    // expiry interval.
    if (!_pending_notices.empty()) _deliver_due_notices();
    _expiry_left -= delta;
    if (_expiry_left > 0.0) return;
    // Set to a full interval instead of adding to the remainder, so one very long update causes a
    // single pass and not several in a row.
    _expiry_left = EXPIRY_CHECK_INTERVAL;
    expire_listings();
}

const engine::RemoteMethodTable& AuctionHouse::remote_methods() const {
    using engine::RemoteAccess;
    // Built once and shared by all instances. The names must match the strings given to _send and
    // send_to_server, or the call finds no method. The three replies are accepted from the server
    // only; the requests are open to clients, and each handler asks CallSender who is calling.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<AuctionHouse>()
            .add("_request_browse", &AuctionHouse::_request_browse)
            .add("_request_summary", &AuctionHouse::_request_summary)
            .add("_request_sell", &AuctionHouse::_request_sell)
            .add("_request_buy", &AuctionHouse::_request_buy)
            .add("_request_cancel", &AuctionHouse::_request_cancel)
            .add("_receive_listings", &AuctionHouse::_receive_listings, RemoteAccess::server_only)
            .add("_receive_summary", &AuctionHouse::_receive_summary, RemoteAccess::server_only)
            .add("_receive_result", &AuctionHouse::_receive_result, RemoteAccess::server_only);
    return table;
}

}  // namespace velmora::game
