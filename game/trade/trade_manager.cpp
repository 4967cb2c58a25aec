// TradeManager: the server's rules of a trade and the client's view of it.
#include "game/trade/trade_manager.hpp"

#include <algorithm>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/data/json_value.hpp"
#include "game/net/call_sender.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Transport;
using engine::Variant;

namespace {
// An initializer_list hands out its elements as const, so each value is copied into the array. The
// order given here is the order in which `_send` reads the arguments back by index.
Variant args_of(std::initializer_list<Variant> list) {
    Variant out = Variant::array();
    for (const Variant& v : list) out.push_back(v);
    return out;
}

// The entry's serialized form as the partner sees it: the offered part of the stack.
Variant offered_form(const ItemData& item, int64_t quantity) {
    // The whole item is serialized first and then its quantity replaced, so 3 offered out of a
    // stack of 10 show as 3. As the stack's own size never enters the form, `_offer_still_valid`
    // can compare forms even after the rest of the stack has changed.
    Variant form = SaveManager::serialize_item(item);
    form["quantity"] = quantity;
    return form;
}
}  // namespace

// The node name is what `of` searches for, and updates must be on for `update` to run the periodic
// check of the traders.
TradeManager::TradeManager() : engine::Node(NODE_NAME) { set_update_enabled(true); }
TradeManager::~TradeManager() = default;

// Looks the manager up by name from the root of the node's tree. Gives null for a null node, a
// node outside a tree, or a node of that name with another type, so callers must test the result.
TradeManager* TradeManager::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<TradeManager*>(tree->root()->find_child(NODE_NAME));
}

// --- roles and senders --------------------------------------------------------------------

bool TradeManager::_is_server() const { return _hooks.outbox || CallSender::serving(this); }

int TradeManager::_server_sender() const { return CallSender::client(this); }

bool TradeManager::_from_server() const { return CallSender::from_server(this); }

// Milliseconds from the hook if one is set, else from the tree's clock. Outside a tree the time is
// 0; `_paced` and `try_trade_request` also cope with a clock that has gone backwards.
int64_t TradeManager::_now() const {
    if (_hooks.now_ms) return _hooks.now_ms();
    return tree() ? tree()->clock().ticks_msec() : 0;
}

std::string TradeManager::_name(int peer) const {
    std::string name = _hooks.name_of ? _hooks.name_of(peer) : std::string();
    return name.empty() ? "?" : name;
}

// Sends one server message to a peer. With an outbox hook the call goes there and no session is
// needed. Otherwise the name picks the branch that unpacks `args` into the types of the client
// method, so a new message needs a branch here, an entry in `remote_methods`, and arguments in the
// same order in all places. A name without a branch sends nothing.
void TradeManager::_send(int peer, const char* method, Variant args) {
    if (_hooks.outbox) {
        _hooks.outbox(peer, method, args);
        return;
    }
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return;
    const std::string m = method;
    if (m == "_receive_trade_request")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<std::string>());
    else if (m == "_trade_request_result")
        s->call_remote_to(peer, this, m, args[0].get<bool>(), args[1].get<std::string>());
    else if (m == "_on_trade_started")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<int>(), args[2].get<std::string>());
    else if (m == "_on_offer_changed")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<int>(), args[2], args[3].get<int64_t>());
    else if (m == "_on_ready_changed")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<int>(), args[2].get<bool>());
    else if (m == "_on_trade_completed")
        s->call_remote_to(peer, this, m, args[0].get<int>());
    else if (m == "_on_trade_ended")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<std::string>());
}

// Counts a peer's changes in windows of one second and returns true once the limit is passed. A
// window opened at 5000 lasts through 5999; a call at 6000 opens the next. Calls over the limit
// are counted too but do not prolong the window. Offer and ready changes share this one count.
bool TradeManager::_paced(int peer) {
    const int64_t now = _now();
    auto& [start, count] = _changes[peer];
    // The second test reopens the window when the clock has gone back; otherwise a peer could stay
    // held to an old start time until the clock caught up.
    if (now - start >= 1000 || now < start) {
        start = now;
        count = 0;
    }
    return ++count > CHANGES_PER_SECOND;
}

// The peer whose request waits for this target's answer, 0 when there is none.
int TradeManager::pending_request_of(int target) const {
    auto it = _pending_requests.find(target);
    return it == _pending_requests.end() ? 0 : it->second;
}

// --- client -------------------------------------------------------------------------------

namespace {
// Carries every client request to the server. Returns false without sending when there is no
// session or transport, or when this side is itself the server.
template <class... A>
bool send_to_server(engine::Node* from, const char* method, const A&... args) {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
    if (!s || !s->has_transport() || s->is_server()) return false;
    return s->call_remote_to(Transport::SERVER_PEER, from, method, args...);
}
}  // namespace

void TradeManager::request_trade(int target_peer) { send_to_server(this, "_request_trade", target_peer); }

void TradeManager::answer_request(int requester_peer, bool accepted) {
    send_to_server(this, "_request_trade_response", requester_peer, accepted);
}

// Proposes a full replacement of the player's offer, not a change to it. The limits on entries and
// on a negative sum only keep the message small and plain; the server checks everything again in
// `_validated_offer`, and the view changes when `_on_offer_changed` comes back.
void TradeManager::update_offer(const Variant& items, int64_t sivres) {
    if (my_trade_id < 0) return;
    Variant bounded = Variant::array();
    if (items.is_array())
        for (size_t i = 0; i < items.size() && i < MAX_OFFER_ENTRIES; ++i) bounded.push_back(items[i]);
    send_to_server(this, "_request_update_offer", my_trade_id, bounded, std::max<int64_t>(0, sivres));
}

void TradeManager::set_ready(bool flag) {
    if (my_trade_id >= 0) send_to_server(this, "_request_set_ready", my_trade_id, flag);
}

// `my_trade_id` stays set here: the trade is over for this client only when the server's
// `_on_trade_ended` arrives.
void TradeManager::cancel_trade() {
    if (my_trade_id >= 0) send_to_server(this, "_request_cancel_trade", my_trade_id);
}

void TradeManager::_receive_trade_request(int requester, const std::string& name) {
    if (!_from_server()) return;
    trade_requested.emit(requester, name);
}

// Only a refusal with a reason reaches the player. The reason travels as source text and is
// translated here, in the language of the client.
void TradeManager::_trade_request_result(bool success, const std::string& reason) {
    if (!_from_server() || success || reason.empty()) return;
    request_refused.emit(Loc::translate_message(reason));
}

// The id is stored before the signal, so a listener can already call `update_offer` or `set_ready`
// from its handler.
void TradeManager::_on_trade_started(int trade_id, int partner, const std::string& name) {
    if (!_from_server()) return;
    my_trade_id = trade_id;
    trade_started.emit(trade_id, partner, name);
}

// A message about another trade, such as one arriving after its trade has ended, is dropped.
// `from` can be this client's own peer, since the server sends each accepted offer to both sides.
void TradeManager::_on_offer_changed(int trade_id, int from, const Variant& display, int64_t sivres) {
    if (!_from_server() || trade_id != my_trade_id) return;
    trade_offer_changed.emit(trade_id, from, display, sivres);
}

void TradeManager::_on_ready_changed(int trade_id, int peer, bool flag) {
    if (!_from_server() || trade_id != my_trade_id) return;
    trade_ready_changed.emit(trade_id, peer, flag);
}

// The id is cleared before the signal, so a listener that sends an offer or cancels from its
// handler no longer addresses the finished trade.
void TradeManager::_on_trade_completed(int trade_id) {
    if (!_from_server() || trade_id != my_trade_id) return;
    my_trade_id = -1;
    trade_completed.emit(trade_id);
}

void TradeManager::_on_trade_ended(int trade_id, const std::string& reason) {
    if (!_from_server() || trade_id != my_trade_id) return;
    my_trade_id = -1;
    trade_ended.emit(trade_id, Loc::translate_message(reason));
}

// --- server-bound -------------------------------------------------------------------------

void TradeManager::_request_trade(int target) {
    // The acting peer comes from the network call and never from an argument, so a client can't
    // act in another's name. A sender of 0 means there is nobody to act for, and the call is
    // dropped; the other server-bound handlers do the same.
    if (const int peer = _server_sender()) try_trade_request(target, peer);
}
void TradeManager::_request_trade_response(int requester, bool accepted) {
    if (const int peer = _server_sender()) try_resolve_trade_response(requester, peer, accepted);
}
void TradeManager::_request_update_offer(int trade_id, const Variant& items, int64_t sivres) {
    if (const int peer = _server_sender()) try_update_offer(trade_id, peer, items, sivres);
}
void TradeManager::_request_set_ready(int trade_id, bool flag) {
    if (const int peer = _server_sender()) try_set_ready(trade_id, peer, flag);
}
void TradeManager::_request_cancel_trade(int trade_id) {
    if (const int peer = _server_sender()) try_cancel_trade(trade_id, peer, CANCELLED);
}

// --- server rules -------------------------------------------------------------------------

void TradeManager::try_trade_request(int target, int sender) {
    if (target == sender || !_is_server()) return;
    // Only a player in the world asks, and at most once per interval.
    if (!_hooks.has_avatar || !_hooks.has_avatar(sender)) return;
    const int64_t now = _now();
    auto last = _last_request_ms.find(sender);
    if (last != _last_request_ms.end() && now - last->second < REQUEST_INTERVAL_MS && now >= last->second) return;
    // Stamped before the refusals below, so a refused request uses up the interval as well. A
    // request inside the interval gets no answer at all.
    _last_request_ms[sender] = now;
    auto refuse = [&](const char* reason) { _send(sender, "_trade_request_result", args_of({false, reason})); };
    if (!_hooks.has_avatar(target)) return refuse(NOT_CONNECTED);
    if (_hooks.is_ignoring && _hooks.is_ignoring(target, sender)) return refuse(IGNORED);
    if (peer_trading(sender)) return refuse(SELF_TRADING);
    if (peer_trading(target)) return refuse(TARGET_TRADING);
    // The same request again changes nothing and is not sent again.
    if (pending_request_of(target) == sender) return;
    // A target holds one waiting request. A later asker replaces the earlier one, and an answer
    // naming the earlier asker then no longer matches in `try_resolve_trade_response`.
    _pending_requests[target] = sender;
    _send(target, "_receive_trade_request", args_of({sender, _name(sender)}));
}

// Opens a trade when the target accepts. The answer must name the requester still on record for
// this target, so nobody can be drawn into a trade they did not ask for.
void TradeManager::try_resolve_trade_response(int requester, int target, bool accepted) {
    if (!_is_server()) return;
    auto it = _pending_requests.find(target);
    if (it == _pending_requests.end() || it->second != requester) return;
    // Removed whether accepted or declined, so one request can be answered only once.
    _pending_requests.erase(it);
    // Checked again because either player may have entered another trade, or left the world,
    // between the request and the answer.
    if (!accepted || peer_trading(requester) || peer_trading(target)) return;
    if (!_hooks.has_avatar || !_hooks.has_avatar(requester) || !_hooks.has_avatar(target)) return;
    const int id = ++_next_trade_id;
    Trade& trade = _trades[id];
    trade.peers[0] = requester;
    trade.peers[1] = target;
    for (int side = 0; side < 2; ++side) {
        // Each side's zone at the start is kept, and `watch_traders` ends the trade when that
        // player's zone differs from it.
        trade.zones[side] = _hooks.zone_of ? _hooks.zone_of(trade.peers[side]) : std::string();
        _peer_trade[trade.peers[side]] = id;
        _watch_bag(trade.peers[side]);
    }
    _send(requester, "_on_trade_started", args_of({id, target, _name(target)}));
    _send(target, "_on_trade_started", args_of({id, requester, _name(requester)}));
}

// Builds an offer from what a client claims, using the bag as the only source for items and sums.
// A bad entry is skipped without refusing the others: unknown uid, quest item, quantity below 1 or
// above the stack. Without a bag the offer is empty.
TradeManager::Offer TradeManager::_validated_offer(int peer, const Variant& items, int64_t sivres) const {
    Offer offer;
    PlayerInventory* bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    if (!bag) return offer;
    std::set<int64_t> taken;
    if (items.is_array()) {
        const size_t n = std::min(items.size(), MAX_OFFER_ENTRIES);
        for (size_t i = 0; i < n; ++i) {
            const Variant& entry = items[i];
            if (!entry.is_object()) continue;
            const Variant* uid_v = JsonValue::member(entry, "uid");
            const Variant* qty_v = JsonValue::member(entry, "quantity");
            const int64_t uid = uid_v ? JsonValue::to_int64(*uid_v).value_or(0) : 0;
            // A missing quantity means 1, while one that can't be read becomes 0 and drops the
            // entry below. A missing or unreadable uid also becomes 0 and is dropped.
            const int64_t quantity = qty_v ? JsonValue::to_int64(*qty_v).value_or(0) : 1;
            // Each uid counts once. With a stack of 5, entries of 3 and then 4 for the same uid
            // keep only the 3; otherwise 7 would be promised out of 5.
            if (uid == 0 || taken.count(uid)) continue;
            const ItemData* item = bag->find_by_uid(uid);
            if (!item || item->category == ItemData::Category::QUEST) continue;
            if (quantity <= 0 || quantity > item->quantity) continue;
            taken.insert(uid);
            offer.items.emplace_back(uid, quantity);
            // `items` and `display` grow together, so the same index means the same item in both;
            // `_offer_still_valid` depends on that.
            offer.display.push_back(offered_form(*item, quantity));
        }
    }
    // A sum above the purse is lowered, not refused: 500 asked with 200 in the bag offers 200.
    offer.sivres = std::clamp<int64_t>(sivres, 0, bag->sivres);
    return offer;
}

// Tells whether the bag can still deliver exactly what was shown. A stack may shrink as long as it
// covers the offer: with 4 offered, a stack going from 10 to 4 passes and one of 3 fails.
bool TradeManager::_offer_still_valid(int peer, const Offer& offer) const {
    PlayerInventory* bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    if (!bag) return false;
    for (size_t i = 0; i < offer.items.size(); ++i) {
        const auto& [uid, quantity] = offer.items[i];
        const ItemData* item = bag->find_by_uid(uid);
        if (!item || item->quantity < quantity) return false;
        // Changed in place since it was shown (a gem, a lock, a stat): not what was agreed.
        if (offered_form(*item, quantity) != offer.display[i]) return false;
    }
    return offer.sivres <= bag->sivres;
}

void TradeManager::try_update_offer(int trade_id, int sender, const Variant& items, int64_t sivres) {
    auto it = _trades.find(trade_id);
    if (it == _trades.end()) return;
    Trade& trade = it->second;
    const int side = trade.peers[0] == sender ? 0 : trade.peers[1] == sender ? 1 : -1;
    // The side is tested first, so only a participant's attempts count toward the pace. An update
    // over the limit is dropped without a reply.
    if (side < 0 || _paced(sender)) return;
    Offer offer = _validated_offer(sender, items, sivres);
    Offer& stored = trade.offers[side];
    // An offer that changes nothing is not sent around again.
    if (stored.revision > 0 && offer.items == stored.items && offer.sivres == stored.sivres &&
        offer.display == stored.display)
        return;
    offer.revision = stored.revision + 1;
    stored = std::move(offer);
    // The bag is told which uids are on offer as soon as the new offer is stored, replacing those
    // of the previous offer.
    _hold(sender, &stored);
    // The sender gets it back too, because validation may have dropped entries or lowered the sum,
    // and both must see the same offer.
    for (int peer : trade.peers)
        _send(peer, "_on_offer_changed", args_of({trade_id, sender, stored.display, stored.sivres}));
    _reset_ready(trade_id, trade);
}

// Withdraws both agreements after any change of an offer, so nobody is bound to something other
// than what they agreed to. Each of the two peers is told about both flags, four messages in all.
void TradeManager::_reset_ready(int trade_id, Trade& trade) {
    trade.ready[0] = trade.ready[1] = false;
    for (int recipient : trade.peers)
        for (int peer : trade.peers) _send(recipient, "_on_ready_changed", args_of({trade_id, peer, false}));
}

void TradeManager::try_set_ready(int trade_id, int sender, bool flag) {
    auto it = _trades.find(trade_id);
    if (it == _trades.end()) return;
    Trade& trade = it->second;
    const int side = trade.peers[0] == sender ? 0 : trade.peers[1] == sender ? 1 : -1;
    // Repeating the current flag returns before `_paced`, so it costs nothing of the peer's limit.
    if (side < 0 || trade.ready[side] == flag || _paced(sender)) return;
    trade.ready[side] = flag;
    for (int peer : trade.peers) _send(peer, "_on_ready_changed", args_of({trade_id, sender, flag}));
    // Finalizing erases the trade from the map, which leaves `trade` dangling, so this has to stay
    // the last step.
    if (trade.ready[0] && trade.ready[1]) _finalize_trade(trade_id);
}

void TradeManager::_end(int trade_id, const std::string& reason) {
    auto it = _trades.find(trade_id);
    if (it == _trades.end()) return;
    // Copied because the peers are still needed after the entry is erased.
    Trade trade = it->second;
    _trades.erase(it);
    for (int peer : trade.peers) {
        // The peer's entry goes before its hold is released, so a bag change raised by the release
        // would find no trade in `_on_bag_changed`. Both sides are cleared before either is told.
        _peer_trade.erase(peer);
        _hold(peer, nullptr);
        if (auto watch = _bag_watch.find(peer); watch != _bag_watch.end()) {
            watch->second.disconnect();
            _bag_watch.erase(watch);
        }
    }
    for (int peer : trade.peers) _send(peer, "_on_trade_ended", args_of({trade_id, reason}));
}

// Ends the trade for both on the word of one participant; a peer outside the trade has no effect.
void TradeManager::try_cancel_trade(int trade_id, int sender, const std::string& reason) {
    auto it = _trades.find(trade_id);
    if (it == _trades.end()) return;
    if (it->second.peers[0] != sender && it->second.peers[1] != sender) return;
    _end(trade_id, reason);
}

void TradeManager::_finalize_trade(int trade_id) {
    auto it = _trades.find(trade_id);
    if (it == _trades.end()) return;
    // The trade is taken out of the maps and its bag watches are cut before anything moves.
    // Otherwise the transfer's own bag changes would reach `_on_bag_changed`, which would rebuild
    // the offers being carried out.
    Trade trade = it->second;
    _trades.erase(it);
    for (int peer : trade.peers) {
        _peer_trade.erase(peer);
        _hold(peer, nullptr);
        if (auto watch = _bag_watch.find(peer); watch != _bag_watch.end()) {
            watch->second.disconnect();
            _bag_watch.erase(watch);
        }
    }
    // The trade is over either way: a failure ends it with the reason, and the players have to
    // start a new one to try again.
    const std::string failure = _execute_transfer(trade);
    for (int peer : trade.peers) {
        if (failure.empty())
            _send(peer, "_on_trade_completed", args_of({trade_id}));
        else
            _send(peer, "_on_trade_ended", args_of({trade_id, failure}));
    }
}

// Swaps both offers and returns an empty text on success, else the reason for the players. It
// checks offers, room and purses first, with nothing changed, then moves everything in memory, and
// only then commits both character files together.
std::string TradeManager::_execute_transfer(Trade& trade) {
    PlayerInventory* bags[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        bags[side] = _hooks.bag_of ? _hooks.bag_of(trade.peers[side]) : nullptr;
        if (!bags[side] || !_offer_still_valid(trade.peers[side], trade.offers[side])) return OFFER_GONE;
    }
    // Both peers must have separate bags, as moving items from a bag into itself is no trade.
    if (bags[0] == bags[1]) return OFFER_GONE;
    for (int side = 0; side < 2; ++side) {
        const Offer& own = trade.offers[side];
        const Offer& theirs = trade.offers[1 - side];
        std::vector<int64_t> leaving;
        // Only a stack given whole frees its place: 10 out of 10 leaves, 4 out of 10 stays behind
        // as 6. The uid lookups can be used directly because `_offer_still_valid` has just found
        // each of them.
        for (const auto& [uid, quantity] : own.items)
            if (bags[side]->find_by_uid(uid)->quantity == quantity) leaving.push_back(uid);
        std::vector<const ItemData*> arriving;
        for (const auto& [uid, quantity] : theirs.items) arriving.push_back(bags[1 - side]->find_by_uid(uid));
        if (!bags[side]->has_room_for(arriving, leaving))
            return engine::format_text(BAG_FULL, _name(trade.peers[side]).c_str());
    }
    for (int side = 0; side < 2; ++side) {
        // The net gain is what counts against the cap: giving 100 and receiving 250 gains 150. The
        // cap is reduced by the gain instead of the purse being raised, so the comparison can't
        // overflow.
        const int64_t incoming = trade.offers[1 - side].sivres - trade.offers[side].sivres;
        if (incoming > 0 && bags[side]->sivres > SIVRES_CAP - incoming)
            return engine::format_text(PURSE_FULL, _name(trade.peers[side]).c_str());
    }

    // Nothing below may leave one bag changed without the other: the old bags come back
    // whole when the journal refuses or a file cannot be written.
    struct Kept {
        std::vector<ItemData> items;
        int64_t sivres = 0;
    };
    Kept kept[2];
    for (int side = 0; side < 2; ++side) kept[side] = {bags[side]->items, bags[side]->sivres};
    // Restores both bags in full, whichever side failed, and signals each so that its listeners
    // follow. It captures locals by reference and may run only while this function does.
    auto undo = [&] {
        for (int side = 0; side < 2; ++side) {
            bags[side]->items = kept[side].items;
            bags[side]->sivres = kept[side].sivres;
            bags[side]->inventory_changed.emit();
        }
    };
    for (int side = 0; side < 2; ++side) {
        PlayerInventory& giver = *bags[side];
        PlayerInventory& receiver = *bags[1 - side];
        for (const auto& [uid, quantity] : trade.offers[side].items) {
            std::optional<ItemData> taken = giver.take_by_uid(uid, quantity);
            if (!taken) continue;
            // The room was counted for all of it; an add refused here would be a fault of
            // that count, and the item goes back rather than vanishing.
            taken->uid = 0;
            // The item arrives with uid 0, so it does not carry the giver's uid into the other
            // bag. If it is refused, everything moved so far on both sides is undone, not just
            // this item.
            if (!receiver.add_item(*taken)) {
                undo();
                return OFFER_GONE;
            }
        }
        if (const int64_t amount = trade.offers[side].sivres; amount > 0) {
            // Each pass moves one side's sum, so offers of 100 and 250 end as a net 150 for the
            // first player.
            giver.add_sivres(-amount);
            receiver.add_sivres(amount);
        }
    }
    // The file changes are asked for only now, when both bags hold their new contents.
    std::vector<CommitJournal::FileChange> files;
    for (int side = 0; side < 2; ++side) {
        std::optional<CommitJournal::FileChange> file =
            _hooks.character_file ? _hooks.character_file(trade.peers[side]) : std::nullopt;
        if (file) files.push_back(std::move(*file));
    }
    // Both files or none: writing one alone would save an item as given but not received, or the
    // reverse.
    if (files.size() != 2 || !_journal) {
        undo();
        return SAVE_FAILED;
    }
    // The journal is given `undo` for the case where it doesn't commit, which is why this branch
    // doesn't call it itself.
    if (_journal->commit(files, {}, undo) != CommitJournal::Outcome::committed) return SAVE_FAILED;
    // The hook hears of the save only after the commit has succeeded.
    for (int side = 0; side < 2; ++side)
        if (_hooks.saved) _hooks.saved(trade.peers[side]);
    // The object counts are numbers of offer entries; a stack of 20 counts as one.
    engine::log_info(engine::format_text(
        "[ECHANGE] %s <-> %s : %d et %d objets, %lld et %lld sivres", _name(trade.peers[0]).c_str(),
        _name(trade.peers[1]).c_str(), static_cast<int>(trade.offers[0].items.size()),
        static_cast<int>(trade.offers[1].items.size()), static_cast<long long>(trade.offers[0].sivres),
        static_cast<long long>(trade.offers[1].sivres)));
    return {};
}

// Tells the bag which uids are held by the trade. The set replaces the former one as a whole, so a
// null or empty offer releases everything.
void TradeManager::_hold(int peer, const Offer* offer) {
    PlayerInventory* bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    if (!bag) return;
    std::set<int64_t> uids;
    if (offer)
        for (const auto& [uid, quantity] : offer->items) uids.insert(uid);
    bag->set_trade_held(std::move(uids));
}

void TradeManager::_watch_bag(int peer) {
    PlayerInventory* bag = _hooks.bag_of ? _hooks.bag_of(peer) : nullptr;
    if (!bag) return;
    // The connection is kept by peer so that `_end` and `_finalize_trade` can cut it.
    _bag_watch[peer] = bag->inventory_changed.connect(this, [this, peer] { _on_bag_changed(peer); });
}

// Keeps an offer true to its bag when the bag changes during the trade, for instance when an
// offered item is used up. Nothing happens while nothing has been offered or the offer can still
// be met.
void TradeManager::_on_bag_changed(int peer) {
    auto found = _peer_trade.find(peer);
    if (found == _peer_trade.end()) return;
    const int trade_id = found->second;
    // The entry must exist: a peer's link in `_peer_trade` is removed along with its trade.
    Trade& trade = _trades.at(trade_id);
    const int side = trade.peers[0] == peer ? 0 : 1;
    Offer& offer = trade.offers[side];
    if (offer.revision == 0 || _offer_still_valid(peer, offer)) return;
    // What is left of the offer is offered again, and both must agree anew.
    Variant entries = Variant::array();
    // The old offer is put in the form a client sends, so it passes through the same checks as a
    // new one.
    for (const auto& [uid, quantity] : offer.items) {
        Variant entry = Variant::object();
        entry["uid"] = uid;
        entry["quantity"] = quantity;
        entries.push_back(std::move(entry));
    }
    // An entry the stack no longer covers is dropped whole: 4 offered with 3 left offers none, not
    // 3. An item altered in place stays, with its new form shown, and the sum falls to what the
    // purse holds.
    Offer rebuilt = _validated_offer(peer, entries, offer.sivres);
    rebuilt.revision = offer.revision + 1;
    offer = std::move(rebuilt);
    _hold(peer, &offer);
    // This correction comes from the server, so it is sent without counting toward the peer's
    // pace.
    for (int p : trade.peers) _send(p, "_on_offer_changed", args_of({trade_id, peer, offer.display, offer.sivres}));
    _reset_ready(trade_id, trade);
}

// Forgets everything kept for a peer: the request waiting for it, those it made to others, its
// request time and its pace. A peer that later has the same id then starts fresh. A running trade
// ends for the partner as well.
void TradeManager::handle_peer_disconnected(int peer) {
    _pending_requests.erase(peer);
    for (auto it = _pending_requests.begin(); it != _pending_requests.end();)
        it = it->second == peer ? _pending_requests.erase(it) : std::next(it);
    _last_request_ms.erase(peer);
    _changes.erase(peer);
    if (auto it = _peer_trade.find(peer); it != _peer_trade.end()) _end(it->second, PARTNER_LEFT);
}

void TradeManager::watch_traders() {
    // Endings are collected first because `_end` erases from `_trades`, which would break the loop
    // over it. Each trade is listed at most once, with the first reason found.
    std::vector<std::pair<int, const char*>> ending;
    for (const auto& [id, trade] : _trades) {
        for (int side = 0; side < 2; ++side) {
            const int peer = trade.peers[side];
            // Without the avatar hook nobody counts as present, so every running trade ends here;
            // the death and zone checks are simply left out when their hooks are missing.
            if (!_hooks.has_avatar || !_hooks.has_avatar(peer)) {
                ending.emplace_back(id, PARTNER_LEFT);
                break;
            }
            if (_hooks.is_dead && _hooks.is_dead(peer)) {
                ending.emplace_back(id, PARTNER_DIED);
                break;
            }
            // Each trader is compared with their own zone at the start, not with the partner's.
            if (_hooks.zone_of && _hooks.zone_of(peer) != trade.zones[side]) {
                ending.emplace_back(id, PARTNER_MOVED);
                break;
            }
        }
    }
    for (const auto& [id, reason] : ending) _end(id, reason);
}

void TradeManager::update(double delta) {
    if (_trades.empty()) return;
    _watch_left -= delta;
    if (_watch_left > 0.0) return;
    // Set to the full interval without making up for lost time, so a long frame leads to one
    // check, not several.
    _watch_left = WATCH_INTERVAL;
    watch_traders();
}

const engine::RemoteMethodTable& TradeManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built once on first use and shared. The names must match those passed to `_send` and
    // `send_to_server`. Messages to clients are marked server_only; requests to the server are
    // open to clients, and their handlers take the peer from the call.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<TradeManager>()
            .add("_request_trade", &TradeManager::_request_trade)
            .add("_request_trade_response", &TradeManager::_request_trade_response)
            .add("_request_update_offer", &TradeManager::_request_update_offer)
            .add("_request_set_ready", &TradeManager::_request_set_ready)
            .add("_request_cancel_trade", &TradeManager::_request_cancel_trade)
            .add("_receive_trade_request", &TradeManager::_receive_trade_request, RemoteAccess::server_only)
            .add("_trade_request_result", &TradeManager::_trade_request_result, RemoteAccess::server_only)
            .add("_on_trade_started", &TradeManager::_on_trade_started, RemoteAccess::server_only)
            .add("_on_offer_changed", &TradeManager::_on_offer_changed, RemoteAccess::server_only)
            .add("_on_ready_changed", &TradeManager::_on_ready_changed, RemoteAccess::server_only)
            .add("_on_trade_completed", &TradeManager::_on_trade_completed, RemoteAccess::server_only)
            .add("_on_trade_ended", &TradeManager::_on_trade_ended, RemoteAccess::server_only);
    return table;
}

}  // namespace velmora::game
