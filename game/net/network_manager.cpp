#include "game/net/network_manager.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <openssl/crypto.h>

#include "engine/core/files.hpp"
#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/signup_service.hpp"
#include "game/text/loc.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::log_info;
using engine::log_warn;
using engine::Node;
using engine::ReplicatedSpawner;

namespace {

constexpr const char* VERSION_MISMATCH =
    "Version différente de celle du serveur (serveur : %s, toi : %s). Mets à jour ton jeu.";
// The entity roots sit above the zone and on the layer the minimap's view leaves out.
constexpr int ENTITY_Z_INDEX = 1;
constexpr uint32_t ENTITY_RENDER_LAYER = 2;

int64_t now_ms(const Node* node) { return node->tree()->clock().ticks_msec(); }

bool is_loopback_host(std::string_view host) {
    return host == "loopback" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

// What the server's listener may be made to hold by strangers: small messages until the
// version check, a bounded total of unread bytes, shares of connections and handshakes per
// address (room for every slot and queue place behind one front proxy).
constexpr size_t UNTRUSTED_MESSAGE_SIZE = 16 * 1024;
constexpr size_t TOTAL_INBOUND_BYTES = 64u * 1024u * 1024u;
constexpr size_t CONNECTIONS_PER_ADDRESS = AdmissionControl::MAX_PLAYERS + AdmissionControl::MAX_QUEUE + 6;
constexpr size_t HANDSHAKES_PER_ADDRESS = 32;

engine::TransportLimits server_limits() {
    engine::TransportLimits limits{NetworkManager::WS_BUFFER_SIZE, NetworkManager::WS_BUFFER_SIZE,
                                   NetworkManager::WS_MAX_QUEUED_PACKETS};
    limits.untrusted_message_size = UNTRUSTED_MESSAGE_SIZE;
    limits.total_inbound_bytes = TOTAL_INBOUND_BYTES;
    limits.connections_per_address = CONNECTIONS_PER_ADDRESS;
    limits.handshakes_per_address = HANDSHAKES_PER_ADDRESS;
    return limits;
}

std::unique_ptr<ReplicatedSpawner> make_spawner(const char* name, Node* root, const char* what) {
    auto spawner = std::make_unique<ReplicatedSpawner>(name);
    // The spawn functions come with world hosting; until then a spawn is refused, loudly.
    spawner->set_spawn_function([what](const engine::Variant&) -> std::unique_ptr<Node> {
        log_error(format_text("Apparition refusée : les %s ne savent pas encore apparaître.", what));
        return nullptr;
    });
    spawner->set_spawn_root(root);
    return spawner;
}

}  // namespace

NetworkManager::NetworkManager(TransportFactory& transports, const engine::CommandLine& options)
    : Node("NetworkManager"), _transports(transports), _options(options),
      _hasher(std::make_unique<PasswordHasher>()), _signup(std::make_unique<SignupService>(*this)),
      _guests(std::make_unique<GuestAccounts>(*this)) {
    add_release_step(ReleaseStep::save_replica, [this](int peer) {
        if (_characters) _characters->save_replica(peer);
    });
    add_release_step(ReleaseStep::drop_background_art, [this](int peer) { _take_prewarmed(peer, false); });
    add_release_step(ReleaseStep::forget_identity, [this](int peer) { connected_identities.erase(peer); });
    add_release_step(ReleaseStep::despawn_pet, [this](int peer) { _resolve_pet_despawn(peer); });
    add_release_step(ReleaseStep::free_avatar, [this](int peer) {
        if (Node* avatar = player_of(peer)) avatar->delete_later();
    });
    add_release_step(ReleaseStep::refresh_visibility, [this](int peer) { refresh_peer_zone_visibility(peer); });
}

NetworkManager::~NetworkManager() {
    if (_own_saves) _own_saves->set_roster(nullptr);
}

void NetworkManager::add_release_step(ReleaseStep step, std::function<void(int)> fn) {
    auto at = std::upper_bound(_release_steps.begin(), _release_steps.end(), step,
                               [](ReleaseStep s, const auto& entry) { return s < entry.first; });
    _release_steps.insert(at, {step, std::move(fn)});
}

void NetworkManager::set_password_hasher(std::unique_ptr<PasswordHasher> hasher) {
    if (hasher) _hasher = std::move(hasher);
}

// ---------------------------------------------------------------------------------------
// Tree life
// ---------------------------------------------------------------------------------------

void NetworkManager::on_enter_tree() {
    if (players_root) return;  // re-entering keeps the children built the first time
    build_children();
    _roster = add_child(std::make_unique<CharacterRosterIndex>());
    _characters = std::make_unique<HostedCharacters>(*this, *_roster);
    _characters->hooks().prewarm = [this](int peer, const engine::Variant& record) { _prewarm_character(peer, record); };
    save_manager().set_roster(_roster);
    std::error_code ec;
    std::filesystem::create_directories(engine::user_dir() / HOSTED_SAVE_DIR, ec);
    if (ec)
        log_error(format_text("Dossier des personnages impossible à créer : %s (%s)",
                              (engine::user_dir() / HOSTED_SAVE_DIR).string().c_str(), ec.message().c_str()));
    auto loaded = _accounts._load_accounts();
    if (!loaded.usable()) log_error(loaded.error);
}

void NetworkManager::on_ready() {
    set_update_enabled(true);
    if (engine::Platform::shared().is_headless() && !_options.has("--test-client")) {
        tree()->call_deferred([ref = engine::NodeRef<NetworkManager>(this)] {
            NetworkManager* self = ref.get();
            if (!self) return;
            if (self->host_dedicated_server() != 0) self->tree()->request_quit(1);
        });
    }
}

void NetworkManager::on_exit_tree() { disconnect_session_events(); }

void NetworkManager::build_children() {
    _register_entity_classes();
    // Each spawner gets its spawn function before it enters the tree.
    auto with_function = [](std::unique_ptr<ReplicatedSpawner> spawner, ReplicatedSpawner::SpawnFunction fn) {
        spawner->set_spawn_function(std::move(fn));
        return spawner;
    };
    add_child(std::make_unique<Node>("AuctionHouse"));
    add_child(std::make_unique<Node>("CrashReporter"));
    add_child(std::make_unique<Node>("Heroes"));
    add_child(std::make_unique<Node>("TutorialServer"));
    auto entity_root = [this](const char* name) {
        auto root = std::make_unique<engine::WorldNode>(name);
        root->set_z_index(ENTITY_Z_INDEX);
        root->set_render_layers(ENTITY_RENDER_LAYER);
        return add_child(std::move(root));
    };
    players_root = entity_root("Players");
    player_spawner = add_child(with_function(make_spawner("PlayerSpawner", players_root, "avatars"),
                                             [this](const engine::Variant& d) { return _do_spawn_player(d); }));
    monsters_root = entity_root("Monsters");
    monster_spawner = add_child(with_function(make_spawner("MonsterSpawner", monsters_root, "monstres"),
                                              [this](const engine::Variant& d) { return _do_spawn_monster(d); }));
    items_root = entity_root("GroundItems");
    item_spawner = add_child(with_function(make_spawner("ItemSpawner", items_root, "objets au sol"),
                                           [this](const engine::Variant& d) { return _do_spawn_item(d); }));
    pets_root = entity_root("Pets");
    pet_spawner = add_child(with_function(make_spawner("PetSpawner", pets_root, "familiers"),
                                          [this](const engine::Variant& d) { return _do_spawn_pet(d); }));
    zones_root = add_child(std::make_unique<Node>("Zones"));
}

void NetworkManager::update(double) {
    if (!_pending_logins.empty() || _signup->deriving()) {
        for (auto& result : _hasher->take_results()) {
            if (_signup->owns_ticket(result.ticket)) _signup->kdf_ready(result.ticket, result.verdict);
            else finish_login(result.ticket, result.verdict);
        }
    }
    if (_admission_pending) {
        _admission_pending = false;
        admit_from_queue();
    }
    _visibility_frame_step();
}

// ---------------------------------------------------------------------------------------
// Roles
// ---------------------------------------------------------------------------------------

engine::MultiplayerSession* NetworkManager::session() const { return engine::MultiplayerSession::of(this); }

bool NetworkManager::is_active() const {
    auto* s = session();
    return s && s->has_transport();
}

bool NetworkManager::is_host() const { return is_active() && session()->is_server(); }

bool NetworkManager::is_state_authority() const { return !is_active() || session()->is_server(); }

bool NetworkManager::is_server_call() const { return is_host(); }

int NetworkManager::sender() const {
    auto* s = session();
    return s ? s->sender_id() : 0;
}

bool NetworkManager::from_server() const { return sender() <= engine::Transport::SERVER_PEER; }

// ---------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------

std::string NetworkManager::server_url(std::string_view address) {
    if (address.rfind("ws://", 0) == 0 || address.rfind("wss://", 0) == 0) return std::string(address);
    return format_text("ws://%.*s:%d", static_cast<int>(address.size()), address.data(), PORT);
}

int NetworkManager::join_game(std::string_view address) {
    leave_game();
    auto* s = session();
    if (!s) return static_cast<int>(engine::NetError::unsupported);
    engine::TransportLimits limits{WS_BUFFER_SIZE, WS_BUFFER_SIZE, WS_MAX_QUEUED_PACKETS};
    engine::NetResult result;
    auto transport = _transports.connect(server_url(address), limits, result);
    if (!transport) return result.ok() ? static_cast<int>(engine::NetError::invalid_address) : result.code();
    s->set_transport(std::move(transport));
    connect_session_events();
    return 0;
}

void NetworkManager::connect_session_events() {
    auto* s = session();
    if (!s) return;
    disconnect_session_events();
    _session_connections.push_back(s->peer_connected.connect(this, [this](int peer) {
        if (is_dedicated_server) _on_peer_connected(peer);
    }));
    _session_connections.push_back(s->peer_disconnected.connect(this, [this](int peer) {
        if (is_dedicated_server) _on_peer_disconnected(peer);
    }));
    _session_connections.push_back(s->server_reached.connect(this, [this] { connection_succeeded.emit(); }));
    _session_connections.push_back(s->connection_failed.connect(this, [this] {
        leave_game();
        connection_failed.emit();
    }));
    _session_connections.push_back(s->server_lost.connect(this, [this] { _on_server_lost(); }));
}

void NetworkManager::disconnect_session_events() {
    for (auto& c : _session_connections) c.disconnect();
    _session_connections.clear();
}

void NetworkManager::leave_game() {
    _leaving = true;
    logged_in = false;
    is_guest = false;
    if (auto* s = session(); s && s->has_transport()) s->clear_transport();
    _peer_username.clear();
    _peer_character_id.clear();
    _character_locks.clear();
    _version_passed.clear();
    _version_sent.clear();
    _peers_logging_in.clear();
    _pending_logins.clear();
    _pending_local_identity = engine::Variant();
    if (_characters) _characters->clear();
    is_dedicated_server = false;
    if (players_root)
        for (int i = 0; i < players_root->child_count(); ++i) players_root->child(i)->delete_later();
    if (monsters_root)
        for (int i = 0; i < monsters_root->child_count(); ++i) monsters_root->child(i)->delete_later();
    disconnect_session_events();
    queue_position = -1;
    _admission.clear();
    _forget_visibility_state();
    _leaving = false;
}

void NetworkManager::_on_server_lost() {
    if (_leaving) return;
    const bool was_kicked = _kick_received;
    std::string reason = was_kicked ? _kick_reason : Loc::translate_message(CONNECTION_LOST_MESSAGE);
    _kick_received = false;
    _kick_reason.clear();
    leave_game();
    last_disconnect_reason = reason;
    last_disconnect_was_kick = was_kicked;
    // The character screen reads the two fields when it opens; until it exists, the
    // signal carries them to whoever listens.
    server_connection_lost.emit(reason, was_kicked);
}

// ---------------------------------------------------------------------------------------
// The dedicated server
// ---------------------------------------------------------------------------------------

std::optional<int> NetworkManager::listening_port(const engine::CommandLine& options, std::string& error) {
    auto text = options.last_value("--port");
    if (!text) return PORT;
    int port = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    if (ec != std::errc() || ptr != end || port < 1 || port > 65535) {
        error = format_text("Serveur dédié : port invalide « %s » : un nombre entier de 1 à 65535 est attendu.",
                            text->c_str());
        return std::nullopt;
    }
    return port;
}

int NetworkManager::host_dedicated_server() {
    leave_game();
    is_dedicated_server = true;
    if (_frame_cap_hook) _frame_cap_hook(SERVER_MAX_FPS);

    engine::LapTimer lap;
    if (_hooks.load_world) {
        int zones = _hooks.load_world();
        log_info(format_text("Serveur dédié : %d zones chargées en %d ms.", zones, lap.lap_ms()));
    } else {
        // Every zone is built before listening, so no peer ever reaches a half-loaded world.
        _preload_all_zones();  // logs its own steps
        lap.lap_ms();
    }
    // Every class's book stays loaded for the life of the server, so no cast waits for it.
    int books = 0;
    for (const auto& entry : ClassTable::classes())
        if (auto book = ClassSpellbook::load(engine::variant_string(entry, "spellbook"))) {
            _spellbooks.push_back(std::move(book));
            ++books;
        }
    log_info(format_text("Serveur dédié : %d grimoires chargés en %d ms.", books, lap.lap_ms()));
    int characters = _hooks.index_characters ? _hooks.index_characters()
                                             : static_cast<int>(_roster ? _roster->_roster_summaries().size() : 0);
    log_info(format_text("Serveur dédié : index de %d personnages lu en %d ms.", characters, lap.lap_ms()));
    if (_hooks.read_maintenance_marker) _hooks.read_maintenance_marker();

    std::string port_error;
    auto port = listening_port(_options, port_error);
    if (!port) {
        log_error(port_error);
        is_dedicated_server = false;
        return static_cast<int>(engine::NetError::invalid_address);
    }
    if (!_accounts.file().empty() && _accounts.write_protected()) {
        log_error("Serveur dédié : échec du démarrage : le fichier des comptes existe mais ne peut pas être lu ; "
                  "il est laissé tel quel.");
        is_dedicated_server = false;
        return static_cast<int>(engine::NetError::unsupported);
    }
    engine::NetResult result;
    auto transport = _transports.listen(*port, server_limits(), result);
    if (!transport) {
        int code = result.ok() ? static_cast<int>(engine::NetError::listen_failed) : result.code();
        log_error(format_text("Serveur dédié : échec du démarrage (erreur %d).", code));
        if (!result.reason.empty()) log_error("Serveur dédié : " + result.reason);
        is_dedicated_server = false;
        return code;
    }
    const std::string transport_name = transport->name();
    session()->set_transport(std::move(transport));
    session()->set_call_budget(engine::CallBudget::Limits{});
    _port = *port;
    connect_session_events();
    log_info(format_text("Serveur dédié démarré, en écoute sur le port %d (%s).", _port, transport_name.c_str()));
    start_mail();
    start_server_timers();
    _add_server_status();
    // The zone sleeper comes last: it reads every hosted zone when it enters.
    if (!find_child(ServerZoneSleep::NODE_NAME)) add_child(std::make_unique<ServerZoneSleep>());
    return 0;
}

engine::Timer* NetworkManager::add_timer(double period, std::function<void()> fn) {
    auto timer = std::make_unique<engine::Timer>("");
    timer->set_wait_time(period);
    timer->timeout.connect(this, std::move(fn));
    engine::Timer* t = add_child(std::move(timer));
    t->start();
    return t;
}

void NetworkManager::add_offset_timer(double offset, double period, std::function<void()> fn) {
    // First at the offset, then every period: a one-shot delay starts the repeating timer.
    auto delay = std::make_unique<engine::Timer>("");
    delay->set_one_shot(true);
    delay->set_wait_time(offset);
    engine::Timer* d = add_child(std::move(delay));
    d->timeout.connect(this, [this, d, period, fn] {
        fn();
        add_timer(period, fn);
        d->delete_later();
    });
    d->start();
}

void NetworkManager::start_server_timers() {
    auto hook = [](const std::function<void()>& h) {
        return [&h] {
            if (h) h();
        };
    };
    add_timer(IDLE_CHECK_INTERVAL, [this] { _check_idle_peers(); });
    add_timer(ANNOUNCE_CHECK_INTERVAL, [this] {
        if (_hooks.check_announce_file) _hooks.check_announce_file();
        if (_hooks.check_maintenance_file) _hooks.check_maintenance_file();
    });
    add_timer(SERVER_TIP_INTERVAL, hook(_hooks.broadcast_server_tip));
    add_offset_timer(COMMUNITY_OFFSET, COMMUNITY_INTERVAL, hook(_hooks.broadcast_community_invite));
    add_offset_timer(GROUP_HELP_OFFSET, GROUP_HELP_INTERVAL, hook(_hooks.broadcast_group_help));
    add_offset_timer(RULE_OFFSET, RULE_INTERVAL, hook(_hooks.broadcast_rule));
    add_timer(REPLICA_SAVE_TICK, [this] {
        // A save of the accounts that failed earlier is tried again on the same tick.
        _accounts.save_if_dirty();
        if (_characters) _characters->_save_some_replicas();
        if (_hooks.save_some_replicas) _hooks.save_some_replicas();
    });
    add_timer(ANNOUNCE_CHECK_INTERVAL, [this] { _signup->reap_mail(now_msec()); });
}

bool NetworkManager::save_before_exit() {
    bool all_written = true;
    if (_characters && is_dedicated_server) all_written = _characters->save_every_played();
    if (_hooks.save_before_exit) _hooks.save_before_exit();
    _accounts.save_if_dirty();
    return all_written && !_accounts.dirty();
}

// ---------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------

std::string NetworkManager::peer_username(int peer_id) const {
    auto it = _peer_username.find(peer_id);
    return it == _peer_username.end() ? std::string() : it->second;
}

std::string NetworkManager::peer_character_id(int peer_id) const {
    auto it = _peer_character_id.find(peer_id);
    return it == _peer_character_id.end() ? std::string() : it->second;
}

void NetworkManager::set_peer_character(int peer_id, const std::string& character_id) {
    _peer_character_id[peer_id] = character_id;
    _character_locks[character_id] = peer_id;
}

std::string NetworkManager::peer_address(int peer_id) const {
    auto* s = session();
    if (!s) return {};
    engine::PeerInfo info = s->peer_info(peer_id);
    std::string host = info.remote_host.empty() ? engine::PeerInfo::host_of(info.remote_address) : info.remote_host;
    // Only a proxy we run may tell us who is behind it; anyone else could name any address.
    if (is_loopback_host(host) || _trusted_proxies.count(host)) {
        std::string forwarded = info.query_value("ip");
        if (!forwarded.empty() && forwarded.size() <= 64) return engine::PeerInfo::host_of(forwarded);
    }
    return host;
}

std::string NetworkManager::share_address(int peer_id) const {
    if (!is_dedicated_server || peer_id <= engine::Transport::SERVER_PEER) return {};
    // The in-memory transport's peers share a name, not an address.
    std::string address = peer_address(peer_id);
    return address == "loopback" ? std::string() : address;
}

bool NetworkManager::is_admitted(int peer_id) const {
    return !is_dedicated_server || _admission.is_admitted(peer_id);
}

void NetworkManager::mark_active(int peer_id) {
    if (is_dedicated_server) _admission.mark_active(peer_id, now_ms(this));
}

bool NetworkManager::peer_congested(int peer_id) const {
    auto* s = session();
    if (!s || !s->is_peer_connected(peer_id)) return false;
    return static_cast<int64_t>(s->bytes_waiting(peer_id)) > AdmissionControl::CONGESTION_BYTES;
}

void NetworkManager::kick_peer(int peer_id, const std::string& reason) {
    auto* s = session();
    if (!s || !s->has_transport()) return;
    s->call_remote_to(peer_id, this, "_kicked", reason);
    auto timer = tree()->create_timer(KICK_DELAY);
    timer->timeout.connect(this, [this, peer_id] {
        auto* now = session();
        if (now && now->has_transport() && now->is_peer_connected(peer_id)) now->disconnect_peer(peer_id);
    });
}

// ---------------------------------------------------------------------------------------
// Admission
// ---------------------------------------------------------------------------------------

void NetworkManager::_on_peer_connected(int peer) {
    auto* s = session();
    const std::string address = share_address(peer);
    auto arrival = _admission.on_connected(peer, now_ms(this), address);
    switch (arrival.outcome) {
    case AdmissionControl::Arrival::AddressFull:
        log_info(format_text("Serveur dédié : pair %d refusé (%d connexions depuis %s).", peer,
                             AdmissionControl::MAX_SLOTS_PER_ADDRESS, address.c_str()));
        kick_peer(peer, AdmissionControl::ADDRESS_FULL_MESSAGE);
        break;
    case AdmissionControl::Arrival::Admitted:
        log_info(format_text("Serveur dédié : pair %d connecté.", peer));
        s->call_remote_to(peer, this, "_queue_status", 0);
        break;
    case AdmissionControl::Arrival::Refused:
        log_info(format_text("Serveur dédié : pair %d refusé (serveur et file d'attente pleins).", peer));
        kick_peer(peer, AdmissionControl::QUEUE_FULL_MESSAGE);
        break;
    case AdmissionControl::Arrival::Queued:
        log_info(format_text("Serveur dédié : pair %d en file d'attente (position %d).", peer, arrival.position));
        send_queue_places();
        break;
    }
}

void NetworkManager::send_queue_places() {
    auto* s = session();
    for (const auto& place : _admission.queue_places()) s->call_remote_to(place.peer, this, "_queue_status", place.position);
}

void NetworkManager::admit_from_queue() {
    auto* s = session();
    if (!s || !is_dedicated_server) return;
    auto admitted = _admission.admit_from_queue(now_ms(this), [s](int p) { return s->is_peer_connected(p); });
    for (int peer : admitted) {
        log_info(format_text("Serveur dédié : pair %d sort de la file d'attente.", peer));
        s->call_remote_to(peer, this, "_queue_status", 0);
    }
    if (!admitted.empty()) send_queue_places();
}

void NetworkManager::_on_peer_disconnected(int peer) {
    log_info(format_text("Serveur dédié : pair %d déconnecté.", peer));
    if (_admission.on_disconnected(peer)) _admission_pending = true;
    _version_passed.erase(peer);
    _version_sent.erase(peer);
    _peers_logging_in.erase(peer);
    _login_guard.forget_peer(peer);
    _signup->forget_peer(peer);
    if (_characters) _characters->forget_peer(peer);
    if (_hooks.forget_peer_accounts) _hooks.forget_peer_accounts(peer);
    // The character goes first, so its save still knows whose it is.
    _release_character(peer);
    _peer_username.erase(peer);
}

void NetworkManager::_release_character(int peer_id) {
    for (const auto& [step, fn] : _release_steps) fn(peer_id);
    auto it = _peer_character_id.find(peer_id);
    if (it != _peer_character_id.end()) {
        auto lock = _character_locks.find(it->second);
        if (lock != _character_locks.end() && lock->second == peer_id) _character_locks.erase(lock);
        _peer_character_id.erase(it);
    }
}

void NetworkManager::_check_idle_peers() {
    auto* s = session();
    if (!s || !is_dedicated_server) return;
    auto verdicts = _admission.check(
        now_ms(this), [this](int p) { return peer_username(p); },
        [this](int p) {
            return _signup->waits_for_code(p, now_msec()) || (_hooks.waits_for_code && _hooks.waits_for_code(p));
        },
        [s](int p) { return s->is_peer_connected(p) ? static_cast<int64_t>(s->bytes_waiting(p)) : 0; });
    for (const auto& v : verdicts) {
        log_info(v.log);
        if (v.action == AdmissionControl::Action::Drop)
            s->disconnect_peer(v.peer, engine::Transport::CLOSE_GOING_AWAY);
        else
            kick_peer(v.peer, v.reason);
    }
    _login_guard.prune(now_ms(this));
}

// ---------------------------------------------------------------------------------------
// Version check
// ---------------------------------------------------------------------------------------

void NetworkManager::request_version_check() {
    if (is_host()) {
        _try_version_check(std::string(GAME_VERSION), 1);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_version_check", std::string(GAME_VERSION));
}

void NetworkManager::_do_request_version_check(const std::string& client_version) {
    if (!is_server_call()) return;
    _admission.note_heard(sender());
    if (client_version.size() > REQUEST_TEXT_MAX)
        return send_reply(sender(), "_version_check_result", engine::Variant::array({false, TEXT_TOO_LONG_MESSAGE}));
    _try_version_check(client_version, sender());
}

void NetworkManager::_try_version_check(const std::string& client_version, int peer) {
    _version_sent[peer] = client_version;
    const bool ok = client_version == GAME_VERSION;
    if (ok)
        _version_passed.insert(peer);
    else
        _version_passed.erase(peer);
    // A client of our version may send whole frames; strangers stay on small messages.
    if (auto* s = session(); ok && s && s->has_transport() && peer > engine::Transport::SERVER_PEER)
        s->transport()->raise_message_limit(peer);
    std::string reason = ok ? std::string() : format_text(VERSION_MISMATCH, std::string(GAME_VERSION).c_str(),
                                                          client_version.c_str());
    if (auto* s = session(); s && peer > engine::Transport::SERVER_PEER)
        s->call_remote_to(peer, this, "_version_check_result", ok, reason);
    else
        _version_check_result(ok, reason);
}

void NetworkManager::_version_check_result(bool ok, const std::string& reason) {
    if (!from_server()) return;
    if (ok)
        version_check_passed.emit();
    else
        version_check_failed.emit(Loc::translate_message(reason));
}

// ---------------------------------------------------------------------------------------
// Login
// ---------------------------------------------------------------------------------------

void NetworkManager::request_login(const std::string& username, const std::string& password) {
    if (is_host()) {
        _try_login(username, password, 1);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_login", username, password);
}

void NetworkManager::_do_request_login(const std::string& username, const std::string& password) {
    if (!is_server_call()) return;
    // Real clients cap their fields far below this; anything longer is not worth an answer.
    _admission.note_heard(sender());
    if (username.size() > REQUEST_TEXT_MAX || password.size() > PasswordHasher::SECRET_MAX_BYTES)
        return reply_login(sender(), false, TEXT_TOO_LONG_MESSAGE);
    _try_login(username, password, sender());
}

void NetworkManager::reply_login(int peer, bool success, const std::string& reason) {
    if (auto* s = session(); s && peer > engine::Transport::SERVER_PEER)
        s->call_remote_to(peer, this, "_login_result", success, reason);
    else
        _login_result(success, reason);
}

bool NetworkManager::login_taken(int peer) const {
    return !peer_username(peer).empty() || _peers_logging_in.count(peer) > 0;
}

StoredCredentials NetworkManager::unknown_name_credentials() {
    // Shaped like a stored record, so a name nobody has costs the same derivation as a
    // wrong password: the answer's timing tells nothing about which names exist.
    if (_unknown_name_salt.empty()) _unknown_name_salt = PasswordHasher::new_salt();
    StoredCredentials stored;
    stored.has_kdf = true;
    stored.kdf_iterations = _hasher->target_iterations();
    stored.kdf_salt = _unknown_name_salt;
    stored.kdf_hash = std::string(64, '0');
    return stored;
}

void NetworkManager::_try_login(const std::string& username, const std::string& password, int peer) {
    if (is_dedicated_server && peer > engine::Transport::SERVER_PEER && !_version_passed.count(peer)) {
        auto sent = _version_sent.find(peer);
        reply_login(peer, false,
                    format_text(VERSION_MISMATCH, std::string(GAME_VERSION).c_str(),
                                sent == _version_sent.end() ? "?" : sent->second.c_str()));
        return;
    }
    if (!is_admitted(peer)) {
        reply_login(peer, false, QUEUE_WAIT_MESSAGE);
        return;
    }
    // One connection, one account: a check under way counts as a login already.
    if (login_taken(peer)) {
        reply_login(peer, false, ALREADY_LOGGED_IN_MESSAGE);
        return;
    }
    const int64_t now = now_ms(this);
    std::string throttled = _login_guard.throttle_refusal(peer, peer_address(peer), now);
    if (!throttled.empty()) {
        reply_login(peer, false, throttled);
        return;
    }
    const engine::Variant* record = _accounts.record(username);
    if (!record) {
        auto ticket = _hasher->submit(password, unknown_name_credentials());
        if (!ticket) {
            reply_login(peer, false, LOGIN_BUSY_MESSAGE);
            return;
        }
        _pending_logins[*ticket] = PendingLogin{peer, username, {}, {}, 0, true};
        _peers_logging_in.insert(peer);
        return;
    }
    if (int minutes = _login_guard.lock_minutes_left(username, now); minutes > 0) {
        reply_login(peer, false,
                    format_text("Trop de tentatives : compte bloqué, réessaie dans %d min.", minutes));
        return;
    }
    if (engine::variant_bool(*record, "guest", false)) {
        reply_login(peer, false,
                    "Compte invité : utilise le bouton « Jouer en invité » sur l'appareil où tu l'as créé.");
        return;
    }
    // Checks already under way for the name cover every try it has left.
    if (!_login_guard.begin_check(username, now)) {
        reply_login(peer, false, LOGIN_BUSY_MESSAGE);
        return;
    }
    StoredCredentials credentials = PasswordHasher::credentials_of(*record);
    auto ticket = _hasher->submit(password, credentials);
    if (!ticket) {
        _login_guard.end_check(username);
        reply_login(peer, false, LOGIN_BUSY_MESSAGE);
        return;
    }
    _pending_logins[*ticket] = PendingLogin{peer, username, std::move(credentials), password, 0, false};
    _peers_logging_in.insert(peer);
}

void NetworkManager::finish_login(uint64_t ticket, const PasswordHasher::Verdict& verdict) {
    auto it = _pending_logins.find(ticket);
    if (it == _pending_logins.end()) return;
    PendingLogin pending = std::move(it->second);
    _pending_logins.erase(it);
    _peers_logging_in.erase(pending.peer);
    struct Wipe {
        std::string& s;
        ~Wipe() {
            if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
        }
    } wipe{pending.secret};
    // The name's check ends here unless it is submitted again below.
    bool resubmitted = false;
    struct EndCheck {
        LoginGuard& guard;
        const PendingLogin& pending;
        const bool& resubmitted;
        ~EndCheck() {
            if (!pending.unknown_name && !resubmitted) guard.end_check(pending.account);
        }
    } end_check{_login_guard, pending, resubmitted};
    auto* s = session();
    const bool local = pending.peer <= engine::Transport::SERVER_PEER;
    if (!local && (!s || !s->is_peer_connected(pending.peer))) return;  // gone while we checked
    const int64_t now = now_ms(this);
    if (pending.unknown_name) {
        _login_guard.record_unknown_name(pending.peer, peer_address(pending.peer), now);
        reply_login(pending.peer, false, "Nom d'utilisateur inconnu.");
        return;
    }

    engine::Variant* record = _accounts.record(pending.account);
    if (!record) {
        reply_login(pending.peer, false, "Nom d'utilisateur inconnu.");
        return;
    }
    // The secret changed while the check ran (a reset): the verdict is about the old one.
    // (The iterated form of the same secret arriving meanwhile changes nothing.)
    const StoredCredentials now_stored = PasswordHasher::credentials_of(*record);
    const bool same_secret = now_stored == pending.credentials ||
                             (!pending.credentials.has_kdf && now_stored.salt == pending.credentials.salt &&
                              now_stored.hash == pending.credentials.hash);
    if (!same_secret) {
        // The verdict is about the secret as it was: check again against the new one.
        std::optional<uint64_t> again;
        if (pending.retries < 3) again = _hasher->submit(pending.secret, now_stored);
        if (!again) {
            reply_login(pending.peer, false, LOGIN_BUSY_MESSAGE);
            return;
        }
        _pending_logins[*again] = PendingLogin{pending.peer, pending.account, now_stored, pending.secret,
                                               pending.retries + 1, false};
        _peers_logging_in.insert(pending.peer);
        resubmitted = true;
        return;
    }
    // Locked while this check ran: not even the right password opens it now.
    if (int minutes = _login_guard.lock_minutes_left(pending.account, now); minutes > 0) {
        if (!verdict.ok) _login_guard.record_unknown_name(pending.peer, peer_address(pending.peer), now);
        reply_login(pending.peer, false,
                    format_text("Trop de tentatives : compte bloqué, réessaie dans %d min.", minutes));
        return;
    }
    if (!verdict.ok) {
        bool locked = false;
        std::string reply =
            _login_guard.record_wrong_password(pending.account, pending.peer, peer_address(pending.peer), now, locked);
        if (locked)
            log_info(format_text(
                "Serveur dédié : compte \"%s\" bloqué %d min après %d mots de passe faux (dernier essai : pair %d).",
                pending.account.c_str(), static_cast<int>(LoginGuard::LOGIN_LOCK_MS / 60'000),
                LoginGuard::LOGIN_MAX_FAILURES, pending.peer));
        reply_login(pending.peer, false, reply);
        return;
    }
    _login_guard.clear_name(pending.account);
    if (verdict.upgraded_kdf) {
        (*record)[std::string(PasswordHasher::KDF_KEY)] = *verdict.upgraded_kdf;
        // The old form still opens the account, so the stronger one can wait for the save
        // tick: a burst of logins then costs one write, not one flush to disk per login.
        _accounts.mark_dirty();
    }
    const int peer = pending.peer;
    const std::string account = pending.account;
    _complete_authentication(peer, account, [this, peer, account] {
        log_info(format_text("Serveur dédié : pair %d identifié en tant que \"%s\".", peer, account.c_str()));
        reply_login(peer, true, "");
    });
}

void NetworkManager::_complete_authentication(int peer, const std::string& account,
                                              const std::function<void()>& reply) {
    if (_hooks.login_refusal) {
        std::string refusal = _hooks.login_refusal(account, peer);
        if (!refusal.empty()) {
            reply_login(peer, false, refusal);
            return;
        }
    }
    _peer_username[peer] = account;
    mark_active(peer);
    reply();
}

void NetworkManager::_login_result(bool success, const std::string& reason) {
    if (!from_server()) return;
    logged_in = success;
    if (success)
        login_succeeded.emit();
    else
        login_failed.emit(Loc::translate_message(reason));
}

// ---------------------------------------------------------------------------------------
// Client-bound admission calls
// ---------------------------------------------------------------------------------------

void NetworkManager::_queue_status(int position) {
    if (!from_server()) return;
    queue_position = position;
    queue_updated.emit(position);
}

void NetworkManager::_kicked(const std::string& reason) {
    if (!from_server()) return;
    _kick_reason = Loc::translate_message(reason);
    _kick_received = true;
}

const engine::RemoteMethodTable& NetworkManager::remote_methods() const {
    static const engine::RemoteMethodTable table = engine::RemoteMethodTable::build<NetworkManager>()
        .add("_do_request_version_check", &NetworkManager::_do_request_version_check)
        .add("_version_check_result", &NetworkManager::_version_check_result)
        .add("_do_request_login", &NetworkManager::_do_request_login)
        .add("_login_result", &NetworkManager::_login_result)
        .add("_queue_status", &NetworkManager::_queue_status)
        .add("_kicked", &NetworkManager::_kicked)
        .add("_do_request_account_code", &NetworkManager::_do_request_account_code)
        .add("_do_request_confirm_account", &NetworkManager::_do_request_confirm_account)
        .add("_account_code_result", &NetworkManager::_account_code_result)
        .add("_do_request_password_reset_code", &NetworkManager::_do_request_password_reset_code)
        .add("_do_request_password_reset", &NetworkManager::_do_request_password_reset)
        .add("_password_reset_result", &NetworkManager::_password_reset_result)
        .add("_do_request_guest_login", &NetworkManager::_do_request_guest_login)
        .add("_guest_login_result", &NetworkManager::_guest_login_result)
        .add("_do_request_convert_account_code", &NetworkManager::_do_request_convert_account_code)
        .add("_account_converted", &NetworkManager::_account_converted)
        .add("_request_hosted_characters", &NetworkManager::_request_hosted_characters)
        .add("_receive_hosted_characters", &NetworkManager::_receive_hosted_characters)
        .add("_select_hosted_character", &NetworkManager::_select_hosted_character)
        .add("_create_hosted_character", &NetworkManager::_create_hosted_character)
        .add("_delete_hosted_character", &NetworkManager::_delete_hosted_character)
        .add("_confirm_hosted_character", &NetworkManager::_confirm_hosted_character)
        .add("_character_selection_rejected", &NetworkManager::_character_selection_rejected)
        .add("_do_leave_character", &NetworkManager::_do_leave_character)
        // (calls of world hosting: visibility, resync and the online count)
        .add("_request_avatar_states", &NetworkManager::_request_avatar_states)
        .add("_receive_avatar_state", &NetworkManager::_receive_avatar_state)
        .add("_request_monster_states", &NetworkManager::_request_monster_states)
        .add("_receive_monster_states", &NetworkManager::_receive_monster_states)
        .add("_receive_online_count", &NetworkManager::_receive_online_count, engine::RemoteAccess::server_only,
             engine::Delivery::reliable, engine::RunsOnCaller::yes)
        // (calls of world hosting: spawning and avatars)
        .add("_request_spawn", &NetworkManager::_request_spawn)
        // (calls of world hosting: ladder, podium, status export)
        .add("_request_ladder", &NetworkManager::_request_ladder)
        .add("_receive_ladder", &NetworkManager::_receive_ladder)
        .add("_request_podium", &NetworkManager::_request_podium)
        .add("_receive_podium", &NetworkManager::_receive_podium);
    return table;
}

// ---------------------------------------------------------------------------------------
// Account and character services
// ---------------------------------------------------------------------------------------

SaveManager& NetworkManager::save_manager() {
    if (_own_saves) return *_own_saves;
    // The app's singleton when it lives in this tree; otherwise one of our own, so that a
    // second manager in the same process (tests) never shares another's roster.
    SaveManager* shared = SaveManager::current();
    if (shared && shared->is_inside_tree() && shared->tree() == tree()) return *shared;
    _own_saves = std::make_unique<SaveManager>();
    if (is_inside_tree()) _own_saves->set_clock(&tree()->clock());
    return *_own_saves;
}

int64_t NetworkManager::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

int64_t NetworkManager::unix_now() const { return tree() ? tree()->clock().unix_time() : 0; }

void NetworkManager::send_reply(int peer, const char* method, const engine::Variant& args) {
    auto* s = session();
    if (s && s->has_transport() && peer > engine::Transport::SERVER_PEER) {
        const std::vector<int> to{peer};
        s->call_remote_variant(&to, this, method, args);
        return;
    }
    if (const engine::RemoteMethod* m = remote_methods().find(method)) m->invoke(*this, args);
}

bool NetworkManager::player_in_world(int peer) const {
    return players_root && players_root->find_child(format_text("Player_%d", peer)) != nullptr;
}

bool NetworkManager::peer_connected(int peer) const {
    auto* s = session();
    return s && s->has_transport() && s->is_peer_connected(peer);
}

std::vector<int> NetworkManager::peers_of_account(const std::string& account) const {
    std::vector<int> out;
    for (const auto& [peer, name] : _peer_username)
        if (name == account) out.push_back(peer);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> NetworkManager::playing_peers() const {
    std::vector<int> out;
    for (const auto& [peer, id] : _peer_character_id) out.push_back(peer);
    std::sort(out.begin(), out.end());
    return out;
}

void NetworkManager::rename_logged_in(const std::string& old_name, const std::string& new_name) {
    for (auto& [peer, name] : _peer_username)
        if (name == old_name) name = new_name;
}

void NetworkManager::start_mail() {
    std::filesystem::path script = MailSender::default_script();
    if (auto configured = _options.last_value("--mail-script")) script = *configured;
    auto sender = std::make_unique<MailSender>(script, _options.has("--dev-mail"));
    sender->announce();
    _signup->set_mail_sender(std::move(sender));
}

bool NetworkManager::account_call_allowed(int peer, size_t text_size, const char* reply_method) {
    if (!is_server_call()) return false;
    _admission.note_heard(peer);
    if (text_size <= REQUEST_TEXT_MAX) return true;
    // Every request is answered, an oversized one with the refusal in its own reply.
    engine::Variant args = engine::Variant::array({false, TEXT_TOO_LONG_MESSAGE, ""});
    if (std::string_view(reply_method) == "_guest_login_result") args.insert(args.end(), {"", false});
    send_reply(peer, reply_method, args);
    return false;
}

namespace {
// Account requests before the version check are answered with the version sentence.
std::string version_refusal(const std::unordered_map<int, std::string>& sent, int peer) {
    auto it = sent.find(peer);
    return format_text(VERSION_MISMATCH, std::string(NetworkManager::GAME_VERSION).c_str(),
                       it == sent.end() ? "?" : it->second.c_str());
}
}  // namespace

// --- client operations ---------------------------------------------------------------------

void NetworkManager::request_account_code(const std::string& username, const std::string& password,
                                          const std::string& email) {
    if (is_host()) return _signup->_try_send_account_code(username, password, email, 1, false);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_account_code", username, password, email);
}

void NetworkManager::request_confirm_account(const std::string& code) {
    if (is_host()) return _signup->_try_confirm_account(code, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_confirm_account", code);
}

void NetworkManager::request_password_reset_code(const std::string& email) {
    if (is_host()) return _signup->_try_send_reset_code(email, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_password_reset_code", email);
}

void NetworkManager::request_password_reset(const std::string& code, const std::string& new_password) {
    if (is_host()) return _signup->_try_reset_password(code, new_password, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_password_reset", code, new_password);
}

void NetworkManager::request_guest_login(const std::string& guest_id, const std::string& token) {
    if (is_host()) return _guests->_try_guest_login(guest_id, token, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_guest_login", guest_id, token);
}

void NetworkManager::request_convert_account_code(const std::string& username, const std::string& password,
                                                  const std::string& email) {
    if (is_host()) return _signup->_try_send_account_code(username, password, email, 1, true);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_convert_account_code", username, password,
                          email);
}

void NetworkManager::request_hosted_characters() {
    if (is_host()) return _characters->_request_hosted_characters(1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_hosted_characters");
}

void NetworkManager::request_play_hosted_character(const std::string& id, const std::vector<std::string>& hero_ids) {
    engine::Variant heroes = engine::Variant::array();
    for (const auto& h : hero_ids) heroes.push_back(h);
    if (is_host()) return _characters->_try_claim_hosted_character(engine::Variant(id), 1, heroes);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_select_hosted_character", engine::Variant(id), heroes);
}

void NetworkManager::request_create_hosted_character(const std::string& character_name, const std::string& class_id,
                                                     const std::string& gender,
                                                     const std::vector<engine::Variant>& colors) {
    std::vector<engine::Variant> c = colors;
    c.resize(4, engine::color_to_variant(engine::Color(1, 1, 1, 1)));
    if (is_host())
        return _characters->_do_create_hosted_character(engine::Variant(character_name), engine::Variant(class_id),
                                                        engine::Variant(gender), c, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_create_hosted_character",
                          engine::Variant(character_name), engine::Variant(class_id), engine::Variant(gender), c[0],
                          c[1], c[2], c[3]);
}

void NetworkManager::request_delete_hosted_character(const std::string& id) {
    if (is_host()) return _characters->_try_delete_hosted_character(engine::Variant(id), 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_delete_hosted_character", engine::Variant(id));
}

void NetworkManager::request_leave_character() {
    if (!is_active()) return;
    _pending_local_identity = engine::Variant();
    if (is_host()) return _release_character(1);
    session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_leave_character");
}

// --- server-bound calls ----------------------------------------------------------------------

void NetworkManager::_do_request_account_code(const std::string& username, const std::string& password,
                                              const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max({username.size(), email.size(), password.size()}), "_account_code_result"))
        return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_account_code_result", engine::Variant::array({false, version_refusal(_version_sent, peer), ""}));
    _signup->_try_send_account_code(username, password, email, peer, false);
}

void NetworkManager::_do_request_confirm_account(const std::string& code) {
    const int peer = sender();
    if (!account_call_allowed(peer, code.size(), "_account_code_result")) return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_account_code_result", engine::Variant::array({false, version_refusal(_version_sent, peer), ""}));
    _signup->_try_confirm_account(code, peer);
}

void NetworkManager::_do_request_password_reset_code(const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, email.size(), "_password_reset_result")) return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_password_reset_result", engine::Variant::array({false, version_refusal(_version_sent, peer), ""}));
    _signup->_try_send_reset_code(email, peer);
}

void NetworkManager::_do_request_password_reset(const std::string& code, const std::string& new_password) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max(code.size(), new_password.size()), "_password_reset_result")) return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_password_reset_result", engine::Variant::array({false, version_refusal(_version_sent, peer), ""}));
    _signup->_try_reset_password(code, new_password, peer);
}

void NetworkManager::_do_request_guest_login(const std::string& guest_id, const std::string& token) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max(guest_id.size(), token.size()), "_guest_login_result")) return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_guest_login_result",
                          engine::Variant::array({false, version_refusal(_version_sent, peer), "", "", false}));
    _guests->_try_guest_login(guest_id, token, peer);
}

void NetworkManager::_do_request_convert_account_code(const std::string& username, const std::string& password,
                                                      const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max({username.size(), email.size(), password.size()}), "_account_code_result"))
        return;
    if (!_version_passed.count(peer))
        return send_reply(peer, "_account_code_result", engine::Variant::array({false, version_refusal(_version_sent, peer), ""}));
    _signup->_try_send_account_code(username, password, email, peer, true);
}

void NetworkManager::_request_hosted_characters() {
    if (!is_server_call()) return;
    _characters->_request_hosted_characters(sender());
}

void NetworkManager::_select_hosted_character(const engine::Variant& id, const engine::Variant& hero_ids) {
    if (!is_server_call()) return;
    _characters->_try_claim_hosted_character(id, sender(), hero_ids);
}

void NetworkManager::_create_hosted_character(const engine::Variant& character_name, const engine::Variant& class_id,
                                              const engine::Variant& gender, const engine::Variant& outfit_color,
                                              const engine::Variant& hair_color, const engine::Variant& accent_color,
                                              const engine::Variant& skin_color) {
    if (!is_server_call()) return;
    // A real client's name is at most 20 characters; a huge text is not worth reading.
    if (character_name.is_string() && character_name.get_ref<const std::string&>().size() > REQUEST_TEXT_MAX)
        return send_reply(sender(), "_character_selection_rejected", engine::Variant::array({TEXT_TOO_LONG_MESSAGE}));
    _characters->_do_create_hosted_character(character_name, class_id, gender,
                                             {outfit_color, hair_color, accent_color, skin_color}, sender());
}

void NetworkManager::_delete_hosted_character(const engine::Variant& id) {
    if (!is_server_call()) return;
    _characters->_try_delete_hosted_character(id, sender());
}

void NetworkManager::_do_leave_character() {
    if (!is_server_call()) return;
    _release_character(sender());
}

// --- client-bound calls ----------------------------------------------------------------------

void NetworkManager::_account_code_result(bool success, const std::string& reason, const std::string& email) {
    if (!from_server()) return;
    if (success) account_code_sent.emit(email);
    else account_creation_failed.emit(Loc::translate_message(reason));
}

void NetworkManager::_password_reset_result(bool success, const std::string& reason, const std::string& email) {
    if (!from_server()) return;
    if (success) password_reset_code_sent.emit(email);
    else password_reset_failed.emit(Loc::translate_message(reason));
}

void NetworkManager::_guest_login_result(bool success, const std::string& reason, const std::string& guest_id,
                                         const std::string& token, bool forget) {
    if (!from_server()) return;
    if (success) {
        is_guest = true;
        guest_login_done.emit(guest_id, token);
        _login_result(true, "");
        return;
    }
    if (forget) guest_credentials_invalid.emit();
    _login_result(false, reason);
}

void NetworkManager::_account_converted(const std::string& username) {
    if (!from_server()) return;
    is_guest = false;
    account_converted.emit(username);
}

void NetworkManager::_receive_hosted_characters(const engine::Variant& characters) {
    if (!from_server() || !characters.is_array()) return;
    hosted_character_list_received.emit(characters);
}

void NetworkManager::_confirm_hosted_character(const engine::Variant& data) {
    if (!from_server() || !data.is_object()) return;
    _pending_local_identity = data;
    hosted_character_confirmed.emit(data);
}

void NetworkManager::_character_selection_rejected(const std::string& reason) {
    if (!from_server()) return;
    character_selection_rejected.emit(Loc::translate_message(reason));
}

}  // namespace velmora::game
