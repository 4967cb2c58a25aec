/*
 * Gathers the server's state into JSON snapshots and keeps two bounded queues, events and chat
 * lines, that feed them. Entering the tree connects the signals, reloads the old chat and starts
 * two timers; from then on the signals and a per-frame look at the avatars fill the counters and
 * queues. The timers pass finished snapshots to a writer thread, and the outcome of each is picked
 * up on a later call. Direct writes first wait for that thread, so that an older snapshot cannot
 * land on top of a newer one. The chat flag and ticket tie the two paths together: they tell
 * whether lines still have to reach the disk.
 */
#include "game/world/server_status.hpp"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "engine/core/background_file_writer.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/write_failure_log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_table.hpp"
#include "game/data/json_value.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;

namespace {

// Whole units of a figure, fractions dropped; 0 for what is not a finite number.
int64_t whole(double v) {
    // Converting a double outside the int64_t range is undefined, so the bounds stay a little
    // inside it. The cast cuts toward zero: 3.7 gives 3 and -3.7 gives -3.
    if (!std::isfinite(v) || v > 9.0e18 || v < -9.0e18) return 0;
    return static_cast<int64_t>(v);
}

double rounded(double v, double step) {
    if (!std::isfinite(v)) return 0.0;
    // Rounds to the nearest multiple of step, which must not be zero: 16.6667 with step 0.01 gives
    // about 16.67. NaN and infinities become 0, which keeps them out of the JSON.
    return std::round(v / step) * step;
}

std::string class_display_name(const std::string& class_id) {
    // A class id the table does not know is shown as it is, so the row still tells something.
    const Variant* entry = JsonValue::member(ClassTable::classes(), class_id);
    return entry ? engine::variant_string(*entry, "display_name", class_id) : class_id;
}

std::string zone_of(const Node* entity) {
    const ZoneEntity* z = ZoneEntity::of(entity);
    return z ? z->current_zone : std::string();
}

bool monster_dead(Node* monster) {
    // A Monster's own flag decides; another kind of node is judged by its stats, and one without
    // stats counts as alive.
    if (auto* m = dynamic_cast<Monster*>(monster)) return m->is_dead;
    CharacterStats* stats = CharacterStats::of(monster);
    return stats && stats->is_dead;
}

// Resident memory of the process in bytes; 0 where the system does not tell.
double resident_bytes() {
    // The file counts in pages and its second number is the resident part. With 4096-byte pages,
    // 25600 of them make 104857600 bytes, which perf() shows as 100.
    std::ifstream statm("/proc/self/statm");
    long long pages_total = 0, pages_resident = 0;
    if (!(statm >> pages_total >> pages_resident)) return 0.0;
    return static_cast<double>(pages_resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

ServerStatus::ServerStatus(NetworkManager& network) : Node(std::string(NODE_NAME)), _network(network) {}

// Defined here because the header only declares BackgroundFileWriter, and the unique_ptr needs the
// full type to delete it.
ServerStatus::~ServerStatus() = default;

ServerStatus* ServerStatus::of(const NetworkManager& network) {
    return dynamic_cast<ServerStatus*>(network.find_child(NODE_NAME));
}

std::filesystem::path ServerStatus::status_path() const { return engine::user_dir() / STATUS_FILE; }

std::filesystem::path ServerStatus::chat_path() const { return engine::user_dir() / CHAT_FILE; }

std::string ServerStatus::zone_name(std::string_view zone_path) {
    // The instance key goes first, so every instance of a zone gets the same name.
    return ZoneLoader::zone_file_name(DungeonManager::strip_instance_key(zone_path));
}

Variant ServerStatus::frame_counters(engine::MainLoop& loop) {
    // Taking the window also ends it: an extra call between two exports would leave the next one
    // with only the frames since that call.
    const engine::FrameStats::Window window = loop.frame_stats().take();
    return Variant{
        {"fps", loop.frames_per_second()},
        {"process_ms", rounded(loop.last_frame_time() * 1000.0, 0.01)},
        {"physics_ms", rounded(loop.last_fixed_time() * 1000.0, 0.01)},
        {"frames", window.frames},
        {"frame_mean_ms", window.mean_ms},
        {"frame_p99_ms", window.p99_ms},
        {"frame_max_ms", window.longest_ms},
    };
}

// The list is built anew at each call and holds plain pointers, so use it at once and do not keep
// it across frames.
std::vector<Node*> ServerStatus::avatars() const {
    std::vector<Node*> out;
    if (Node* players = _network.players_root)
        for (int i = 0; i < players->child_count(); ++i)
            if (dynamic_cast<PlayerCharacter*>(players->child(i))) out.push_back(players->child(i));
    return out;
}

// --- life ----------------------------------------------------------------------------------

void ServerStatus::on_enter_tree() {
    if (_listening) return;  // entering again keeps the run that began
    _listening = true;
    // Set before connect_listeners(), which uses it as the connection time of peers already there.
    _started = tree()->clock().unix_time();
    connect_listeners();
    // Must come before the first chat write: that write replaces the whole file with what `_chat`
    // holds, and the numbering has to go on from the old ids.
    read_chat_file();

    auto add_timer = [this](double period, std::function<void()> fn) {
        auto timer = std::make_unique<engine::Timer>("");
        timer->set_wait_time(period);
        timer->timeout.connect(this, std::move(fn));
        add_child(std::move(timer))->start();
    };
    add_timer(CHAT_WRITE_INTERVAL, [this] { write_chat_in_background(); });
    add_timer(STATUS_INTERVAL, [this] { write_status_in_background(); });

    add_event(engine::format_text("Serveur démarré (version %s)", std::string(NetworkManager::GAME_VERSION).c_str()));
    // Gives the tool a first file without waiting a full STATUS_INTERVAL. The call runs later,
    // when this node may be gone, hence the reference instead of a bare `this`.
    tree()->call_deferred([ref = engine::NodeRef<ServerStatus>(this)] {
        if (ServerStatus* self = ref.get()) self->write_status_in_background();
    });
    set_update_enabled(true);
}

void ServerStatus::connect_listeners() {
    if (engine::MultiplayerSession* session = _network.session()) {
        // Peers already connected have no known arrival time, so they count from the start of the
        // exporter; they are not added to `_connections_total`.
        for (int peer : session->peers()) _connected_at.emplace(peer, _started);
        session->peer_connected.connect(this, [this](int peer) {
            ++_connections_total;
            // Assignment rather than emplace, so a peer number seen before gets its new time.
            _connected_at[peer] = tree() ? tree()->clock().unix_time() : _started;
        });
        session->peer_disconnected.connect(this, [this](int peer) { _connected_at.erase(peer); });
    }
    _network.chat_logged.connect(this, [this](std::string channel, std::string sender, std::string text,
                                              std::string zone) { log_chat(channel, sender, text, zone); });
}

void ServerStatus::read_chat_file() {
    std::optional<Variant> content = engine::read_json(chat_path(), true);
    // Without a usable file the history starts empty and the first new line gets id 1.
    if (!content || !content->is_object()) return;
    const Variant* messages = JsonValue::member(*content, "messages");
    if (!messages || !messages->is_array()) return;
    for (const Variant& line : *messages) {
        if (!line.is_object()) continue;
        const Variant* id = JsonValue::member(line, "id");
        if (id) _last_chat_id = std::max(_last_chat_id, JsonValue::to_int64(*id).value_or(0));
        _chat.push_back(line);
    }
    while (_chat.size() > MAX_CHAT) _chat.pop_front();
}

void ServerStatus::update(double) {
    // Departures are forgotten as they happen; newcomers change the count of children (so do
    // the effects that come and go beside the avatars: a look then finds nobody new).
    Node* players = _network.players_root;
    // Comparing one number keeps this cheap on each frame; the walk over the avatars runs only
    // when it differs. The initial -1 matches no count, so the first look takes place even with no
    // children.
    if (players && players->child_count() != _players_children_seen) {
        _players_children_seen = players->child_count();
        track_avatars();
    }
}

// --- avatars and events ----------------------------------------------------------------------

void ServerStatus::track_avatars() {
    for (Node* avatar : avatars()) {
        const void* key = avatar->life_token().get();
        // Avatars already followed are skipped; otherwise each look would connect the signal again
        // and announce the arrival twice.
        if (_avatars.count(key)) continue;
        _avatars.emplace(key, engine::NodeRef<Node>(avatar));
        // The avatar emits this itself while it still stands in the tree, so it is whole.
        avatar->tree_exiting.connect(this, [this, avatar, key] { avatar_leaving(avatar, key); });
        auto timer = tree()->create_timer(ARRIVAL_DELAY);
        // The avatar may leave during the delay, so the timer holds a reference and then does
        // nothing. Name and zone are read when it fires, not at the spawn.
        timer->timeout.connect(this, [this, ref = engine::NodeRef<Node>(avatar)] {
            Node* arrived = ref.get();
            if (!arrived) return;
            auto* pc = dynamic_cast<PlayerCharacter*>(arrived);
            add_event(engine::format_text("%s entre en jeu (%s)", pc ? pc->character_name.c_str() : "?",
                                          zone_name(zone_of(arrived)).c_str()));
            update_peak();
        });
    }
}

void ServerStatus::avatar_leaving(Node* avatar, const void* key) {
    // The erase comes first, so the entry goes even when no event follows. A second signal for the
    // same avatar finds nothing to erase, and an exporter that is itself out of the tree reports
    // no departure.
    if (!_avatars.erase(key) || !is_inside_tree()) return;
    _players_children_seen = -1;  // a newcomer in the same frame keeps the count unchanged
    auto* pc = dynamic_cast<PlayerCharacter*>(avatar);
    const int peer = avatar->authority_peer();
    // Only peer numbers above the server's own belong to a client and have an account to look up.
    const std::string account = peer > engine::Transport::SERVER_PEER ? _network.peer_username(peer) : std::string();
    add_event(engine::format_text("%s quitte le jeu%s", pc ? pc->character_name.c_str() : "?",
                                  account.empty() ? "" : (" (" + account + ")").c_str()));
}

void ServerStatus::add_event(const std::string& text) {
    // Outside the tree there is no clock to ask, so the start time stands in; the oldest events
    // drop out past MAX_EVENTS.
    _events.push_back(Variant{{"t", tree() ? tree()->clock().unix_time() : _started}, {"text", text}});
    while (_events.size() > MAX_EVENTS) _events.pop_front();
}

int ServerStatus::in_game_count() const { return static_cast<int>(avatars().size()); }

void ServerStatus::update_peak() {
    const int count = in_game_count();
    // Strictly greater, so `_peak_time` keeps the moment the peak was first reached: counts of 5,
    // 3, 5 leave the time of the first 5.
    if (count > _peak) {
        _peak = count;
        _peak_time = tree() ? tree()->clock().unix_time() : 0;
    }
}

// --- chat ------------------------------------------------------------------------------------

void ServerStatus::log_chat(const std::string& channel, const std::string& sender, const std::string& text,
                            const std::string& zone) {
    // Dropping old lines does not renumber the rest: starting from an empty history, after 201
    // lines the queue holds ids 2 to 201. A reader can thus ask for what is above the last id it
    // saw.
    _chat.push_back(Variant{
        {"id", ++_last_chat_id},
        {"t", tree() ? tree()->clock().unix_time() : _started},
        {"channel", channel},
        {"sender", sender},
        {"text", text},
        {"zone", zone_name(zone)},
    });
    while (_chat.size() > MAX_CHAT) _chat.pop_front();
    _chat_waiting = true;
}

bool ServerStatus::write_chat() {
    // Settling comes before the flag test because a failed background write raises `_chat_waiting`
    // again, and those lines should go out now.
    settle_writes();
    if (!_chat_waiting) return true;
    Variant messages = Variant::array();
    for (const Variant& line : _chat) messages.push_back(line);
    const Variant file{{"started", _started}, {"messages", std::move(messages)}};
    // On failure the flag stays up, so the next call tries again with the whole queue.
    if (!engine::WriteFailureLog::shared().write(chat_path(), engine::dump_json(file))) return false;
    _chat_waiting = false;
    return true;
}

void ServerStatus::write_chat_in_background() {
    // Takes earlier outcomes first: a failed write puts the flag back, and the same call then
    // sends the lines again.
    collect_writes();
    if (!_chat_waiting) return;
    Variant messages = Variant::array();
    for (const Variant& line : _chat) messages.push_back(line);
    if (!_writer) _writer = std::make_unique<engine::BackgroundFileWriter>();
    _chat_ticket = _writer->enqueue(chat_path(), Variant{{"started", _started}, {"messages", std::move(messages)}});
    // Lowered at the hand-over, before the result is known. Lines logged meanwhile raise it again
    // by themselves, and collect_writes() does so if this ticket fails.
    _chat_waiting = false;
}

// --- status ------------------------------------------------------------------------------------

void ServerStatus::write_status_in_background() {
    collect_writes();
    update_peak();
    if (!_writer) _writer = std::make_unique<engine::BackgroundFileWriter>();
    _writer->enqueue(status_path(), build_status());
}

void ServerStatus::collect_writes() {
    if (!_writer) return;
    // Only the latest chat ticket can raise the flag. If ticket 7 fails after ticket 8 was queued,
    // nothing needs repeating, since 8 carries the whole queue as it stood later.
    for (const auto& done : _writer->take_done()) {
        const bool ok = engine::WriteFailureLog::shared().note(done.path, done.written);
        // The lines go again with the next write.
        if (!ok && done.ticket == _chat_ticket) _chat_waiting = true;
    }
}

void ServerStatus::settle_writes() {
    if (!_writer) return;
    // Blocks the calling thread until the writer has nothing left; only then are all outcomes
    // there to collect.
    _writer->wait_idle();
    collect_writes();
}

bool ServerStatus::write_status() {
    // A background snapshot still under way would otherwise finish after this one and put older
    // figures back.
    settle_writes();
    update_peak();
    return engine::WriteFailureLog::shared().write(status_path(), engine::dump_json(build_status()));
}

bool ServerStatus::write_stopped() {
    settle_writes();
    update_peak();
    Variant snapshot = build_status();
    snapshot["state"] = "stopped";
    // Copied from "generated" rather than read from the clock again, so both times in the last
    // file are equal.
    snapshot["stopped"] = snapshot["generated"];
    return engine::WriteFailureLog::shared().write(status_path(), engine::dump_json(snapshot));
}

// Each part of an avatar may be absent; its columns then take neutral values, so every row has the
// same keys.
Variant ServerStatus::player_row(Node* avatar, int64_t now_ms, int64_t now_unix) {
    auto* pc = dynamic_cast<PlayerCharacter*>(avatar);
    const int peer = avatar->authority_peer();
    const bool player_peer = peer > engine::Transport::SERVER_PEER;
    CharacterStats* stats = CharacterStats::of(avatar);
    auto* inventory = PlayerInventory::of(avatar);
    auto* body = dynamic_cast<engine::WorldNode*>(avatar);
    const std::string zone = zone_of(avatar);
    const std::string class_id = pc ? pc->class_id : std::string();

    int64_t connected_s = 0;
    // Wall-clock time can be set back, so the difference is held at 0 or more. An avatar without a
    // client peer also shows 0.
    if (auto it = _connected_at.find(peer); player_peer && it != _connected_at.end())
        connected_s = std::max<int64_t>(0, now_unix - it->second);
    // -1 means no activity is known, as distinct from 0, active within the last second.
    int64_t idle_s = -1;
    if (player_peer) {
        const int64_t last = _network.peer_last_activity_msec(peer);
        // Uses the tick clock in milliseconds, not unix time, and drops fractions: now 125900 and
        // last 60000 give 65 seconds.
        if (last >= 0) idle_s = std::max<int64_t>(0, now_ms - last) / 1000;
    }
    return Variant{
        {"peer", peer},
        {"name", pc ? pc->character_name : std::string()},
        {"account", player_peer ? _network.peer_username(peer) : std::string()},
        {"class", class_display_name(class_id)},
        {"gender", pc ? pc->gender : std::string()},
        {"level", stats ? stats->level : 0},
        {"hp", stats ? whole(stats->vitality) : 0},
        {"hp_max", stats ? whole(stats->effective_max_vitality()) : 0},
        {"dead", stats ? stats->is_dead : false},
        {"sivres", inventory ? inventory->sivres : 0},
        {"zone", zone_name(zone)},
        {"instance", DungeonManager::instance_key_from_zone(zone)},
        {"x", body ? whole(body->position().x) : 0},
        {"y", body ? whole(body->position().y) : 0},
        {"party", player_peer ? _network.parties().party_of(peer) : -1},
        {"trading", player_peer ? _network.trades().peer_trading(peer) : false},
        {"connected_s", connected_s},
        {"idle_s", idle_s},
        {"congested", player_peer && _network.peer_congestion_stamped(peer)},
    };
}

Variant ServerStatus::zone_rows() {
    struct Row {
        int players = 0;
        int monsters_alive = 0;
        int monsters_total = 0;
    };
    // The map has no order of its own, so this list keeps the names as first met and the rows come
    // out in that order.
    std::vector<std::string> order;
    std::unordered_map<std::string, Row> rows;
    // Finds or creates the row of a name. The reference stays valid when later names are added,
    // because an unordered_map does not move its elements.
    auto row = [&](const std::string& name) -> Row& {
        auto [it, fresh] = rows.try_emplace(name);
        if (fresh) order.push_back(name);
        return it->second;
    };
    // Hosted zones go in first, so one with neither players nor monsters still gets a row of
    // zeros. Roots that share a name, such as two instances of "grotte", add up in one row.
    for (const auto& [base, root] : _network.zones().hosted_zone_roots()) row(zone_name(base));
    for (Node* avatar : avatars())
        if (std::string name = zone_name(zone_of(avatar)); !name.empty()) ++row(name).players;
    if (Node* monsters = _network.monsters_root)
        for (int i = 0; i < monsters->child_count(); ++i) {
            Node* monster = monsters->child(i);
            std::string name = zone_name(zone_of(monster));
            // A monster whose zone is unknown is left out here, though the snapshot's "monsters"
            // figure still counts it as a child.
            if (name.empty()) continue;
            Row& r = row(name);
            ++r.monsters_total;
            // Dead monsters still standing in the tree count in the total only, so total minus
            // alive gives the corpses.
            if (!monster_dead(monster)) ++r.monsters_alive;
        }
    Variant out = Variant::array();
    for (const std::string& name : order) {
        const Row& r = rows.at(name);
        out.push_back(Variant{{"name", name},
                              {"players", r.players},
                              {"monsters_alive", r.monsters_alive},
                              {"monsters_total", r.monsters_total}});
    }
    return out;
}

Variant ServerStatus::perf() {
    const NetworkManager::Hooks& hooks = _network.hooks();
    // The frame figures come through a hook; without one an empty object takes their place and the
    // rest of the row is still built.
    const Variant frame = hooks.frame_counters ? hooks.frame_counters() : Variant::object();
    const int nodes = tree() ? tree()->node_count() : 0;
    // Timers and tweens are not nodes, so they are added to the node count to make "objects".
    const size_t others = tree() ? tree()->tree_timer_count() + tree()->tween_count() : 0;
    return Variant{
        {"fps", rounded(engine::variant_number(frame, "fps"), 0.01)},
        {"process_ms", rounded(engine::variant_number(frame, "process_ms"), 0.01)},
        {"physics_ms", rounded(engine::variant_number(frame, "physics_ms"), 0.01)},
        {"frames", static_cast<int64_t>(engine::variant_number(frame, "frames"))},
        {"frame_mean_ms", rounded(engine::variant_number(frame, "frame_mean_ms"), 0.01)},
        {"frame_p99_ms", rounded(engine::variant_number(frame, "frame_p99_ms"), 0.01)},
        {"frame_max_ms", rounded(engine::variant_number(frame, "frame_max_ms"), 0.01)},
        {"nodes", nodes},
        {"objects", static_cast<int64_t>(nodes) + static_cast<int64_t>(others)},
        {"static_mem_mb", rounded(resident_bytes() / 1048576.0, 0.1)},
    };
}

Variant ServerStatus::build_status() {
    // Two clocks are read once for the whole snapshot: unix time for dates and connection times,
    // ticks for idle times. All player rows are thus measured from the same instant.
    const int64_t now_unix = tree() ? tree()->clock().unix_time() : _started;
    const int64_t now_ms = tree() ? tree()->clock().ticks_msec() : 0;
    engine::MultiplayerSession* session = _network.session();
    auto child_count = [](const Node* root) { return root ? root->child_count() : 0; };

    Variant players = Variant::array();
    for (Node* avatar : avatars()) players.push_back(player_row(avatar, now_ms, now_unix));

    // Lists the save directory at each snapshot and counts its .json files, so the figure does not
    // depend on who is connected. The listing runs on the calling thread, even for background
    // writes.
    const size_t characters =
        engine::list_directory(engine::user_dir() / NetworkManager::HOSTED_SAVE_DIR, ".json").size();
    Variant dungeons = _network.dungeon_runs().rows();
    Variant parties = _network.parties().rows();
    Variant events = Variant::array();
    for (const Variant& e : _events) events.push_back(e);

    // Lists are built beforehand and moved in. Dungeons and parties that do not come as arrays are
    // replaced by empty ones, so the reader can loop over them without a test.
    return Variant{
        {"generated", now_unix},
        {"version", std::string(NetworkManager::GAME_VERSION)},
        {"started", _started},
        {"max_players", NetworkManager::MAX_PLAYERS},
        {"peers", session && session->has_transport() ? static_cast<int>(session->peers().size()) : 0},
        {"authenticated", _network.authenticated_peer_count()},
        {"in_game", in_game_count()},
        {"queue", _network.queued_peer_count()},
        {"congested", _network.congested_peer_count()},
        {"peak_in_game", _peak},
        {"peak_time", _peak_time},
        {"connections_total", _connections_total},
        {"accounts_total", static_cast<int64_t>(_network.account_store().size())},
        {"characters_total", static_cast<int>(characters)},
        {"ground_items", child_count(_network.items_root)},
        {"pets", child_count(_network.pets_root)},
        {"monsters", child_count(_network.monsters_root)},
        {"perf", perf()},
        {"players", std::move(players)},
        {"zones", zone_rows()},
        {"dungeons", dungeons.is_array() ? std::move(dungeons) : Variant::array()},
        {"parties", parties.is_array() ? std::move(parties) : Variant::array()},
        {"events", std::move(events)},
    };
}

}  // namespace velmora::game
