#pragma once
// NetworkManager: the always-present singleton, directly under the tree root with the same
// path on every peer, that decides whether this process is the dedicated server, a client
// or an offline game. It owns the entity roots and their replicated spawners (built in a
// fixed order under fixed names, since remote calls and spawns address them by path), the
// process-wide ids, the accounts table, admission and kicks, and the first steps of the
// client's road: the version check and the login (its LoginRoad). Its services see it
// through ServiceHost, the account services through AccountHost; the chat's roads are its
// ChatRelay.
//
// Requests follow one pattern: the public `request_*` runs the worker directly on the
// server (sender 1) and otherwise sends the server-bound call; a server-bound handler does
// nothing unless this process is the server, and takes its sender from the multiplayer
// layer, never from the frame. Client-bound handlers are declared server-only in the remote
// table: the multiplayer layer drops them from any other peer before they run. Refusals
// are French sentences, translated on the client.
//
// The subsystems built around it (parties, trades, heroes, the tutorial, moderation,
// dungeon runs) are reached through their doors (SubsystemDoors), installed by the
// assembly; periodic and start-up work of the dedicated server through the hooks below,
// each of which does nothing when left empty.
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
#include "engine/core/resource_cache.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport_limits.hpp"
#include "engine/net/visibility_gate.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_store.hpp"
#include "game/account/login_guard.hpp"
#include "game/account/paragon_ledger.hpp"
#include "game/account/password_hasher.hpp"
#include "game/data/spell_data.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/answer_coalescer.hpp"
#include "game/net/avatar_batcher.hpp"
#include "game/net/chat_relay.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/ground_drops.hpp"
#include "game/net/ladder_service.hpp"
#include "game/net/login_road.hpp"
#include "game/net/peer_role.hpp"
#include "game/net/service_host.hpp"
#include "game/net/subsystem_doors.hpp"
#include "game/net/transport_factory.hpp"
#include "game/net/zone_host.hpp"

namespace velmora::engine {
class PhysicsSpace;
class ZoneMap;
}  // namespace velmora::engine

namespace velmora::game {

class CrashReportStore;
class SignupService;
class GuestAccounts;
class HostedCharacters;
class CharacterRosterIndex;
class SaveManager;
class ClassSpellbook;
class ItemData;
class PlayerCharacter;

class NetworkManager : public engine::Node, public engine::RemoteCallable, public ServiceHost, public AccountHost {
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
    // A peer's avatar or monster state requests are answered at most once per window each.
    static constexpr int64_t STATE_ANSWER_INTERVAL_MS = 250;

    static constexpr int ACCOUNT_NAME_MIN = 3;
    static constexpr int ACCOUNT_NAME_MAX = 20;
    static constexpr int ACCOUNT_PASSWORD_MIN = 6;
    static constexpr int ACCOUNT_EMAIL_MAX = 254;
    // Longest text any login-road argument may carry; longer requests get TEXT_TOO_LONG_MESSAGE.
    static constexpr size_t REQUEST_TEXT_MAX = 1024;
    static constexpr const char* TEXT_TOO_LONG_MESSAGE = "Demande refusée : un des textes envoyés est trop long.";

    static constexpr const char* QUEUE_WAIT_MESSAGE = AdmissionControl::QUEUE_WAIT_MESSAGE;
    static constexpr const char* CONNECTION_LOST_MESSAGE = "Connexion au serveur perdue.";
    static constexpr const char* LOGIN_BUSY_MESSAGE = "Serveur occupé : réessaie dans un instant.";
    // Shown on a guest's client a few seconds after its avatar enters the world.
    static constexpr double GUEST_REMINDER_DELAY = 4.0;
    static constexpr const char* GUEST_REMINDER_MESSAGE =
        "Tu joues en invité : ton personnage n'est gardé que sur cet appareil. Pour ne pas le perdre, crée ton "
        "compte depuis l'écran des personnages (menu > Changer de personnage).";

    // The steps that release a played character, in the order they run. Each later
    // subsystem registers its own step; the manager runs what is registered, in this order.
    enum class ReleaseStep {
        drop_background_art,
        arena_rewards,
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
        // Start-up: load every hosted zone (returns how many), index the character records
        // (returns how many), read the maintenance marker.
        std::function<int()> load_world;
        std::function<int()> index_characters;
        std::function<void()> read_maintenance_marker;
        // Whether an unauthenticated peer waits for an unexpired e-mail code.
        std::function<bool(int peer)> waits_for_code;
        // Everything to save before the process ends (played characters, paragon state).
        std::function<void()> save_before_exit;
        // Global chat from the server's broadcast sender to every player (podium announcements).
        std::function<void(const std::string& text)> broadcast_global;
        // The main loop's frame figures {fps, process_ms, physics_ms} (ServerStatus::frame_counters).
        std::function<engine::Variant()> frame_counters;
        // Client: the player left its character (request_leave_character): the character
        // screen comes back.
        std::function<void()> character_left;
        // The dedicated server's status exporter, added as a child once the server listens.
        std::function<std::unique_ptr<engine::Node>(NetworkManager& network)> build_status_export;
        // Summons and the combat-report relay (the monster folder's SummonService).
        std::function<engine::Node*(const std::string& scene_path, engine::Vec2 position, const std::string& zone,
                                    engine::Node* summoner, const SpellRef& spell, int count_bonus,
                                    double power_percent)>
            summon;
        std::function<void(engine::Node* summoner)> despawn_summons_of;
        std::function<void(engine::Node* source, const std::string& kind, double amount, const std::string& spell_name)>
            report_combat_dealt;
    };

    // `dedicated_server`: the role the program decided; such a manager starts listening once
    // ready, and a failure to listen ends the process.
    NetworkManager(TransportFactory& transports, const engine::CommandLine& options, bool dedicated_server = false);
    ~NetworkManager() override;

    Hooks& hooks() { return _hooks; }
    // The subsystems' doors; a null one gets its neutral default.
    void install_doors(SubsystemDoors doors);
    const SubsystemDoors& doors() const override { return _doors; }
    PartyDirectory& parties() const { return *_doors.parties; }
    TradeGate& trades() const { return *_doors.trades; }
    HeroCompanions& heroes() override { return *_doors.heroes; }
    TutorialHooks& tutorial() const { return *_doors.tutorial; }
    // The tutorial's actions: offline for the first avatar of group "player", on the server
    // for its own avatar, from a client to the server (`_req_tutorial`).
    void request_tutorial(const std::string& action);
    ModerationGate& moderation() override { return *_doors.moderation; }
    DungeonRuns& dungeon_runs() const { return *_doors.dungeon_runs; }
    // The replica save tick (every REPLICA_SAVE_TICK on the dedicated server), after the
    // hosted characters took their share; and a disconnected peer being forgotten, before
    // its character is released.
    engine::Signal<> save_tick;
    engine::Signal<int> peer_forgotten;
    // Existing subsystems' steps of a release; the coming ones run through their doors.
    void add_release_step(ReleaseStep step, std::function<void(int peer)> fn);
    // The frame cap of the dedicated server is set through this (the app's main loop).
    void set_frame_cap_hook(std::function<void(int fps)> fn) { _frame_cap_hook = std::move(fn); }
    // Addresses whose "?ip=" query is believed (a front proxy); loopback always is.
    void set_trusted_proxies(std::set<std::string> addresses) { _trusted_proxies = std::move(addresses); }
    // The accounts file (tests point it at their own folder before the manager enters).
    AccountStore& account_store() override { return _accounts; }
    const LoginGuard& login_guard() const { return _login->guard(); }
    // Secret checks run on these workers; tests make them cheaper.
    void set_password_hasher(std::unique_ptr<PasswordHasher> hasher);
    PasswordHasher& password_hasher() override { return *_hasher; }

    // --- roles ------------------------------------------------------------------------
    bool is_active() const override;
    bool is_host() const override;
    bool is_state_authority() const override;
    int own_peer_id() const override;

    // --- what the services ask (ServiceHost; the entity roots are its fields) --------------
    engine::NodeTree* tree() const override { return Node::tree(); }
    engine::Node& node() override { return *this; }
    const engine::Variant& pending_identity() const override { return pending_local_identity; }
    void broadcast_global(const std::string& text) override;

    // --- ids -----------------------------------------------------------------------------
    int64_t next_item_uid() { return ++_next_item_uid; }
    int next_monster_id() { return ++_next_monster_id; }
    int next_item_id() override { return ++_next_item_id; }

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
    // The multiplayer session of this tree, or null.
    engine::MultiplayerSession* session() const override;
    std::string peer_username(int peer_id) const override;
    // The address a peer connects from: the "?ip=" of a trusted front proxy, else the
    // socket's own host.
    std::string peer_address(int peer_id) const override;
    // The address a per-address share counts a peer under; "" (no share) for the process
    // itself and for peers of the in-memory transport.
    std::string share_address(int peer_id) const override;
    bool is_admitted(int peer_id) const override;
    void mark_active(int peer_id) override;
    void kick_peer(int peer_id, const std::string& reason) override;
    bool peer_congested(int peer_id) const override;
    // The character of class `script_class` in `group` that a request of `player` names:
    // the first in tree order, with that node name when one is given, standing within
    // SERVER_ACTION_RANGE of the player. On the server only the player's own zone is
    // searched (zones share coordinates); elsewhere the whole tree is the current zone.
    engine::Node* server_find_npc(const engine::Node* player, std::string_view script_class,
                                  std::string_view node_name = {}, std::string_view group = "npcs") const;
    // A line for the local chat only (nothing is sent): emits `system_message`.
    void show_system_message(const std::string& text);

    // --- chat, social list, combat lines -------------------------------------------------------
    // The longest line, in code points, before item links are expanded.
    static constexpr int MAX_CHAT_LENGTH = 200;
    // What a received chat text may weigh before anything reads it: 200 code points of up
    // to four bytes; anything heavier is cut there first.
    static constexpr size_t CHAT_RAW_MAX_BYTES = 4u * MAX_CHAT_LENGTH;
    static constexpr const char* CHAT_CUT_MESSAGE =
        "Ton message était trop long : seuls ses %d premiers caractères sont partis.";
    static constexpr int64_t SOCIAL_LIST_MIN_INTERVAL_MSEC = 1000;
    // Combat lines leave a client in one batch per interval, at most this many per batch.
    static constexpr double COMBAT_LOG_BATCH_INTERVAL = 0.25;
    static constexpr size_t COMBAT_LOG_BATCH_MAX = 24;
    static constexpr std::string_view ITEM_LINK_START = "\x01";
    static constexpr std::string_view ITEM_LINK_END = "\x02";
    // The roads of chat lines, the players list and the party's combat lines (ChatRelay).
    ChatRelay& chat() { return *_chat; }
    void send_chat_message(const std::string& text) { _chat->send_chat_message(text); }
    void request_social_list() { _chat->request_social_list(); }
    void send_combat_log(const std::string& kind, int amount, const std::string& spell_name) {
        _chat->send_combat_log(kind, amount, spell_name);
    }
    void deliver_chat(int peer, const std::string& channel, const std::string& sender_name, const std::string& text) {
        _chat->deliver_chat(peer, channel, sender_name, text);
    }

    // --- client requests -------------------------------------------------------------------
    void request_version_check();
    void request_login(const std::string& username, const std::string& password);
    // Accounts proven by e-mail.
    void request_account_code(const std::string& username, const std::string& password, const std::string& email);
    void request_confirm_account(const std::string& code);
    void request_password_reset_code(const std::string& email);
    void request_password_reset(const std::string& code, const std::string& new_password);
    // Guests: both texts empty ask for a new guest account.
    void request_guest_login(const std::string& guest_id, const std::string& token);
    void request_convert_account_code(const std::string& username, const std::string& password,
                                      const std::string& email);
    // Hosted characters.
    void request_hosted_characters();
    void request_play_hosted_character(const std::string& id, const std::vector<std::string>& hero_ids = {});
    // Colours as {r, g, b, a} maps, in the order outfit, hair, accent, skin.
    void request_create_hosted_character(const std::string& character_name, const std::string& class_id,
                                         const std::string& gender, const std::vector<engine::Variant>& colors);
    void request_delete_hosted_character(const std::string& id);
    void request_leave_character();
    // The report of a crashed or troubled session, sent once logged in (nothing answers).
    void request_submit_crash_report(const std::string& text);
    // The server's folder of crash reports.
    CrashReportStore& crash_reports();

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
    engine::Signal<std::string> account_code_sent;
    engine::Signal<std::string> account_creation_failed;
    engine::Signal<std::string> password_reset_code_sent;
    engine::Signal<std::string> password_reset_failed;
    engine::Signal<std::string, std::string> guest_login_done;
    engine::Signal<> guest_credentials_invalid;
    engine::Signal<std::string> account_converted;
    engine::Signal<engine::Variant> hosted_character_list_received;
    engine::Signal<std::string> character_selection_rejected;
    // The record the server confirmed; the zone change that follows belongs to world hosting.
    engine::Signal<engine::Variant> hosted_character_confirmed;
    // The record of the last confirmation, from which the spawn request is built.
    engine::Variant pending_local_identity;

    // --- server workers ------------------------------------------------------------------------
    // The common end of every successful authentication. `reply` sends the path's own
    // answer once the account is recorded; it is not called on a refusal.
    void complete_authentication(int sender, const std::string& account, const std::function<void()>& reply) override;
    void release_character(int peer_id) override;
    void reply_login(int peer, bool success, const std::string& reason) override;
    void forget_login_failures(const std::string& account) override { _login->guard().clear_name(account); }
    bool hosts_accounts() const override { return is_dedicated_server; }
    // The peer's character id, or "" when it plays none.
    std::string peer_character_id(int peer_id) const override;
    // Called by the character claim; the release clears it.
    void set_peer_character(int peer_id, const std::string& character_id) override;
    // Saves every played character, runs the save hook, then writes the accounts and a
    // podium change still waiting for its file; called by the app when the process is told
    // to stop.
    // False when anything could not be written (the process should then end non-zero).
    bool save_before_exit();

    // --- account and character services (server) ---------------------------------------------
    SignupService& signup() override { return *_signup; }
    GuestAccounts& guests() override { return *_guests; }
    HostedCharacters& characters() override { return *_characters; }
    CharacterRosterIndex& roster() { return *_roster; }
    // The roster, or null before the manager first entered a tree.
    CharacterRosterIndex* roster_index() const override { return _roster; }
    // The save manager the assembly handed over, or one of the manager's own when none was.
    SaveManager& save_manager() override;
    void set_save_manager(SaveManager& saves);
    int64_t now_msec() const override;
    int64_t unix_now() const override;
    // Sends a client-bound call to one peer, or runs it here when the peer is this process.
    void send_reply(int peer, const char* method, const engine::Variant& args) override;
    void reply_here(const char* method, const engine::Variant& args) override;
    // Whether the peer's avatar is in the world.
    bool player_in_world(int peer) const override;
    bool peer_connected(int peer) const override;
    bool character_locked(const std::string& id) const override { return _character_locks.count(id) > 0; }
    // A hero's character lock, taken for the peer whose team it serves; freed only by that peer.
    void lock_character(const std::string& id, int peer_id) { _character_locks[id] = peer_id; }
    void unlock_character(const std::string& id, int peer_id) {
        auto it = _character_locks.find(id);
        if (it != _character_locks.end() && it->second == peer_id) _character_locks.erase(it);
    }
    std::vector<int> peers_of_account(const std::string& account) const override;
    std::vector<int> playing_peers() const override;
    // The connection is logged in, or its password is being checked: no other login,
    // sign-up confirmation or reset may start on it.
    bool login_taken(int peer) const override;
    // The connection is no longer logged in (a take-over).
    void forget_peer_account(int peer) override { _peer_username.erase(peer); }
    // Every connection logged into `old_name` is now logged into `new_name`.
    void rename_logged_in(const std::string& old_name, const std::string& new_name) override;

    // --- services ----------------------------------------------------------------------------
    // The account-wide paragon state (server).
    ParagonLedger& paragon() { return *_paragon; }
    // Zone hosting (server); the client's zone root.
    ZoneHost& zones() override { return *_zones; }
    const ZoneHost& zones() const override { return *_zones; }
    // Drops on the ground (every peer builds them; the authority makes them).
    GroundDrops& drops() { return *_drops; }
    // Per-zone visibility, staged reveal, retained art, state resync (every peer).
    EntityVisibility& visibility() override { return *_visibility; }
    const EntityVisibility& visibility() const override { return *_visibility; }
    // The avatars' relays and vitals, one call per viewer and frame (its child, every peer).
    AvatarBatcher& avatar_batcher() { return *_avatar_batcher; }
    // Replicated spawning of avatars, monsters and pets; zone entry and the spawn request.
    EntitySpawning& spawning() override { return *_spawning; }
    const EntitySpawning& spawning() const override { return *_spawning; }
    // "Player_<peer>" under Players while it is not being freed; else null.
    engine::Node* player_of(int peer_id) const override;
    // The last player count the server sent (the server's own count on the server).
    int online_player_count = 0;
    engine::Signal<int> online_count_changed;
    // The manager of the tree a node is in (the child "NetworkManager" of its root), or null.
    static NetworkManager* of(const engine::Node* node);
    // --- ladder, podium, status export ---------------------------------------------------------
    LadderService& ladder() { return *_ladder; }
    // Server: every zone line, global line and operator announcement (channel, sender_name,
    // text with readable item links, sender's zone path).
    engine::Signal<std::string, std::string, std::string, std::string> chat_logged;
    // Chat and combat lines for the chat panel (channel, sender_name, text; text; sender_name,
    // kind, amount, spell_name; kind, label, amount, spell_name), the authority's credit of
    // a hit or heal to a player or hero (player, kind, amount), and the social list.
    engine::Signal<std::string, std::string, std::string> chat_message_received;
    engine::Signal<std::string> system_message;
    engine::Signal<std::string, std::string, int, std::string> combat_log_received;
    engine::Signal<std::string, std::string, int, std::string> combat_dealt;
    engine::Signal<engine::Node*, std::string, int> combat_credited;
    engine::Signal<engine::Variant> social_list_received;
    // What the status export reads of admission: peers waiting in the queue, peers with a
    // congestion stamp, logged-in peers, and a peer's last activity (ms tick, -1 for none).
    int queued_peer_count() const;
    bool peer_congestion_stamped(int peer_id) const;
    int congested_peer_count() const;
    int authenticated_peer_count() const { return static_cast<int>(_peer_username.size()); }
    int64_t peer_last_activity_msec(int peer_id) const;
    const engine::RemoteMethodTable& remote_methods() const override;

    // --- summons and the combat-report relay (authority) -------------------------------------
    // One summon of a spell for a summoner (the caster's call, once per summon); null when
    // nothing was summoned.
    engine::Node* request_summon(const std::string& scene_path, engine::Vec2 position, const std::string& zone,
                                 engine::Node* summoner, const SpellRef& spell, int count_bonus = 0,
                                 double power_percent = 0.0);
    void despawn_summons_of(engine::Node* summoner);
    void report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                             const std::string& spell_name);
    // Most entries one `_receive_combat_dealt` call may carry, and the longest texts.
    static constexpr size_t COMBAT_REPORTS_MAX = 256;
    static constexpr size_t COMBAT_REPORT_TEXT_MAX = 128;
    // A summon label as the client shows it: only its "(invocation)" part is translated.
    static std::string shown_combat_label(const std::string& label);

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    void _check_idle_peers();
    void check_silent_peers();
    // Remote calls.
    void _do_request_version_check(const std::string& client_version);
    void _version_check_result(bool ok, const std::string& reason);
    void _do_request_login(const std::string& username, const std::string& password);
    void _login_result(bool success, const std::string& reason);
    void _queue_status(int position);
    void _kicked(const std::string& reason);
    void _do_request_account_code(const std::string& username, const std::string& password, const std::string& email);
    void _do_request_confirm_account(const std::string& code);
    void _account_code_result(bool success, const std::string& reason, const std::string& email);
    void _do_request_password_reset_code(const std::string& email);
    void _do_request_password_reset(const std::string& code, const std::string& new_password);
    void _password_reset_result(bool success, const std::string& reason, const std::string& email);
    void _do_request_guest_login(const std::string& guest_id, const std::string& token);
    void _guest_login_result(bool success, const std::string& reason, const std::string& guest_id,
                             const std::string& token, bool forget);
    void _do_request_convert_account_code(const std::string& username, const std::string& password,
                                          const std::string& email);
    void _account_converted(const std::string& username);
    void _request_hosted_characters();
    void _req_tutorial(const std::string& action);
    void _receive_hosted_characters(const engine::Variant& characters);
    void _select_hosted_character(const engine::Variant& id, const engine::Variant& hero_ids);
    void _create_hosted_character(const engine::Variant& character_name, const engine::Variant& class_id,
                                  const engine::Variant& gender, const engine::Variant& outfit_color,
                                  const engine::Variant& hair_color, const engine::Variant& accent_color,
                                  const engine::Variant& skin_color);
    void _delete_hosted_character(const engine::Variant& id);
    void _confirm_hosted_character(const engine::Variant& data);
    void _character_selection_rejected(const std::string& reason);
    void _do_leave_character();
    void _submit_crash_report(const std::string& text);
    std::unique_ptr<CrashReportStore> _crash_reports;
    // Account requests from a connection that has not passed the version check get no worker.
    // A server call from `peer` whose longest text fits; an oversized one is answered with
    // the refusal through `reply_method` and goes no further.
    bool account_call_allowed(int peer, size_t text_size, const char* reply_method);
    void start_mail();

    bool is_server_call() const;
    int sender() const;
    // The client peer that sent the call being handled here on the server; 0 for anything
    // else (a local call, or a call on a client).
    int client_sender() const;

    void build_children();
    void start_server_timers();
    engine::Timer* add_timer(double period, std::function<void()> fn);
    void add_offset_timer(double offset, double period, std::function<void()> fn);
    void connect_session_events();
    void disconnect_session_events();

    void _on_peer_connected(int peer);
    void _on_peer_disconnected(int peer);
    void _on_server_lost();
    // Every node entering the tree: the own avatar's arrival reminds a guest once per avatar.
    void _on_node_added(engine::Node* node);
    void admit_from_queue();
    void send_queue_places();

    std::vector<std::shared_ptr<const ClassSpellbook>> _spellbooks;
    TransportFactory& _transports;
    const engine::CommandLine& _options;
    Hooks _hooks;
    SubsystemDoors _doors;
    std::vector<std::pair<ReleaseStep, std::function<void(int)>>> _release_steps;
    std::function<void(int)> _frame_cap_hook;
    std::set<std::string> _trusted_proxies;

    AccountStore _accounts;
    std::unique_ptr<PasswordHasher> _hasher;
    // The version check, the password login and its guard (the offline game's own requests
    // come as peer 1).
    std::unique_ptr<LoginRoad> _login;

    AdmissionControl _admission;
    std::unordered_map<int, std::string> _peer_username;
    std::unordered_map<int, std::string> _peer_character_id;
    std::unordered_map<std::string, int> _character_locks;
    bool _admission_pending = false;

    std::vector<engine::Connection> _session_connections;
    engine::Connection _node_added_connection;
    engine::NodeRef<engine::Node> _reminded_avatar;
    std::string _kick_reason;
    bool _kick_received = false;
    bool _leaving = false;
    int _port = 0;

    std::unique_ptr<SignupService> _signup;
    std::unique_ptr<GuestAccounts> _guests;
    std::unique_ptr<ParagonLedger> _paragon;
    CharacterRosterIndex* _roster = nullptr;
    std::unique_ptr<HostedCharacters> _characters;
    engine::NodeRef<engine::Node> _saves;
    std::unique_ptr<SaveManager> _own_saves;
    bool _dedicated_role = false;

    std::unique_ptr<ZoneHost> _zones;
    std::unique_ptr<GroundDrops> _drops;
    std::unique_ptr<EntityVisibility> _visibility;
    AvatarBatcher* _avatar_batcher = nullptr;
    AnswerCoalescer _avatar_state_answers;
    AnswerCoalescer _monster_state_answers;
    // The monster names a peer asked for since its last monster answer, each once.
    struct WantedNames {
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
    };
    std::unordered_map<int, WantedNames> _monster_states_wanted;
    void send_monster_states_wanted(int peer);
    void _request_avatar_states();
    void _receive_avatar_state(const std::string& avatar_name, const engine::Variant& snapshot);
    void _request_monster_states(const engine::Variant& names);
    void _receive_monster_states(const engine::Variant& states);
    // Client: the frame's combat reports of the own characters and summons, as
    // [[kind, label, amount, spell_name], ...].
    void _receive_combat_dealt(const engine::Variant& entries);
    void _receive_online_count(int count);
    std::unique_ptr<EntitySpawning> _spawning;
    void _request_spawn(const engine::Variant& identity);
    std::unique_ptr<LadderService> _ladder;
    void _request_ladder();
    void _receive_ladder(const engine::Variant& entries);
    void _request_podium();
    void _receive_podium(const engine::Variant& entries);
    void _add_status_export();
    // (chat, social list, combat lines)
    void _request_chat_message(const engine::Variant& text);
    void _receive_chat_message(const std::string& channel, const std::string& sender_name, const std::string& text);
    void _request_social_list();
    void _receive_social_list(const engine::Variant& players);
    void _request_combat_log(const engine::Variant& lines);
    void _receive_combat_log(const engine::Variant& lines);
    std::unique_ptr<ChatRelay> _chat;
    // (ids)
    int64_t _next_item_uid = 0;
    int _next_monster_id = 0;
    int _next_item_id = 0;
};

}  // namespace velmora::game
