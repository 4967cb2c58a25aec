/*
 * Runs the network role of one game process: a client joined to a server, or a dedicated server
 * that hosts the world. join_game and host_dedicated_server both start with leave_game, the shared
 * reset, then give the session a transport and subscribe to its events. On the server, an arriving
 * peer is admitted, queued or kicked by _admission, and a departing one goes through the ordered
 * release steps. Handlers flag freed places in _admission_pending, and update acts on the flag
 * once per frame, besides handing finished password hashes to login or signup. The node must enter
 * the tree before hosting, because on_enter_tree builds the entity roots, the roster and the
 * accounts that hosting reads.
 */
#include "game/net/network_manager.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/signup_service.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/net/crash_report_store.hpp"
#include "game/net/zone_entity.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::log_info;
using engine::log_warn;
using engine::Node;
using engine::ReplicatedSpawner;

namespace {

// The entity roots sit above the zone and on the layer the minimap's view leaves out.
constexpr int ENTITY_Z_INDEX = 1;
constexpr uint32_t ENTITY_RENDER_LAYER = 2;

// Reads the tree's clock, so the node must be inside a tree when this is called.
int64_t now_ms(const Node* node) { return node->tree()->clock().ticks_msec(); }

bool is_loopback_host(std::string_view host) {
    return host == "loopback" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

// What the server's listener may be made to hold by strangers: small messages until the
// version check, a bounded total of unread bytes, shares of connections per address (room
// for every slot and queue place behind one front proxy) and of the handshake pool (1/32:
// an honest handshake lasts milliseconds, so even a proxy rarely has more in flight, and
// seventeen slow addresses cannot fill the pool). The descriptor reserve covers what a
// frame may open at once: the writer thread's saves and exports, a zone's scenes and art,
// the mail script's pipes.
constexpr size_t UNTRUSTED_MESSAGE_SIZE = 16 * 1024;
constexpr size_t TOTAL_INBOUND_BYTES = 64u * 1024u * 1024u;
constexpr size_t CONNECTIONS_PER_ADDRESS = AdmissionControl::MAX_PLAYERS + AdmissionControl::MAX_QUEUE + 6;
constexpr size_t HANDSHAKES_PER_ADDRESS = engine::TransportLimits::DEFAULT_HANDSHAKE_POOL / 32;
constexpr size_t DESCRIPTOR_RESERVE = 64;

// The first three values are the same ones join_game uses. The other four are set for the listener
// alone; a joining client keeps their defaults.
engine::TransportLimits server_limits() {
    engine::TransportLimits limits{NetworkManager::WS_BUFFER_SIZE, NetworkManager::WS_BUFFER_SIZE,
                                   NetworkManager::WS_MAX_QUEUED_PACKETS};
    limits.untrusted_message_size = UNTRUSTED_MESSAGE_SIZE;
    limits.total_inbound_bytes = TOTAL_INBOUND_BYTES;
    limits.connections_per_address = CONNECTIONS_PER_ADDRESS;
    limits.handshakes_per_address = HANDSHAKES_PER_ADDRESS;
    limits.descriptor_reserve = DESCRIPTOR_RESERVE;
    return limits;
}

// The root must already exist, since the spawner receives it here. The text in what is captured as
// a bare pointer and read at each refused spawn, so it has to outlive the spawner, as a string
// literal does. build_children replaces the refusing function before the spawner enters the tree.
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

// Most services receive a reference to this object while it is still being built, so their
// constructors may store it but must not rely on members initialised later. The roster and
// _characters do not exist yet; on_enter_tree creates them.
NetworkManager::NetworkManager(TransportFactory& transports, const engine::CommandLine& options, bool dedicated_server)
    : Node("NetworkManager"),
      _transports(transports),
      _options(options),
      _hasher(std::make_unique<PasswordHasher>()),
      _login(std::make_unique<LoginRoad>(*this, *this)),
      _signup(std::make_unique<SignupService>(*this)),
      _guests(std::make_unique<GuestAccounts>(*this)),
      _paragon(std::make_unique<ParagonLedger>(*this)),
      _zones(std::make_unique<ZoneHost>(*this)),
      _drops(std::make_unique<GroundDrops>(*this)),
      _visibility(std::make_unique<EntityVisibility>(*this)),
      _avatar_state_answers(
          *this, STATE_ANSWER_INTERVAL_MS, [this](int peer) { _visibility->send_avatar_states(peer); },
          [this](int peer) { return peer_connected(peer); }),
      _monster_state_answers(
          *this, STATE_ANSWER_INTERVAL_MS, [this](int peer) { send_monster_states_wanted(peer); },
          [this](int peer) { return peer_connected(peer); }),
      _spawning(std::make_unique<EntitySpawning>(*this)),
      _ladder(std::make_unique<LadderService>(*this)),
      _chat(std::make_unique<ChatRelay>(*this)) {
    // _characters stays null until the first tree entry, hence the test at run time instead of at
    // registration.
    add_release_step(ReleaseStep::save_replica, [this](int peer) {
        if (_characters) _characters->save_replica(peer);
    });
    add_release_step(ReleaseStep::drop_background_art, [this](int peer) { _spawning->take_prewarmed(peer, false); });
    add_release_step(ReleaseStep::forget_identity, [this](int peer) { _spawning->connected_identities.erase(peer); });
    add_release_step(ReleaseStep::despawn_pet, [this](int peer) { _spawning->resolve_pet_despawn(peer); });
    add_release_step(ReleaseStep::free_avatar, [this](int peer) {
        if (Node* avatar = player_of(peer)) avatar->delete_later();
    });
    add_release_step(ReleaseStep::refresh_visibility,
                     [this](int peer) { _visibility->refresh_peer_zone_visibility(peer); });
    // The coming subsystems' steps call their doors, whichever door is installed then.
    add_release_step(ReleaseStep::release_heroes, [this](int peer) { _doors.heroes->release(peer); });
    // These steps call through _doors without a null test, so each door must be filled before a
    // peer can be released. They read _doors at the time of the call, which lets install_doors
    // swap the set later without registering anything again.
    add_release_step(ReleaseStep::forget_tutorial, [this](int peer) { _doors.tutorial->forget(peer); });
    add_release_step(ReleaseStep::party_disconnect, [this](int peer) { _doors.parties->release(peer); });
    add_release_step(ReleaseStep::trade_disconnect, [this](int peer) { _doors.trades->cancel_for(peer); });
    _doors.fill_neutral();
    // The role asked for at construction. It differs from is_dedicated_server, which is true while
    // hosting or starting to host and is reset by leave_game.
    _dedicated_role = dedicated_server;
}

void NetworkManager::install_doors(SubsystemDoors doors) {
    // A caller may hand over a partly filled set: the gaps get neutral doors before the old set is
    // replaced.
    doors.fill_neutral();
    _doors = std::move(doors);
}

NetworkManager::~NetworkManager() {
    // The roster is a child of this node and dies with it. The save manager kept a pointer to it
    // from on_enter_tree, so that pointer is cleared while the roster still exists.
    if (_own_saves) _own_saves->set_roster(nullptr);
}

void NetworkManager::add_release_step(ReleaseStep step, std::function<void(int)> fn) {
    // Keeps the list sorted by step, whatever the order of registration. upper_bound places a new
    // entry after those with the same step: adding B to a list A, B, C gives A, B, B, C with the
    // new B second, so equal steps run in the order they were added.
    auto at = std::upper_bound(_release_steps.begin(), _release_steps.end(), step,
                               [](ReleaseStep s, const auto& entry) { return s < entry.first; });
    _release_steps.insert(at, {step, std::move(fn)});
}

void NetworkManager::set_password_hasher(std::unique_ptr<PasswordHasher> hasher) {
    // A null hasher is ignored, because update calls _hasher without testing it.
    if (hasher) _hasher = std::move(hasher);
}

// ---------------------------------------------------------------------------------------
// Tree life
// ---------------------------------------------------------------------------------------

void NetworkManager::on_enter_tree() {
    // Dropping the old connection first keeps a node that enters the tree twice from handling each
    // added node twice.
    _node_added_connection.disconnect();
    _node_added_connection = tree()->node_added.connect(this, [this](Node* node) { _on_node_added(node); });
    if (players_root) return;  // re-entering keeps the children built the first time
    build_children();
    // The roster comes before HostedCharacters, which is built with a reference to it, and before
    // the save manager receives its pointer.
    _roster = add_child(std::make_unique<CharacterRosterIndex>());
    _characters = std::make_unique<HostedCharacters>(*this, *_roster);
    _characters->hooks().prewarm = [this](int peer, const engine::Variant& record) {
        _spawning->prewarm_character(peer, record);
    };
    save_manager().set_roster(_roster);
    std::error_code ec;
    // The error_code form reports failure without throwing, and a directory that already exists is
    // not an error. A failure is logged and the start goes on.
    std::filesystem::create_directories(engine::user_dir() / HOSTED_SAVE_DIR, ec);
    if (ec)
        log_error(format_text("Dossier des personnages impossible à créer : %s (%s)",
                              (engine::user_dir() / HOSTED_SAVE_DIR).string().c_str(), ec.message().c_str()));
    // An unusable accounts file is logged here and does not stop the node. host_dedicated_server
    // later refuses to listen if the store is write-protected.
    auto loaded = _accounts.load_accounts();
    if (!loaded.usable()) log_error(loaded.error);
}

void NetworkManager::on_ready() {
    set_update_enabled(true);
    if (_dedicated_role) {
        // Hosting is deferred instead of being run inside on_ready. The node could be gone when
        // the call comes, so it goes through a NodeRef that is tested first. A non-zero result
        // ends the process with exit code 1.
        tree()->call_deferred([ref = engine::NodeRef<NetworkManager>(this)] {
            NetworkManager* self = ref.get();
            if (!self) return;
            if (self->host_dedicated_server() != 0) self->tree()->request_quit(1);
        });
    }
}

void NetworkManager::on_exit_tree() {
    disconnect_session_events();
    _node_added_connection.disconnect();
}

void NetworkManager::_on_node_added(Node* node) {
    // Fires for each node added to the tree, so it leaves quickly unless the node is the local
    // avatar entering for the first time. _reminded_avatar remembers that avatar, so moving it out
    // of the tree and back does not start a second reminder.
    if (!node || node != local_player.get() || node == _reminded_avatar.get()) return;
    _reminded_avatar = node;
    if (!is_guest || !is_active()) return;
    // The avatar is held through a NodeRef because it may be deleted during the delay. The
    // callback compares it with the current local_player, so a guest who switched avatar meanwhile
    // gets no reminder from the old timer.
    tree()->create_timer(GUEST_REMINDER_DELAY)->timeout.connect(this, [this, avatar = engine::NodeRef<Node>(node)] {
        // Left the character (or the server) meanwhile: the reminder waits for the next entry.
        if (is_guest && avatar.valid() && local_player.get() == avatar.get())
            show_system_message(Loc::t(GUEST_REMINDER_MESSAGE));
    });
}

void NetworkManager::show_system_message(const std::string& text) { system_message.emit(text); }

// Runs once, from the first tree entry. The entity classes are registered before anything can
// spawn, and each root is created before the spawner that points at it.
void NetworkManager::build_children() {
    EntitySpawning::register_entity_classes();
    // Each spawner gets its spawn function before it enters the tree.
    auto with_function = [](std::unique_ptr<ReplicatedSpawner> spawner, ReplicatedSpawner::SpawnFunction fn) {
        // Replaces the refusing function that make_spawner installed. Without this, spawns of that
        // kind would log an error and return null.
        spawner->set_spawn_function(std::move(fn));
        return spawner;
    };
    // The auction house (the child "AuctionHouse") is added by the assembly, which knows the trade folder.
    add_child(std::make_unique<Node>("CrashReporter"));
    add_child(std::make_unique<Node>("Heroes"));
    add_child(std::make_unique<Node>("TutorialServer"));
    // The tree owns the new root; the pointer returned is a borrowed one, kept in members such as
    // players_root.
    auto entity_root = [this](const char* name) {
        auto root = std::make_unique<engine::WorldNode>(name);
        root->set_z_index(ENTITY_Z_INDEX);
        root->set_render_layers(ENTITY_RENDER_LAYER);
        return add_child(std::move(root));
    };
    players_root = entity_root("Players");
    player_spawner = add_child(with_function(make_spawner("PlayerSpawner", players_root, "avatars"),
                                             [this](const engine::Variant& d) { return _spawning->spawn_player(d); }));
    monsters_root = entity_root("Monsters");
    monster_spawner =
        add_child(with_function(make_spawner("MonsterSpawner", monsters_root, "monstres"),
                                [this](const engine::Variant& d) { return _spawning->spawn_monster(d); }));
    items_root = entity_root("GroundItems");
    item_spawner = add_child(with_function(make_spawner("ItemSpawner", items_root, "objets au sol"),
                                           [this](const engine::Variant& d) { return _drops->spawn_drop(d); }));
    pets_root = entity_root("Pets");
    pet_spawner = add_child(with_function(make_spawner("PetSpawner", pets_root, "familiers"),
                                          [this](const engine::Variant& d) { return _spawning->spawn_pet(d); }));
    zones_root = add_child(std::make_unique<Node>("Zones"));
    _avatar_batcher = add_child(std::make_unique<AvatarBatcher>());
}

void NetworkManager::update(double) {
    // Results are collected while login or signup has work outstanding. Both share one hasher, so
    // the ticket decides the receiver: signup claims its own, and any other goes to login.
    if (_login->has_pending() || _signup->deriving()) {
        for (auto& result : _hasher->take_results()) {
            if (_signup->owns_ticket(result.ticket))
                _signup->kdf_ready(result.ticket, result.verdict);
            else
                _login->finish_login(result.ticket, result.verdict);
        }
    }
    // The flag is cleared before the call, so a request raised during admission survives to the
    // next frame. Several departures in one frame lead to a single pass over the queue.
    if (_admission_pending) {
        _admission_pending = false;
        admit_from_queue();
    }
    // Picks up the outcome of background account saves on this thread, such as the ones the
    // periodic save timer starts.
    _accounts.collect_writes();
    _visibility->frame_step();
}

// ---------------------------------------------------------------------------------------
// Roles
// ---------------------------------------------------------------------------------------

NetworkManager* NetworkManager::of(const Node* node) {
    // Returns null for a null node, a node outside a tree, a tree without a root, or a child of
    // that name with another type. Callers must test the result.
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<NetworkManager*>(tree->root()->find_child(NODE_NAME));
}

engine::MultiplayerSession* NetworkManager::session() const { return engine::MultiplayerSession::of(this); }

bool NetworkManager::is_active() const {
    auto* s = session();
    return s && s->has_transport();
}

// is_active comes first because session() may be null; the short circuit protects the second call.
bool NetworkManager::is_host() const { return is_active() && session()->is_server(); }

// Without a transport the local process is its own authority. Offline, this is true while is_host
// is false, so code that changes game state should ask this one and code that talks to clients
// should ask is_host.
bool NetworkManager::is_state_authority() const { return !is_active() || session()->is_server(); }

int NetworkManager::own_peer_id() const {
    auto* s = session();
    return s ? s->own_peer_id() : 0;
}

bool NetworkManager::is_server_call() const { return is_host(); }

int NetworkManager::sender() const {
    auto* s = session();
    return s ? s->sender_id() : 0;
}

// Gives the calling client's id, or 0 when there is none: not a server, no remote call in
// progress, or the server itself as sender. Handlers can treat 0 as "ignore this call".
int NetworkManager::client_sender() const {
    if (!is_server_call()) return 0;
    const int peer = sender();
    return peer > engine::Transport::SERVER_PEER ? peer : 0;
}

// ---------------------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------------------

std::string NetworkManager::server_url(std::string_view address) {
    if (address.rfind("ws://", 0) == 0 || address.rfind("wss://", 0) == 0) return std::string(address);
    return format_text("ws://%.*s:%d", static_cast<int>(address.size()), address.data(), PORT);
}

int NetworkManager::join_game(std::string_view address) {
    // Ends any earlier session first, so its peers, locks and event connections cannot leak into
    // the new one.
    leave_game();
    auto* s = session();
    if (!s) return static_cast<int>(engine::NetError::unsupported);
    engine::TransportLimits limits{WS_BUFFER_SIZE, WS_BUFFER_SIZE, WS_MAX_QUEUED_PACKETS};
    engine::NetResult result;
    auto transport = _transports.connect(server_url(address), limits, result);
    // A missing transport with an "ok" result still becomes an error code, so 0 is never returned
    // without a transport.
    if (!transport) return result.ok() ? static_cast<int>(engine::NetError::invalid_address) : result.code();
    s->set_transport(std::move(transport));
    connect_session_events();
    // Zero means the attempt has started, not that the server was reached. The outcome arrives
    // later through connection_succeeded or connection_failed.
    return 0;
}

void NetworkManager::connect_session_events() {
    auto* s = session();
    if (!s) return;
    // Old connections go first, so calling this twice does not make each event run its handler
    // twice.
    disconnect_session_events();
    // Both peer handlers test the role when the event fires: a client takes part in the same
    // session events but must not run admission for them.
    _session_connections.push_back(s->peer_connected.connect(this, [this](int peer) {
        if (is_dedicated_server) _on_peer_connected(peer);
    }));
    _session_connections.push_back(s->peer_disconnected.connect(this, [this](int peer) {
        if (is_dedicated_server) _on_peer_disconnected(peer);
    }));
    _session_connections.push_back(s->server_reached.connect(this, [this] { connection_succeeded.emit(); }));
    _session_connections.push_back(s->connection_failed.connect(this, [this] {
        // The state is reset before the signal goes out, so a listener may call join_game at once
        // without having its new session wiped afterwards.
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
    // Stays true through the whole reset, so if closing the transport makes the session report a
    // lost server, _on_server_lost ignores it and does not show a deliberate exit as a failure.
    _leaving = true;
    logged_in = false;
    is_guest = false;
    if (auto* s = session(); s && s->has_transport()) s->clear_transport();
    _peer_username.clear();
    _peer_character_id.clear();
    _character_locks.clear();
    _login->clear();
    pending_local_identity = engine::Variant();
    _spawning->connected_identities.clear();
    if (_characters) _characters->clear();
    // host_dedicated_server therefore sets this flag after calling leave_game, never before.
    is_dedicated_server = false;
    local_player = nullptr;
    // The loop walks by index, so it counts on delete_later leaving the children in the list for
    // now. Removing them on the spot would shift the rest and skip every second one.
    if (players_root)
        for (int i = 0; i < players_root->child_count(); ++i) players_root->child(i)->delete_later();
    if (monsters_root)
        for (int i = 0; i < monsters_root->child_count(); ++i) monsters_root->child(i)->delete_later();
    disconnect_session_events();
    // Set apart from 0, the position the server sends to a peer that has been admitted.
    queue_position = -1;
    _admission.clear();
    _visibility->forget_state();
    _leaving = false;
}

void NetworkManager::_on_server_lost() {
    if (_leaving) return;
    // The kick fields are copied and cleared before the reset, so the next plain connection loss
    // does not show an old kick reason. The last_disconnect fields are written after it and before
    // the signal, which lets listeners read them.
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
    // Without the option the default PORT is used. A bad value is an error and does not fall back
    // to the default, so a mistyped port cannot start the server somewhere unexpected.
    auto text = options.last_value("--port");
    if (!text) return PORT;
    int port = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    // The whole text must be a number: "7000x" stops before the end, while "+7000", " 7000" and an
    // empty value do not parse. "70000" parses but exceeds 65535, and "0" is below the range.
    if (ec != std::errc() || ptr != end || port < 1 || port > 65535) {
        error = format_text("Serveur dédié : port invalide « %s » : un nombre entier de 1 à 65535 est attendu.",
                            text->c_str());
        return std::nullopt;
    }
    return port;
}

// Returns 0 once listening, otherwise an error code with is_dedicated_server back to false. World,
// spellbooks and roster are loaded before the port is opened, and timers start after it, so a
// failed start leaves no timers running.
int NetworkManager::host_dedicated_server() {
    leave_game();
    is_dedicated_server = true;
    if (_frame_cap_hook) _frame_cap_hook(SERVER_MAX_FPS);

    engine::LapTimer lap;
    // An installed load_world hook replaces the built-in preload entirely and must return the
    // number of zones it loaded, which is used for the log.
    if (_hooks.load_world) {
        int zones = _hooks.load_world();
        log_info(format_text("Serveur dédié : %d zones chargées en %d ms.", zones, lap.lap_ms()));
    } else {
        // Every zone is built before listening, so no peer ever reaches a half-loaded world.
        _zones->preload_all_zones();  // logs its own steps
        // The value is dropped on purpose: the call restarts the lap, so the time logged for the
        // spellbooks does not include the zones.
        lap.lap_ms();
    }
    // Every class's book stays loaded for the life of the server, so no cast waits for it.
    int books = 0;
    // A class whose book fails to load is skipped, so the logged count can be lower than the
    // number of classes.
    for (const auto& entry : ClassTable::classes())
        if (auto book = ClassSpellbook::load(engine::variant_string(entry, "spellbook"))) {
            _spellbooks.push_back(std::move(book));
            ++books;
        }
    log_info(format_text("Serveur dédié : %d grimoires chargés en %d ms.", books, lap.lap_ms()));
    int characters = _hooks.index_characters ? _hooks.index_characters()
                                             : static_cast<int>(_roster ? _roster->roster_summaries().size() : 0);
    log_info(format_text("Serveur dédié : index de %d personnages lu en %d ms.", characters, lap.lap_ms()));
    if (_hooks.read_maintenance_marker) _hooks.read_maintenance_marker();

    std::string port_error;
    auto port = listening_port(_options, port_error);
    if (!port) {
        log_error(port_error);
        is_dedicated_server = false;
        return static_cast<int>(engine::NetError::invalid_address);
    }
    // Starting with an accounts file that exists but cannot be read would run the server on a
    // store it may not save. The test is skipped when no file is configured.
    if (!_accounts.file().empty() && _accounts.write_protected()) {
        log_error(
            "Serveur dédié : échec du démarrage : le fichier des comptes existe mais ne peut pas être lu ; "
            "il est laissé tel quel.");
        is_dedicated_server = false;
        return static_cast<int>(engine::NetError::unsupported);
    }
    engine::NetResult result;
    auto transport = _transports.listen(*port, server_limits(), result);
    if (!transport) {
        // As in join_game, an "ok" result without a transport is turned into an error, here
        // listen_failed, because on_ready reads 0 as success.
        int code = result.ok() ? static_cast<int>(engine::NetError::listen_failed) : result.code();
        log_error(format_text("Serveur dédié : échec du démarrage (erreur %d).", code));
        if (!result.reason.empty()) log_error("Serveur dédié : " + result.reason);
        is_dedicated_server = false;
        return code;
    }
    // The name is copied first, because the transport pointer is empty after the move below.
    const std::string transport_name = transport->name();
    session()->set_transport(std::move(transport));
    session()->set_call_budget(engine::CallBudget::Limits{});
    _port = *port;
    // leave_game cut the event connections at the start of this method, so they are made again
    // here, now that the transport is in place.
    connect_session_events();
    log_info(format_text("Serveur dédié démarré, en écoute sur le port %d (%s).", _port, transport_name.c_str()));
    start_mail();
    start_server_timers();
    _add_status_export();
    // The zone sleep comes last: it reads every hosted zone when it starts.
    if (_zones->hooks().hosting_started) _zones->hooks().hosting_started();
    return 0;
}

// The timer becomes a child of this node, which owns it; the returned pointer is borrowed. It is
// added to the tree before it is started and fires for the first time after one full period.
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
    // With an offset of 60 and a period of 300, fn runs at 60, then 360, 660 and so on: the first
    // run is direct, and the repeating timer counts from there. Starting several jobs at different
    // offsets keeps their messages apart.
    d->timeout.connect(this, [this, d, period, fn] {
        fn();
        add_timer(period, fn);
        // The delay timer is still inside its own timeout signal here, so it is marked for later
        // deletion and not destroyed on the spot.
        d->delete_later();
    });
    d->start();
}

void NetworkManager::start_server_timers() {
    // The returned closure refers to the hook itself, not to a copy, so a hook installed or
    // replaced later is picked up at the next tick and an empty one does nothing. It must be given
    // members of _hooks; a temporary would be gone before the timer fires.
    auto hook = [](const std::function<void()>& h) {
        return [&h] {
            if (h) h();
        };
    };
    add_timer(IDLE_CHECK_INTERVAL, [this] { _check_idle_peers(); });
    // The constant is in milliseconds and timers take seconds. Dividing by 1000.0 keeps fractions:
    // 1500 would give 1.5, where integer division would give 1.
    add_timer(AdmissionControl::SILENCE_CHECK_MS / 1000.0, [this] { check_silent_peers(); });
    add_timer(ANNOUNCE_CHECK_INTERVAL, [this] {
        if (_hooks.check_announce_file) _hooks.check_announce_file();
        if (_hooks.check_maintenance_file) _hooks.check_maintenance_file();
    });
    add_timer(SERVER_TIP_INTERVAL, hook(_hooks.broadcast_server_tip));
    add_offset_timer(COMMUNITY_OFFSET, COMMUNITY_INTERVAL, hook(_hooks.broadcast_community_invite));
    add_offset_timer(GROUP_HELP_OFFSET, GROUP_HELP_INTERVAL, hook(_hooks.broadcast_group_help));
    add_offset_timer(RULE_OFFSET, RULE_INTERVAL, hook(_hooks.broadcast_rule));
    add_timer(REPLICA_SAVE_TICK, [this] {
        // A save of the accounts that failed earlier is tried again on the same tick; the
        // write and its flush happen on the store's writer thread.
        _accounts.save_in_background_if_dirty();
        _ladder->flush_podium();
        if (_characters) _characters->save_some_replicas();
        save_tick.emit();
    });
    add_timer(ANNOUNCE_CHECK_INTERVAL, [this] { _signup->reap_mail(now_msec()); });
}

// Each store is saved even if an earlier one failed, because the results are kept in variables and
// combined at the end; chaining the calls with && would skip the later ones. The accounts report
// failure by still being dirty after their save.
bool NetworkManager::save_before_exit() {
    bool all_written = true;
    if (_characters && is_dedicated_server) all_written = _characters->save_every_played();
    if (_hooks.save_before_exit) _hooks.save_before_exit();
    _accounts.save_if_dirty();
    const bool podium_written = _ladder->flush_podium();
    return all_written && !_accounts.dirty() && podium_written;
}

// ---------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------

std::string NetworkManager::peer_username(int peer_id) const {
    // An unknown peer gives an empty string, so callers can ask about any id without checking
    // first.
    auto it = _peer_username.find(peer_id);
    return it == _peer_username.end() ? std::string() : it->second;
}

std::string NetworkManager::peer_character_id(int peer_id) const {
    auto it = _peer_character_id.find(peer_id);
    return it == _peer_character_id.end() ? std::string() : it->second;
}

// Writes both directions, peer to character and character to peer. A peer that already holds
// another character must go through release_character first, or the lock on the old one stays
// behind.
void NetworkManager::set_peer_character(int peer_id, const std::string& character_id) {
    _peer_character_id[peer_id] = character_id;
    _character_locks[character_id] = peer_id;
}

std::string NetworkManager::peer_address(int peer_id) const {
    auto* s = session();
    if (!s) return {};
    engine::PeerInfo info = s->peer_info(peer_id);
    // The host reported by the transport wins; otherwise it is cut out of the full remote address.
    std::string host = info.remote_host.empty() ? engine::PeerInfo::host_of(info.remote_address) : info.remote_host;
    // Only a proxy we run may tell us who is behind it; anyone else could name any address.
    if (is_loopback_host(host) || _trusted_proxies.count(host)) {
        std::string forwarded = info.query_value("ip");
        // An empty or overlong forwarded value is ignored, and the peer then counts under the
        // proxy's own address.
        if (!forwarded.empty() && forwarded.size() <= 64) return engine::PeerInfo::host_of(forwarded);
    }
    return host;
}

std::string NetworkManager::share_address(int peer_id) const {
    // Empty when this is not a dedicated server or when the id is the server's own, since neither
    // has a remote address to share.
    if (!is_dedicated_server || peer_id <= engine::Transport::SERVER_PEER) return {};
    // The in-memory transport's peers share a name, not an address.
    std::string address = peer_address(peer_id);
    return address == "loopback" ? std::string() : engine::PeerInfo::address_block(address);
}

// Admission exists on the dedicated server alone; in the other roles every peer counts as
// admitted.
bool NetworkManager::is_admitted(int peer_id) const { return !is_dedicated_server || _admission.is_admitted(peer_id); }

void NetworkManager::mark_active(int peer_id) {
    if (is_dedicated_server) _admission.mark_active(peer_id, now_ms(this));
}

bool NetworkManager::peer_congested(int peer_id) const {
    auto* s = session();
    // A peer that has already gone is never congested, so callers do not hold back work for it.
    if (!s || !s->is_peer_connected(peer_id)) return false;
    return static_cast<int64_t>(s->bytes_waiting(peer_id)) > AdmissionControl::CONGESTION_BYTES;
}

// Sends the reason, then closes after KICK_DELAY so the message can leave first. The peer is
// therefore still connected when this returns, and callers must not assume its disconnect handling
// has run.
void NetworkManager::kick_peer(int peer_id, const std::string& reason) {
    auto* s = session();
    if (!s || !s->has_transport()) return;
    s->call_remote_to(peer_id, this, "_kicked", reason);
    auto timer = tree()->create_timer(KICK_DELAY);
    timer->timeout.connect(this, [this, peer_id] {
        // The session is looked up again because it may have ended, or the peer may have left by
        // itself, during the delay.
        auto* now = session();
        if (now && now->has_transport() && now->is_peer_connected(peer_id)) now->disconnect_peer(peer_id);
    });
}

void NetworkManager::broadcast_global(const std::string& text) {
    if (_hooks.broadcast_global) _hooks.broadcast_global(text);
}

// Returns the first match in group order, not the nearest, and null when nothing fits or the
// player is not a world node inside the tree.
Node* NetworkManager::server_find_npc(const Node* player, std::string_view script_class, std::string_view node_name,
                                      std::string_view group) const {
    const auto* body = dynamic_cast<const engine::WorldNode*>(player);
    if (!body || !body->is_inside_tree()) return nullptr;
    // Hosted zones overlap in coordinates: on the server the search stays in the player's
    // own zone (a dungeon instance shares its base zone's characters).
    const ZoneEntity* entity = ZoneEntity::of(player);
    // A player without a zone entity, or whose zone is not hosted, gives a null root, and the
    // search then covers the whole group. This is the case on a client, where there is no hosted
    // zone to compare with.
    const Node* zone_root = entity ? _zones->hosted_zone_root(entity->current_zone) : nullptr;
    const engine::Vec2 at = body->global_position();
    const engine::ClassRegistry& classes = engine::ClassRegistry::shared();
    for (Node* member : body->tree()->nodes_in_group(group)) {
        if (zone_root && !zone_root->is_ancestor_of(member)) continue;
        // An empty node name accepts any name; class and distance still have to match.
        if (!node_name.empty() && member->name() != node_name) continue;
        const engine::NodeClass* kind = classes.class_of(*member);
        // Compares the registered class name exactly, so an object of a derived class registered
        // under its own name does not match its parent's name.
        if (!kind || kind->name() != script_class) continue;
        const auto* npc = dynamic_cast<const engine::WorldNode*>(member);
        // Squared distances avoid a square root, and the limit itself is included. If the range
        // were 100, an offset of 60 by 80 gives 3600 + 6400 = 10000, which equals 100 squared and
        // is accepted.
        if (npc && npc->global_position().distance_squared_to(at) <= SERVER_ACTION_RANGE * SERVER_ACTION_RANGE)
            return member;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Admission
// ---------------------------------------------------------------------------------------

void NetworkManager::_on_peer_connected(int peer) {
    auto* s = session();
    const std::string address = share_address(peer);
    // Takes the decision and records the peer in one go; the cases below carry it out by logging,
    // telling the client or cutting the connection.
    auto arrival = _admission.on_connected(peer, now_ms(this), address);
    switch (arrival.outcome) {
        case AdmissionControl::Arrival::AddressFull:
            log_info(format_text("Serveur dédié : pair %d refusé (%d connexions depuis %s).", peer,
                                 AdmissionControl::MAX_SLOTS_PER_ADDRESS, address.c_str()));
            kick_peer(peer, AdmissionControl::ADDRESS_FULL_MESSAGE);
            break;
        case AdmissionControl::Arrival::Admitted:
            log_info(format_text("Serveur dédié : pair %d (%s) connecté.", peer, peer_address(peer).c_str()));
            // Position 0 tells the client it is in, the same message admit_from_queue sends when a
            // waiting peer gets its turn.
            s->call_remote_to(peer, this, "_queue_status", 0);
            break;
        case AdmissionControl::Arrival::Refused:
            log_info(format_text("Serveur dédié : pair %d (%s) refusé (serveur et file d'attente pleins).", peer,
                                 peer_address(peer).c_str()));
            kick_peer(peer, AdmissionControl::QUEUE_FULL_MESSAGE);
            break;
        case AdmissionControl::Arrival::Queued:
            // Non-zero when a silent peer lost its queue place to this one. That peer is cut at
            // once, without the reason and delay of kick_peer.
            if (arrival.gave_way != 0) {
                log_info(format_text("Serveur dédié : pair %d coupé (muet, sa place en file d'attente va au pair %d).",
                                     arrival.gave_way, peer));
                s->disconnect_peer(arrival.gave_way, engine::Transport::CLOSE_GOING_AWAY);
            }
            log_info(format_text("Serveur dédié : pair %d (%s) en file d'attente (position %d).", peer,
                                 peer_address(peer).c_str(), arrival.position));
            // Everyone waiting is told again, because removing a silent peer can move the others
            // up.
            send_queue_places();
            // The peer was queued although a slot is open, so the next update must run admission;
            // otherwise it could wait until somebody leaves.
            if (static_cast<int>(_admission.admitted_count()) < AdmissionControl::MAX_PLAYERS)
                _admission_pending = true;
            break;
    }
}

void NetworkManager::send_queue_places() {
    // The session is used without a test, so callers must have one. Both do: one runs from a
    // session event and the other has checked it.
    auto* s = session();
    for (const auto& place : _admission.queue_places())
        s->call_remote_to(place.peer, this, "_queue_status", place.position);
}

void NetworkManager::admit_from_queue() {
    auto* s = session();
    if (!s || !is_dedicated_server) return;
    // The callback lets admission ask whether a waiting peer is still connected before giving it a
    // slot.
    auto admitted = _admission.admit_from_queue(now_ms(this), [s](int p) { return s->is_peer_connected(p); });
    for (int peer : admitted) {
        log_info(format_text("Serveur dédié : pair %d sort de la file d'attente.", peer));
        s->call_remote_to(peer, this, "_queue_status", 0);
    }
    // The other places change when somebody leaves the queue, so nothing is sent if nobody was
    // admitted.
    if (!admitted.empty()) send_queue_places();
}

void NetworkManager::_on_peer_disconnected(int peer) {
    log_info(format_text("Serveur dédié : pair %d déconnecté.", peer));
    // Admission is flagged and not run here, so the next peer gets its slot after this one's
    // character, lock and name have been cleaned up.
    if (_admission.on_disconnected(peer)) _admission_pending = true;
    _monster_states_wanted.erase(peer);
    _login->forget_peer(peer);
    _signup->forget_peer(peer);
    if (_characters) _characters->forget_peer(peer);
    // Listeners can still look up the peer's name and character here; both are erased further
    // down.
    peer_forgotten.emit(peer);
    // The character goes first, so its save still knows whose it is.
    release_character(peer);
    _peer_username.erase(peer);
}

void NetworkManager::release_character(int peer_id) {
    // Runs every step in ReleaseStep order while the peer's character entry is still present, so
    // steps can look it up. A step must not add another one, since that would change the list
    // being walked. The steps run even for a peer without a character, so they must accept that.
    for (const auto& [step, fn] : _release_steps) fn(peer_id);
    auto it = _peer_character_id.find(peer_id);
    if (it != _peer_character_id.end()) {
        auto lock = _character_locks.find(it->second);
        // The lock goes only if it still belongs to this peer. If peer 5 held a character and peer
        // 8 has since taken it, the lock says 8, and releasing 5 must leave it alone.
        if (lock != _character_locks.end() && lock->second == peer_id) _character_locks.erase(lock);
        _peer_character_id.erase(it);
    }
}

void NetworkManager::check_silent_peers() {
    auto* s = session();
    if (!s || !is_dedicated_server) return;
    // These peers are cut directly, with no kick message, and each cut asks for an admission pass
    // in case a place came free.
    for (const auto& v : _admission.check_silent(now_ms(this))) {
        log_info(v.log);
        s->disconnect_peer(v.peer, engine::Transport::CLOSE_GOING_AWAY);
        _admission_pending = true;
    }
}

void NetworkManager::_check_idle_peers() {
    auto* s = session();
    if (!s || !is_dedicated_server) return;
    auto verdicts = _admission.check(
        now_ms(this), [this](int p) { return peer_username(p); },
        [this](int p) {
            // A peer can be waiting for a code in two places, the signup service or an installed
            // hook, and either one is enough. An empty hook counts as not waiting.
            return _signup->waits_for_code(p, now_msec()) || (_hooks.waits_for_code && _hooks.waits_for_code(p));
        },
        [s](int p) { return s->is_peer_connected(p) ? static_cast<int64_t>(s->bytes_waiting(p)) : 0; });
    for (const auto& v : verdicts) {
        log_info(v.log);
        // Drop closes the connection at once. Any other action goes through kick_peer, which sends
        // the reason and closes after the delay.
        if (v.action == AdmissionControl::Action::Drop)
            s->disconnect_peer(v.peer, engine::Transport::CLOSE_GOING_AWAY);
        else
            kick_peer(v.peer, v.reason);
    }
    // The login guard has no timer of its own, so its old entries are cleared on this periodic
    // check, which runs to this point on a dedicated server alone.
    _login->guard().prune(now_ms(this));
}

}  // namespace velmora::game
