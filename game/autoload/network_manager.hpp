#pragma once
// NetworkManager: the always-present singleton, directly under the tree root with the same
// path on every peer, that decides whether this process is the dedicated server, a client
// or an offline game. It owns the entity roots and their replicated spawners (built in a
// fixed order under fixed names, since remote calls and spawns address them by path), the
// process-wide ids, the accounts table, admission and kicks, and the first steps of the
// client's road: the version check and the login.
//
// Requests follow one pattern: the public `request_*` runs the worker directly on the
// server (sender 1) and otherwise sends the server-bound call; a server-bound handler does
// nothing unless this process is the server, and takes its sender from the multiplayer
// layer, never from the frame. Client-bound handlers act only on calls from the server (1)
// or from this process (0). Refusals are French sentences, translated on the client.
//
// Work that later subsystems own (announcements, tips, saves, moderation, heroes, parties,
// trades) is reached through the hooks below; each hook left empty does nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport_limits.hpp"
#include "game/account/account_store.hpp"
#include "game/account/login_guard.hpp"
#include "game/account/password_hasher.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/transport_factory.hpp"

namespace velmora::game {

class NetworkManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr int PORT = 7777;
    static constexpr int MAX_PLAYERS = AdmissionControl::MAX_PLAYERS;
    static constexpr size_t WS_BUFFER_SIZE = 4u * 1024u * 1024u;
    static constexpr size_t WS_MAX_QUEUED_PACKETS = 16384;
    static constexpr std::string_view GAME_VERSION = "1.7.0";
    static constexpr std::string_view HOSTED_SAVE_DIR = "hosted_saves";
    static constexpr double SERVER_ACTION_RANGE = 220.0;

    static constexpr int SERVER_MAX_FPS = 40;
    static constexpr double IDLE_CHECK_INTERVAL = 10.0;
    static constexpr double ANNOUNCE_CHECK_INTERVAL = 2.0;
    static constexpr double SERVER_TIP_INTERVAL = 300.0;
    static constexpr double COMMUNITY_INTERVAL = 600.0;
    static constexpr double COMMUNITY_OFFSET = 150.0;
    static constexpr double GROUP_HELP_INTERVAL = 600.0;
    static constexpr double GROUP_HELP_OFFSET = 450.0;
    static constexpr double RULE_INTERVAL = 600.0;
    static constexpr double RULE_OFFSET = 75.0;
    static constexpr double REPLICA_SAVE_TICK = 0.25;
    static constexpr double KICK_DELAY = 0.5;

    static constexpr int ACCOUNT_NAME_MIN = 3;
    static constexpr int ACCOUNT_NAME_MAX = 20;
    static constexpr int ACCOUNT_PASSWORD_MIN = 6;
    static constexpr int ACCOUNT_EMAIL_MAX = 254;
    // Longest text any login-road argument may carry; longer requests are dropped unread.
    static constexpr size_t REQUEST_TEXT_MAX = 1024;

    static constexpr const char* QUEUE_WAIT_MESSAGE = AdmissionControl::QUEUE_WAIT_MESSAGE;
    static constexpr const char* ALREADY_LOGGED_IN_MESSAGE = "Tu es déjà connecté à un compte.";
    static constexpr const char* CONNECTION_LOST_MESSAGE = "Connexion au serveur perdue.";
    static constexpr const char* LOGIN_BUSY_MESSAGE = "Serveur occupé : réessaie dans un instant.";

    // The steps that release a played character, in the order they run. Each later
    // subsystem registers its own step; the manager runs what is registered, in this order.
    enum class ReleaseStep {
        drop_background_art,
        save_replica,
        flush_paragon,
        release_heroes,
        forget_identity,
        forget_tutorial,
        release_lock,
        dungeon_disconnect,
        party_disconnect,
        trade_disconnect,
        despawn_pet,
        free_avatar,
        refresh_visibility,
    };

    // Hooks for the work of later subsystems; empty ones do nothing.
    struct Hooks {
        // Periodic server work (timers of the dedicated server).
        std::function<void()> check_announce_file;
        std::function<void()> check_maintenance_file;
        std::function<void()> broadcast_server_tip;
        std::function<void()> broadcast_community_invite;
        std::function<void()> broadcast_group_help;
        std::function<void()> broadcast_rule;
        std::function<void()> save_some_replicas;
        // Start-up: load every hosted zone (returns how many), index the character records
        // (returns how many), read the maintenance marker.
        std::function<int()> load_world;
        std::function<int()> index_characters;
        std::function<void()> read_maintenance_marker;
        // Moderation's last word on an authentication: "" lets it through; otherwise the
        // refusal sentence, sent as the login result.
        std::function<std::string(const std::string& account, int peer)> login_refusal;
        // Whether an unauthenticated peer waits for an unexpired e-mail code.
        std::function<bool(int peer)> waits_for_code;
        // Account forgets of a disconnecting peer (sign-up counters, pending codes...).
        std::function<void(int peer)> forget_peer_accounts;
        // Everything to save before the process ends (played characters, paragon state).
        std::function<void()> save_before_exit;
    };

    NetworkManager(TransportFactory& transports, const engine::CommandLine& options);
    ~NetworkManager() override;

    Hooks& hooks() { return _hooks; }
    void add_release_step(ReleaseStep step, std::function<void(int peer)> fn);
    // The frame cap of the dedicated server is set through this (the app's main loop).
    void set_frame_cap_hook(std::function<void(int fps)> fn) { _frame_cap_hook = std::move(fn); }
    // Addresses whose "?ip=" query is believed (a front proxy); loopback always is.
    void set_trusted_proxies(std::set<std::string> addresses) { _trusted_proxies = std::move(addresses); }
    // The accounts file (tests point it at their own folder before the manager enters).
    AccountStore& account_store() { return _accounts; }
    const LoginGuard& login_guard() const { return _login_guard; }
    // Secret checks run on these workers; tests make them cheaper.
    void set_password_hasher(std::unique_ptr<PasswordHasher> hasher);
    PasswordHasher& password_hasher() { return *_hasher; }

    // --- roles ------------------------------------------------------------------------
    bool is_active() const;
    bool is_host() const;
    bool is_state_authority() const;
    bool is_dedicated_server = false;

    // --- entity roots ------------------------------------------------------------------
    engine::Node* players_root = nullptr;
    engine::Node* monsters_root = nullptr;
    engine::Node* items_root = nullptr;
    engine::Node* pets_root = nullptr;
    engine::Node* zones_root = nullptr;
    engine::ReplicatedSpawner* player_spawner = nullptr;
    engine::ReplicatedSpawner* monster_spawner = nullptr;
    engine::ReplicatedSpawner* item_spawner = nullptr;
    engine::ReplicatedSpawner* pet_spawner = nullptr;

    // --- ids -----------------------------------------------------------------------------
    int next_item_uid() { return ++_next_item_uid; }
    int next_monster_id() { return ++_next_monster_id; }
    int next_item_id() { return ++_next_item_id; }

    // --- connection (client) ---------------------------------------------------------------
    // 0 on success, else the transport's error code (nothing installed, no signal).
    int join_game(std::string_view address);
    void leave_game();
    // "ws://host:7777" for a bare address; a ws:// or wss:// URL unchanged.
    static std::string server_url(std::string_view address);

    // --- the dedicated server ---------------------------------------------------------------
    // 0 on success, else the listening error (logged; the process should then exit non-zero).
    int host_dedicated_server();
    // The --port= value, last one wins; nothing (and a French error in `error`) for a value
    // that is not a whole number from 1 to 65535.
    static std::optional<int> listening_port(const engine::CommandLine& options, std::string& error);
    int listening_port_in_use() const { return _port; }

    // --- lookups --------------------------------------------------------------------------
    std::string peer_username(int peer_id) const;
    // The address a peer connects from: the "?ip=" of a trusted front proxy, else the
    // socket's own host.
    std::string peer_address(int peer_id) const;
    bool is_admitted(int peer_id) const;
    void mark_active(int peer_id);
    void kick_peer(int peer_id, const std::string& reason);
    bool peer_congested(int peer_id) const;

    // --- client requests -------------------------------------------------------------------
    void request_version_check();
    void request_login(const std::string& username, const std::string& password);

    // --- client state -----------------------------------------------------------------------
    bool logged_in = false;
    bool is_guest = false;
    int queue_position = -1;
    std::string last_disconnect_reason;
    bool last_disconnect_was_kick = false;

    // --- signals --------------------------------------------------------------------------
    engine::Signal<> connection_succeeded;
    engine::Signal<> connection_failed;
    engine::Signal<> version_check_passed;
    engine::Signal<std::string> version_check_failed;
    engine::Signal<> login_succeeded;
    engine::Signal<std::string> login_failed;
    engine::Signal<int> queue_updated;
    engine::Signal<std::string, bool> server_connection_lost;

    // --- server workers (public for in-process callers and tests) ----------------------------
    void _try_version_check(const std::string& client_version, int sender);
    void _try_login(const std::string& username, const std::string& password, int sender);
    // The common end of every successful authentication. `reply` sends the path's own
    // answer once the account is recorded; it is not called on a refusal.
    void _complete_authentication(int sender, const std::string& account, const std::function<void()>& reply);
    void _release_character(int peer_id);
    void _check_idle_peers();
    // The peer's character id, or "" when it plays none.
    std::string peer_character_id(int peer_id) const;
    // Called by the character claim; the release clears it.
    void set_peer_character(int peer_id, const std::string& character_id);
    // Runs the save hook; called by the app when the process is told to stop.
    void save_before_exit();

    const engine::RemoteMethodTable& remote_methods() const override;

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    // Remote calls.
    void _do_request_version_check(const std::string& client_version);
    void _version_check_result(bool ok, const std::string& reason);
    void _do_request_login(const std::string& username, const std::string& password);
    void _login_result(bool success, const std::string& reason);
    void _queue_status(int position);
    void _kicked(const std::string& reason);

    engine::MultiplayerSession* session() const;
    bool is_server_call() const;
    bool from_server() const;
    int sender() const;
    void reply_login(int peer, bool success, const std::string& reason);

    void build_children();
    void start_server_timers();
    engine::Timer* add_timer(double period, std::function<void()> fn);
    void add_offset_timer(double offset, double period, std::function<void()> fn);
    void connect_session_events();
    void disconnect_session_events();

    void _on_peer_connected(int peer);
    void _on_peer_disconnected(int peer);
    void _on_server_lost();
    void admit_from_queue();
    void send_queue_places();
    void finish_login(uint64_t ticket, const PasswordHasher::Verdict& verdict);

    struct PendingLogin {
        int peer = 0;
        std::string account;
        StoredCredentials credentials;
    };

    TransportFactory& _transports;
    const engine::CommandLine& _options;
    Hooks _hooks;
    std::vector<std::pair<ReleaseStep, std::function<void(int)>>> _release_steps;
    std::function<void(int)> _frame_cap_hook;
    std::set<std::string> _trusted_proxies;

    AccountStore _accounts;
    LoginGuard _login_guard;
    std::unique_ptr<PasswordHasher> _hasher;
    std::unordered_map<uint64_t, PendingLogin> _pending_logins;
    std::unordered_set<int> _peers_logging_in;

    AdmissionControl _admission;
    std::unordered_map<int, std::string> _peer_username;
    std::unordered_map<int, std::string> _peer_character_id;
    std::unordered_map<std::string, int> _character_locks;
    std::unordered_set<int> _version_passed;
    std::unordered_map<int, std::string> _version_sent;
    bool _admission_pending = false;

    std::vector<engine::Connection> _session_connections;
    std::string _kick_reason;
    bool _kick_received = false;
    bool _leaving = false;
    int _port = 0;

    int _next_item_uid = 0;
    int _next_monster_id = 0;
    int _next_item_id = 0;
};

}  // namespace velmora::game
