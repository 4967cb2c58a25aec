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
#include "engine/core/resource_cache.hpp"
#include "engine/net/visibility_gate.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport_limits.hpp"
#include "game/account/account_store.hpp"
#include "game/account/login_guard.hpp"
#include "game/account/password_hasher.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/transport_factory.hpp"

namespace velmora::engine {
class PhysicsSpace;
class ZoneMap;
}

namespace velmora::game {

class SignupService;
class GuestAccounts;
class HostedCharacters;
class CharacterRosterIndex;
class SaveManager;
class ClassSpellbook;
class ItemData;
class PlayerCharacter;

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
    // Longest text any login-road argument may carry; longer requests get TEXT_TOO_LONG_MESSAGE.
    static constexpr size_t REQUEST_TEXT_MAX = 1024;
    static constexpr const char* TEXT_TOO_LONG_MESSAGE = "Demande refusée : un des textes envoyés est trop long.";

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
        // Global chat from the server's broadcast sender to every player (podium announcements).
        std::function<void(const std::string& text)> broadcast_global;
        // What the status export reads of parties, trades and dungeon instances: the peer's
        // party id (-1 for none), whether it has an open trade, and one row per party and
        // per running instance ({id, leader, members} and {name, members, monsters_alive,
        // monsters_total, elapsed_s, finished, final_ms}).
        std::function<int(int peer)> party_of_peer;
        std::function<bool(int peer)> peer_trading;
        std::function<engine::Variant()> party_rows;
        std::function<engine::Variant()> dungeon_rows;
        // The main loop's frame figures {fps, process_ms, physics_ms} (ServerStatus::frame_counters).
        std::function<engine::Variant()> frame_counters;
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
    // The multiplayer session of this tree, or null.
    engine::MultiplayerSession* session() const;
    std::string peer_username(int peer_id) const;
    // The address a peer connects from: the "?ip=" of a trusted front proxy, else the
    // socket's own host.
    std::string peer_address(int peer_id) const;
    // The address a per-address share counts a peer under; "" (no share) for the process
    // itself and for peers of the in-memory transport.
    std::string share_address(int peer_id) const;
    bool is_admitted(int peer_id) const;
    void mark_active(int peer_id);
    void kick_peer(int peer_id, const std::string& reason);
    bool peer_congested(int peer_id) const;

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
    engine::Variant _pending_local_identity;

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
    // Saves every played character, then runs the save hook; called by the app when the
    // process is told to stop.
    // False when anything could not be written (the process should then end non-zero).
    bool save_before_exit();

    // --- account and character services (server) ---------------------------------------------
    SignupService& signup() { return *_signup; }
    GuestAccounts& guests() { return *_guests; }
    HostedCharacters& characters() { return *_characters; }
    CharacterRosterIndex& roster() { return *_roster; }
    // The save manager singleton, or one of the manager's own when none exists.
    SaveManager& save_manager();
    int64_t now_msec() const;
    int64_t unix_now() const;
    // Sends a client-bound call to one peer, or runs it here when the peer is this process.
    void send_reply(int peer, const char* method, const engine::Variant& args);
    // Whether the peer's avatar is in the world.
    bool player_in_world(int peer) const;
    bool peer_connected(int peer) const;
    bool character_locked(const std::string& id) const { return _character_locks.count(id) > 0; }
    std::vector<int> peers_of_account(const std::string& account) const;
    std::vector<int> playing_peers() const;
    // The connection is logged in, or its password is being checked: no other login,
    // sign-up confirmation or reset may start on it.
    bool login_taken(int peer) const;
    // The connection is no longer logged in (a take-over).
    void forget_peer_account(int peer) { _peer_username.erase(peer); }
    // Every connection logged into `old_name` is now logged into `new_name`.
    void rename_logged_in(const std::string& old_name, const std::string& new_name);

    // --- world hosting: zones hosted on the server ----------------------------------------
    // Every zone of the world runs at once on the dedicated server, each in its own physics
    // space (zones overlap in coordinates); tables are keyed by base zone path (no instance key).
    static constexpr const char* ZONE_SCENES_DIR = "Scenes/zone/";
    static constexpr const char* ZONE_PRELOAD_EXCLUDED = "Scenes/zone/Zone_test";
    // Start-up, before listening: caches and hosts every zone but the test zone.
    void _preload_all_zones();
    // Hosts the base zone of `zone_path` when needed (dedicated server only).
    void _ensure_zone_loaded(const std::string& zone_path);
    // The zone map of a base path, loaded once per run; null when there is none.
    std::shared_ptr<const engine::ZoneMap> _get_zone_scene(const std::string& base_path);
    // The hosted root of the zone's base path; null when not hosted (or the path is empty).
    engine::Node* hosted_zone_root(const std::string& zone_path) const;
    // Every hosted zone root still alive, by base path.
    std::vector<std::pair<std::string, engine::Node*>> hosted_zone_roots() const;
    // The first `map_limit` group member, in tree order, below the hosted root; else null.
    engine::Node* get_zone_map_limit(const std::string& zone_path) const;
    // Units placed by hand in the zone scene: freed in a dungeon, else given the zone.
    void _tag_scene_monsters(const std::string& zone_path);
    // Top-level zone scene paths found at start ("Scenes/zone/olvaris"), test zone included, sorted.
    const std::vector<std::string>& zone_listing() const { return _zone_listing; }
    // Whether the hosted root of that base zone is asleep (asked of the ServerZoneSleep child).
    bool is_zone_root_asleep(const std::string& base_zone) const;
    // The key of the tables: the base path as entities carry it ("data://Scenes/zone/x.tmj"),
    // whatever form `zone_path` takes; "" for an empty path or one outside the zone folder.
    static std::string hosted_zone_key(std::string_view zone_path);
    // The hosted zone's own physics space; null when the zone is not hosted (an empty path
    // included) or the tree has no physics world.
    engine::PhysicsSpace* zone_physics_space(const std::string& zone_path) const;
    // Entities stand under the entity roots, outside their zone's sub-tree: this moves the
    // collision objects of `entity` into the space of its `current_zone` (the shared default
    // space when that zone is not hosted). Called after a spawn and after each zone change.
    void place_in_zone_space(engine::Node* entity) const;
    // On a client the zone is the current scene; the zone loader tells which node that is.
    std::function<engine::Node*()> client_zone_root;
    // --- world hosting: visibility, resync and the online count ---------------------------
    // Every spawned entity carries a per-peer gate, the child "ZoneVisibility": the server
    // opens it for a peer while the peer owns the entity or its player avatar stands in the
    // entity's very zone path (instance key included). A zone entry reveals the zone's
    // entities staged: nothing for REVEAL_DELAY_MS, then REVEAL_PER_FRAME a frame, avatars
    // and pets first, nearest first. Clients keep the art of departed avatars and pets for
    // RETAIN_MS so a quick return does not load it again.
    static constexpr const char* ZONE_VISIBILITY_NODE = "ZoneVisibility";
    static constexpr int REVEAL_PER_FRAME = 8;
    static constexpr int64_t REVEAL_DELAY_MS = 400;
    static constexpr int64_t RETAIN_MS = 90000;
    static constexpr int64_t RETAIN_PURGE_MS = 5000;
    static constexpr double AVATAR_RESYNC_INTERVAL = 10.0;
    static constexpr double MONSTER_STATE_BATCH = 0.25;
    static constexpr int MONSTER_STATE_MAX = 300;
    // Called by every spawn function, on every peer, before the spawner places the entity.
    void _attach_zone_visibility(engine::Node* entity);
    // The entity's own gate, or null (anything not built by the four spawn functions).
    engine::VisibilityGate* zone_gate_of(const engine::Node* entity) const;
    // The peer owning the entity (hero owner, player, pet owner), 0 for none.
    int _zone_owner_peer(const engine::Node* entity) const;
    bool zone_visible_to(const engine::Node* entity, int peer_id) const;
    // Server: who sees this entity now / what this peer sees now.
    void refresh_entity_zone_visibility(engine::Node* entity);
    void refresh_peer_zone_visibility(int peer_id);
    // Server: a player avatar's accepted zone change, or a hero following its leader.
    void on_avatar_zone_changed(engine::Node* avatar);
    // The peers any per-entity message goes to: a gated entity's open gates, in transport
    // order; an ungated one's zone watchers (peers_in_zone); anything else, the connected
    // peers whose avatar is in the world. Nothing for a missing entity.
    std::vector<int> zone_viewers(const engine::Node* entity) const;
    // Connected, non-congested peers whose player avatar stands in exactly this zone.
    std::vector<int> peers_in_zone(const std::string& zone_path) const;
    // Whether a player avatar stands in exactly this zone, congested or not.
    bool zone_has_player(const std::string& zone_path) const;
    // "Player_<peer>" under Players while it is not being freed; else null.
    engine::Node* player_of(int peer_id) const;
    // Entities still waiting in a peer's staged reveal (server).
    size_t reveal_pending(int peer_id) const;
    // Client: every entity redraws whether it stands in the own avatar's zone.
    void _refresh_all_visibility();
    // Networked client: whether an entity of that zone is drawn here (the own avatar stands
    // in it); nothing on the server, offline or without a network.
    std::optional<bool> drawn_here(const std::string& zone_path) const;
    // Client retention of a departed avatar's or pet's art.
    void _retain_resources(engine::Node* node);
    // Background loads (of resources of type T) that an avatar leaving the tree started:
    // taken over and kept RETAIN_MS under "chargement <path>" once done.
    template <class T>
    void adopt_threaded_loads(const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            _adopted_loads.push_back(AdoptedLoad{
                path, [path] { return engine::ResourceCache::shared().background_progress<T>(path); },
                [path] {
                    return std::static_pointer_cast<const engine::Resource>(
                        engine::ResourceCache::shared().cached<T>(path));
                }});
    }
    // Keeps resources under a key for RETAIN_MS (a later call with the same key replaces it).
    void retain_for_a_while(const std::string& key, std::vector<std::shared_ptr<const engine::Resource>> res);
    bool is_retained(const std::string& key) const { return _retained.count(key) > 0; }
    // State resync (client side): avatar states every AVATAR_RESYNC_INTERVAL once the own
    // avatar exists, after zone entries and as avatars appear; monster states in batches.
    void _start_avatar_resync();
    void request_avatar_states_soon(double delay);
    void request_avatar_states();
    void queue_avatar_state_request();
    void want_monster_state(engine::Node* monster);
    // Forgets the resync and reveal state of the connection (leave_game).
    void _forget_visibility_state();
    // The per-frame step: staged reveals, adopted loads, purge of retained art.
    void _visibility_frame_step();
    // The last player count the server sent (the server's own count on the server).
    int online_player_count = 0;
    engine::Signal<int> online_count_changed;
    // --- world hosting: spawning and avatars ----------------------------------------------
    // Avatars (players and heroes), monsters and pets reach every peer through the player,
    // monster and pet spawners; the spawn functions below build the same node from the same
    // payload on the server and on each peer whose visibility gate opens.
    std::unique_ptr<engine::Node> _do_spawn_player(const engine::Variant& identity);
    std::unique_ptr<engine::Node> _do_spawn_monster(const engine::Variant& data);
    std::unique_ptr<engine::Node> _do_spawn_pet(const engine::Variant& data);
    // Pets, on the authority only (server, or the offline game where the owner peer is 1).
    void request_pet_spawn(const ItemData& pet_item, engine::Node* owner, bool can_loot = true);
    void request_pet_despawn(engine::Node* owner);
    void _resolve_pet_despawn(int owner_peer_id);
    // The live pet of an owner peer, or null.
    engine::Node* pet_of(int owner_peer_id) const;
    // The zone's own avatar spawn point on the server (its first spawner with a spawn
    // position); `fallback` when the zone is not hosted or has none, and always on clients.
    engine::Vec2 server_zone_spawn(const std::string& zone_path, engine::Vec2 fallback);
    // The same, nothing when the zone has no spawn point of its own.
    std::optional<engine::Vec2> zone_spawn_point(const std::string& zone_path);
    // The zone's avatar spawner reports that its scene is ready (client and server).
    void on_zone_entered(engine::Vec2 default_spawn_position, const std::string& entered_zone_path);
    // Server worker of a spawn request (the sender's claimed character, its hosted save).
    void _try_spawn_avatar(const engine::Variant& request, int peer);
    // Dedicated server: the claimed character's class art starts loading in the background
    // while the client loads its zone; the spawn takes it (waiting for what still loads),
    // the release of the character without waiting.
    void _prewarm_character(int peer_id, const engine::Variant& data);
    std::vector<std::shared_ptr<const engine::Resource>> _take_prewarmed(int peer_id, bool wait = true);
    // Paths whose background load was started, by peer (server).
    const std::unordered_map<int, std::vector<std::string>>& prewarm_paths() const { return _prewarm_paths; }
    // The zone a spawn request may place the peer in: the request's zone when it is a
    // hosted zone of the listing and the saved one, else the saved zone; an instance key
    // only where the dungeon rules admitted the peer (else the dungeon's return zone).
    std::string _sanitized_spawn_zone(const engine::Variant& requested_zone, const engine::Variant& save, int peer) const;
    // A spawn point inside the zone's limit (the nearest point of its outline when outside);
    // unchanged when the zone is not hosted or has no limit.
    engine::Vec2 _clamped_to_zone(const std::string& zone_path, engine::Vec2 point) const;
    // A zone change of the avatar, as its owner reported it; false when refused.
    bool server_accept_zone_change(PlayerCharacter& avatar, const std::string& zone_path, int sender);
    // The normalised top-level zone path ("data://Scenes/zone/x.tmj" + key) of a text, or
    // "" when it names no zone of the start-up listing nor one the server sends players to.
    std::string listed_zone_path(const std::string& zone_path) const;
    // Seams of the subsystems that come later; each empty one does nothing (or says no).
    struct SpawnHooks {
        // Whether the server itself sends players to this zone although the start-up listing
        // does not name it (the tutorial's configured zone).
        std::function<bool(const std::string& zone)> server_sends_to;
        // Whether the dungeon rules admitted the peer to this instance (zone path with key).
        std::function<bool(int peer, const std::string& zone)> instance_admits;
        // The difficulty of a zone path; 1 outside live dungeon instances.
        std::function<int(const std::string& zone)> zone_difficulty;
        // End-of-frame steps of an avatar spawn: its private state from the full save (the
        // pet refresh happens there), then the hero team, then the auction notices.
        std::function<void(PlayerCharacter& avatar, const engine::Variant& full_save)> init_private;
        std::function<void(int peer)> spawn_team;
        std::function<void(int peer)> deliver_notices;
        // Client: the dungeon preparation of an entered zone and the instance requests.
        std::function<void(const std::string& zone)> prepare_zone;
        std::function<std::string()> instance_key_for_self;
        std::function<void(const std::string& zone)> request_enter_instance;
        std::function<void(const std::string& zone)> request_leave_instance;
        // A changed avatar zone on the server: its summons go and its heroes follow.
        std::function<void(PlayerCharacter& avatar)> leader_zone_changed;
        // Sends a player's avatar to a zone the server chose (a refused zone change).
        std::function<void(PlayerCharacter& avatar, const std::string& zone)> send_to_zone;
        // Client: the dungeon return point, taken once per zone entry.
        std::function<std::optional<engine::Vec2>()> consume_return_position;
    };
    SpawnHooks& spawn_hooks() { return _spawn_hooks; }
    // The manager of the tree a node is in (the child "NetworkManager" of its root), or null.
    static NetworkManager* of(const engine::Node* node);
    // The public record of each spawned avatar, by peer (server).
    std::unordered_map<int, engine::Variant> connected_identities;
    // Client: the default spawn point of the zone last announced, and an arrival point
    // the avatar sets before a zone change (consumed by the next zone entry).
    engine::Vec2 current_zone_spawn;
    std::optional<engine::Vec2> respawn_override;
    // Client: the own avatar once spawned.
    engine::NodeRef<engine::Node> local_player;
    // --- world hosting: ladder, podium, status export ---------------------------------------
    // The experience ladder (top LADDER_SIZE hosted characters by total experience) and the
    // podium of the first three characters to reach level 100. Answers go to logged-in peers
    // only, at most one of each kind per peer every LADDER_ANSWER_INTERVAL seconds; requests
    // in between are answered once, at the end of that window.
    static constexpr int LADDER_SIZE = 20;
    static constexpr double LADDER_ANSWER_INTERVAL = 0.25;
    void request_ladder();
    void request_podium();
    // Server: a player or hero avatar has just reached the top level.
    void server_podium_reached(engine::Node* player);
    // Ladder entries {name, class, level, xp}, highest total experience first.
    engine::Variant _build_ladder();
    // Experience within `level` plus every level's cost from 1 to level - 1 (level clamped 1..100).
    static int64_t _total_xp(int64_t level, int64_t xp);
    // The podium store of this server (read from its file on first use).
    class LevelPodium& level_podium();
    // Client: the answers; server: every zone line, global line and operator announcement
    // (channel, sender_name, text with readable item links, sender's zone path).
    engine::Signal<engine::Variant> ladder_received;
    engine::Signal<engine::Variant> podium_received;
    engine::Signal<std::string, std::string, std::string, std::string> chat_logged;
    // What the status export reads of admission: peers waiting in the queue, peers with a
    // congestion stamp, logged-in peers, and a peer's last activity (ms tick, -1 for none).
    int queued_peer_count() const;
    bool peer_congestion_stamped(int peer_id) const;
    int congested_peer_count() const;
    int authenticated_peer_count() const { return static_cast<int>(_peer_username.size()); }
    int64_t peer_last_activity_msec(int peer_id) const;
    // The status exporter of the dedicated server (added by host_dedicated_server); null before.
    class ServerStatus* server_status() const;
    // --- ground items -------------------------------------------------------------------------
    // The packaged scene path every ground item is built as (the tutorial reads it).
    static constexpr const char* GroundItemScene = "Scenes/GroundItem";
    // Spawn function of the item spawner: the drop named "Item_<item_id>" on every peer.
    std::unique_ptr<engine::Node> _do_spawn_item(const engine::Variant& data);
    // Server (or the offline game): a drop at a position of a zone that only the peers of
    // `owners` may see and take; empty owners: anyone.
    void drop_item(ItemData item, engine::Vec2 position, const std::string& zone, std::vector<int> owners = {});
    void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone, std::vector<int> owners = {});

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
    // Account requests from a connection that has not passed the version check get no worker.
    // A server call from `peer` whose longest text fits; an oversized one is answered with
    // the refusal through `reply_method` and goes no further.
    bool account_call_allowed(int peer, size_t text_size, const char* reply_method);
    void start_mail();

    friend class SignupService;
    friend class GuestAccounts;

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
        // Kept (and wiped once answered) so a check that raced a change of the stored
        // secret can run again against the new one.
        std::string secret;
        int retries = 0;
        // No account has the name: the check is the dummy derivation.
        bool unknown_name = false;
    };
    StoredCredentials unknown_name_credentials();
    std::string _unknown_name_salt;

    std::vector<std::shared_ptr<const ClassSpellbook>> _spellbooks;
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

    std::unique_ptr<SignupService> _signup;
    std::unique_ptr<GuestAccounts> _guests;
    CharacterRosterIndex* _roster = nullptr;
    std::unique_ptr<HostedCharacters> _characters;
    std::unique_ptr<SaveManager> _own_saves;

    // (state of world hosting: zones hosted on the server)
    std::map<std::string, std::shared_ptr<const engine::ZoneMap>> _zone_scene_cache;
    std::map<std::string, engine::NodeRef<engine::Node>> _loaded_zones;
    std::vector<std::string> _zone_listing;
    // (state of world hosting: visibility, resync and the online count)
    void _request_avatar_states();
    void _receive_avatar_state(const std::string& avatar_name, const engine::Variant& snapshot);
    void _request_monster_states(const engine::Variant& names);
    void _receive_monster_states(const engine::Variant& states);
    void _receive_online_count(int count);
    void _queue_online_count();
    void _send_online_count();
    void _queue_reveal(int peer_id, engine::Node* entity);
    void _set_zone_visibility(engine::Node* entity, int peer_id, bool visible);
    void _reveal_step();
    void _send_avatar_states(int peer_id);
    void _send_monster_states(int peer_id, const std::vector<std::string>& names);
    void _collect_adopted_loads();
    void _purge_retained();
    void _flush_monster_state_wanted();
    void _hook_entity_root_changes(engine::Node* entity);
    const std::unordered_map<std::string, std::vector<int>>& _zone_avatar_peers() const;
    struct RevealQueue {
        int64_t at = 0;
        std::vector<engine::NodeRef<engine::Node>> list;
    };
    std::map<int, RevealQueue> _reveal_queue;
    // Per-frame scan of the player avatars: zone path to its peers (connected or not).
    mutable std::unordered_map<std::string, std::vector<int>> _zone_peers_cache;
    mutable uint64_t _zone_peers_frame = 0;
    mutable bool _zone_peers_valid = false;
    struct RetainedResources {
        int64_t until = 0;
        std::vector<std::shared_ptr<const engine::Resource>> res;
    };
    std::map<std::string, RetainedResources> _retained;
    int64_t _retain_purge_at = 0;
    struct AdoptedLoad {
        std::string path;
        std::function<double()> progress;
        std::function<std::shared_ptr<const engine::Resource>()> take;
    };
    std::vector<AdoptedLoad> _adopted_loads;
    engine::NodeRef<engine::Timer> _avatar_resync_timer;
    bool _avatar_state_queued = false;
    std::vector<std::string> _monster_state_wanted;
    bool _online_count_queued = false;
    // (state of world hosting: spawning and avatars)
    void _request_spawn(const engine::Variant& identity);
    // The scene classes of the entities (avatars, monsters, their AI, pets), declared once at start.
    static void _register_entity_classes();
    SpawnHooks _spawn_hooks;
    // Owner peer to its pet (authority side); one pet per owner.
    std::unordered_map<int, engine::NodeRef<engine::Node>> _pets;
    std::unordered_map<int, std::vector<std::string>> _prewarm_paths;
    // (state of world hosting: ladder, podium, status export)
    void _request_ladder();
    void _receive_ladder(const engine::Variant& entries);
    void _request_podium();
    void _receive_podium(const engine::Variant& entries);
    // Answers of one kind, per peer: when the last one went, and who waits for the next.
    struct CoalescedAnswers {
        std::unordered_map<int, int64_t> answered_at;
        std::unordered_set<int> waiting;
    };
    void _answer_coalesced(CoalescedAnswers& book, int peer, void (NetworkManager::*send)(int));
    void _send_ladder(int peer);
    void _send_podium(int peer);
    void _add_server_status();
    CoalescedAnswers _ladder_answers;
    CoalescedAnswers _podium_answers;
    std::shared_ptr<LevelPodium> _podium;
    engine::NodeRef<ServerStatus> _server_status;
    // (state of ground items)
    int _next_item_uid = 0;
    int _next_monster_id = 0;
    int _next_item_id = 0;
};

}  // namespace velmora::game
