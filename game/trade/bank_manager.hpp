#pragma once
// BankManager: the account bank, one list of items and one purse that every character of
// an account shares. The always-present singleton directly under the root ("BankManager")
// on every peer. On the server it carries out the deposits and withdrawals at a banker:
// each one reads the bank file afresh, changes the bag and the bank, and writes the bank
// file with the character's file through the commit journal, so that a crash or a failed
// write never leaves an item or a sivre in both places or in neither; then it sends the
// whole bank back in parts of BANK_CHUNK entries. On a client it sends the requests and
// puts the parts of a bank state together. The auction house pushes changed banks through
// `reply_bank_state`. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/save/commit_journal.hpp"

namespace velmora::game {

class ItemData;
class PlayerInventory;

class BankManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "BankManager";
    // Most entries one bank state message carries.
    static constexpr size_t BANK_CHUNK = 500;
    // Most uids or entries one bulk deposit or withdrawal may name.
    static constexpr size_t MAX_BULK_TRANSFER = 500;
    // Most entries a bank holds: every operation sends the whole bank, so an endless one
    // would make each click cost more. Stacks join, so this is distinct items, not counts.
    static constexpr size_t MAX_BANK_ENTRIES = 5000;
    // Per-peer request intervals: an open, then any change.
    static constexpr int64_t OPEN_INTERVAL_MS = 1000;
    static constexpr int64_t CHANGE_INTERVAL_MS = 250;
    // How far from a banker a change may be asked for.
    static constexpr double BANKER_RANGE = 220.0;
    static constexpr const char* BANKER_CLASS = "Banquiere";
    static constexpr const char* BANK_FULL = "Ta banque est pleine (%d objets différents au plus).";

    // What the server asks of the world; GameAssembly fills it in, a test brings its own.
    struct ServerHooks {
        // The peer's bag once its avatar's state is filled from its record; null otherwise.
        std::function<PlayerInventory*(int peer)> bag_of;
        // The peer's logged-in account; empty for none.
        std::function<std::string(int peer)> account_of;
        // A banker stands within BANKER_RANGE of the peer's avatar, in its zone.
        std::function<bool(int peer)> near_banker;
        std::function<void(int peer)> mark_active;
        // The peer's character file as it stands in memory now; nothing when it cannot be built.
        std::function<std::optional<CommitJournal::FileChange>(int peer)> character_file;
        // After a committed change of the character (the roster and periodic saves catch up).
        std::function<void(int peer)> saved;
        // Messages to a client; empty: through the multiplayer session.
        std::function<void(int peer, const std::string& method, const engine::Variant& args)> outbox;
        std::function<int64_t()> now_ms;
        // The former guest name of a converted account; empty for none.
        std::function<std::string(const std::string& account)> former_name_of;
    };

    BankManager();
    ~BankManager() override;
    static BankManager* of(const engine::Node* node);

    ServerHooks& server_hooks() { return _hooks; }
    void set_journal(CommitJournal* journal) { _journal = journal; }

    // --- client ------------------------------------------------------------------------------
    // The whole bank as the server last sent it: entries, banked sivres.
    engine::Signal<engine::Variant, int64_t> bank_state_received;
    // How many parts the last bank state came in.
    int last_state_parts = 0;
    // A change the server refused with a word (a full bank), translated.
    engine::Signal<std::string> bank_refused;

    void request_bank_open();
    void request_deposit_item(const ItemData* item, int64_t quantity);
    // `entry` is the bank entry as last received: its template and quantity travel with the
    // index, so a bank that changed meanwhile is not taken from at the wrong place.
    void request_withdraw_item(int64_t index, const engine::Variant& entry, int64_t quantity);
    void request_deposit_items(const std::vector<int64_t>& uids);
    // Pairs of (index, entry as last received).
    void request_withdraw_items(const std::vector<std::pair<int64_t, engine::Variant>>& entries);
    void request_deposit_sivres(int64_t amount);
    void request_withdraw_sivres(int64_t amount);

    // --- server ------------------------------------------------------------------------------
    void try_open(int peer);
    void try_deposit_item(int64_t uid, int64_t quantity, int peer);
    void try_withdraw_item(int64_t index, const std::string& template_path, int64_t entry_quantity, int64_t quantity,
                           int peer);
    void try_deposit_items(const engine::Variant& uids, int peer);
    void try_withdraw_items(const engine::Variant& entries, int peer);
    void try_deposit_sivres(int64_t amount, int peer);
    void try_withdraw_sivres(int64_t amount, int peer);
    // The account's bank as SaveManager reads it, once a bank left under the account's
    // former guest name has moved to the account (every writer of a bank reads through it).
    std::optional<engine::Variant> read_bank(const std::string& account);
    engine::Variant load_bank(const std::string& account);
    // The one way a bank state reaches a player, in parts of BANK_CHUNK entries.
    void reply_bank_state(int peer, const engine::Variant& bank);
    void handle_peer_disconnected(int peer);

    // The template path and quantity a bank entry names (1 when the quantity is missing).
    static std::string entry_template(const engine::Variant& entry);
    static int64_t entry_quantity(const engine::Variant& entry);
    // Appends `item` as a bank entry without uid; a stackable item joins an equal entry
    // first. False when the bank already holds MAX_BANK_ENTRIES entries and nothing joins.
    static bool put_in_bank(engine::Variant& items, const ItemData& item);

    const engine::RemoteMethodTable& remote_methods() const override;

private:
    // The banker gate: the bag and the account of a sender who may change its bank now.
    struct Teller {
        PlayerInventory* bag = nullptr;
        std::string account;
    };
    std::optional<Teller> _teller(int peer);
    bool _paced(int peer, std::unordered_map<int, int64_t>& last, int64_t interval);
    // Bag and bank file together, or neither; `undo` puts the bag back. True when committed.
    bool _commit(int peer, const Teller& teller, const engine::Variant& bank, const std::function<void()>& undo);
    void _send(int peer, const char* method, engine::Variant args);
    int64_t _now() const;
    bool _is_server() const;

    // Server-bound.
    void _request_bank_open();
    void _request_deposit_item(int64_t uid, int64_t quantity);
    void _request_withdraw_item(int64_t index, int64_t quantity, const std::string& template_path,
                                int64_t entry_quantity);
    // Longest template path a request may name; a longer one names no entry.
    static constexpr size_t MAX_PATH_BYTES = 512;
    void _request_deposit_items(const engine::Variant& uids);
    void _request_withdraw_items(const engine::Variant& entries);
    void _request_deposit_sivres(int64_t amount);
    void _request_withdraw_sivres(int64_t amount);
    // Client-bound.
    void _receive_bank_part(const engine::Variant& items, bool first, bool last, int64_t sivres);
    void _receive_bank_refusal(const std::string& text);

    ServerHooks _hooks;
    CommitJournal* _journal = nullptr;
    std::unordered_map<int, int64_t> _last_open_ms;
    std::unordered_map<int, int64_t> _last_change_ms;
    engine::Variant _incoming_bank = engine::Variant::array();
    int _incoming_parts = 0;
};

}  // namespace velmora::game
