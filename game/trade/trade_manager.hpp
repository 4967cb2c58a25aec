#pragma once
// TradeManager: the always-present singleton of the trades between two online players,
// directly under the root ("TradeManager") on every peer. On the server it holds the
// pending requests and the open trades (in memory only: nothing moves before the commit),
// checks every offer against the offering bag, and when both sides are ready moves the
// items by uid and the sivres in one step, saving both characters through the commit
// journal so that a crash never duplicates or loses an item. An open trade is cancelled
// when either player leaves, dies or changes zone. On a client it knows the trade its
// player is in and turns the server's messages into signals for the trade window. It is
// also the server's TradeGate (through TradeDoor). Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/save/commit_journal.hpp"

namespace velmora::game {

class PlayerInventory;

class TradeManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "TradeManager";
    // Entries read from one offer; the rest of a longer list is never looked at.
    static constexpr size_t MAX_OFFER_ENTRIES = 8;
    // One trade request per requester within this time.
    static constexpr int64_t REQUEST_INTERVAL_MS = 2000;
    // Offer and ready changes one peer may send per second.
    static constexpr int CHANGES_PER_SECOND = 10;
    // The most sivres a character may hold: the largest whole number its record keeps exactly.
    static constexpr int64_t SIVRES_CAP = 9'007'199'254'740'991;
    // How often the server looks for a trader who died or changed zone.
    static constexpr double WATCH_INTERVAL = 0.25;

    static constexpr const char* NOT_CONNECTED = "Ce joueur n'est plus connecté.";
    static constexpr const char* IGNORED = "Ce joueur ne reçoit pas tes demandes d'échange.";
    static constexpr const char* SELF_TRADING = "Tu es déjà en plein échange.";
    static constexpr const char* TARGET_TRADING = "Ce joueur est déjà en plein échange.";
    static constexpr const char* OFFER_GONE = "Échange annulé : une des offres n'est plus disponible.";
    static constexpr const char* BAG_FULL = "Échange annulé : le sac de %s est trop plein.";
    static constexpr const char* PURSE_FULL = "Échange annulé : la bourse de %s est pleine.";
    static constexpr const char* SAVE_FAILED = "Échange annulé : la sauvegarde a échoué, rien n'a changé.";
    static constexpr const char* CANCELLED = "Échange annulé.";
    static constexpr const char* PARTNER_LEFT = "L'autre joueur s'est déconnecté.";
    static constexpr const char* PARTNER_DIED = "Échange annulé : un des joueurs est mort.";
    static constexpr const char* REQUEST_TITLE = "Demande d'échange";
    static constexpr const char* REQUEST_TEXT = "%s te propose un échange.";
    static constexpr const char* PARTNER_MOVED = "Échange annulé : un des joueurs a changé de zone.";

    // What the server asks of the world; GameAssembly fills it in, a test brings its own.
    struct ServerHooks {
        // The bag of the peer's avatar once its state is filled from its record; null otherwise.
        std::function<PlayerInventory*(int peer)> bag_of;
        // The peer's avatar exists ("Player_<peer>").
        std::function<bool(int peer)> has_avatar;
        std::function<std::string(int peer)> name_of;
        std::function<bool(int target, int sender)> is_ignoring;
        // Where the avatar is (zone path with instance key) and whether it is dead.
        std::function<std::string(int peer)> zone_of;
        std::function<bool(int peer)> is_dead;
        // The peer's character file as it stands in memory now; nothing when it cannot be built.
        std::function<std::optional<CommitJournal::FileChange>(int peer)> character_file;
        // After a committed trade (the roster and the periodic saves catch up).
        std::function<void(int peer)> saved;
        // Messages to a client; empty: through the multiplayer session.
        std::function<void(int peer, const std::string& method, const engine::Variant& args)> outbox;
        std::function<int64_t()> now_ms;
    };

    TradeManager();
    ~TradeManager() override;
    static TradeManager* of(const engine::Node* node);

    ServerHooks& server_hooks() { return _hooks; }
    void set_journal(CommitJournal* journal) { _journal = journal; }

    // --- client ------------------------------------------------------------------------------
    int my_trade_id = -1;
    engine::Signal<int, int, std::string> trade_started;                     // trade, partner, partner's name
    engine::Signal<int, int, engine::Variant, int64_t> trade_offer_changed;  // trade, from, display, sivres
    engine::Signal<int, int, bool> trade_ready_changed;                      // trade, peer, ready
    engine::Signal<int, std::string> trade_ended;                            // trade, translated reason
    engine::Signal<int> trade_completed;
    // A request arrived (requester, name); the shell asks the player and answers.
    engine::Signal<int, std::string> trade_requested;
    // A refusal of this player's request, translated.
    engine::Signal<std::string> request_refused;

    void request_trade(int target_peer);
    void answer_request(int requester_peer, bool accepted);
    void update_offer(const engine::Variant& items, int64_t sivres);
    void set_ready(bool flag);
    void cancel_trade();

    // --- server --------------------------------------------------------------------------------
    void try_trade_request(int target, int sender);
    void try_resolve_trade_response(int requester, int target, bool accepted);
    void try_update_offer(int trade_id, int sender, const engine::Variant& items, int64_t sivres);
    void try_set_ready(int trade_id, int sender, bool flag);
    void try_cancel_trade(int trade_id, int sender, const std::string& reason);
    void handle_peer_disconnected(int peer);
    bool peer_trading(int peer) const { return _peer_trade.count(peer) > 0; }
    // Cancels trades whose players died or changed zone; the server's update runs it.
    void watch_traders();
    size_t open_trades() const { return _trades.size(); }
    // The requester a target's pending request names; 0 for none.
    int pending_request_of(int target) const;

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void update(double delta) override;

private:
    struct Offer {
        std::vector<std::pair<int64_t, int64_t>> items;  // uid, quantity
        engine::Variant display = engine::Variant::array();
        int64_t sivres = 0;
        int revision = 0;
    };
    struct Trade {
        int peers[2] = {0, 0};
        bool ready[2] = {false, false};
        Offer offers[2];
        std::string zones[2];
    };

    Offer _validated_offer(int peer, const engine::Variant& items, int64_t sivres) const;
    bool _offer_still_valid(int peer, const Offer& offer) const;
    void _reset_ready(int trade_id, Trade& trade);
    void _finalize_trade(int trade_id);
    std::string _execute_transfer(Trade& trade);
    void _end(int trade_id, const std::string& reason);
    bool _paced(int peer);
    int64_t _now() const;
    std::string _name(int peer) const;
    void _send(int peer, const char* method, engine::Variant args);
    // Every offered entry changed in place (a gem, a lock) or gone takes its offer back.
    void _on_bag_changed(int peer);
    void _watch_bag(int peer);
    // The bag entries of a stored offer stay put until the trade ends (null: released).
    void _hold(int peer, const Offer* offer);

    // Server-bound.
    void _request_trade(int target);
    void _request_trade_response(int requester, bool accepted);
    void _request_update_offer(int trade_id, const engine::Variant& items, int64_t sivres);
    void _request_set_ready(int trade_id, bool flag);
    void _request_cancel_trade(int trade_id);
    // Client-bound.
    void _receive_trade_request(int requester, const std::string& name);
    void _trade_request_result(bool success, const std::string& reason);
    void _on_trade_started(int trade_id, int partner, const std::string& name);
    void _on_offer_changed(int trade_id, int from, const engine::Variant& display, int64_t sivres);
    void _on_ready_changed(int trade_id, int peer, bool flag);
    void _on_trade_completed(int trade_id);
    void _on_trade_ended(int trade_id, const std::string& reason);

    int _server_sender() const;
    bool _from_server() const;
    bool _is_server() const;

    ServerHooks _hooks;
    CommitJournal* _journal = nullptr;
    std::unordered_map<int, int> _pending_requests;  // target -> requester
    std::map<int, Trade> _trades;
    std::unordered_map<int, int> _peer_trade;
    std::unordered_map<int, int64_t> _last_request_ms;
    std::unordered_map<int, std::pair<int64_t, int>> _changes;  // window start, count
    std::unordered_map<int, engine::Connection> _bag_watch;
    int _next_trade_id = 0;
    double _watch_left = 0.0;
};

}  // namespace velmora::game
