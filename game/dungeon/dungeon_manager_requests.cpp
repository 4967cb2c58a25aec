// DungeonManager, the doors of the instances: the gatekeeper's key use, the entry and leave
// requests and the release of a peer. The rules are DungeonInstances'; here the role and the
// sender are checked, the answers sent and the console told.
#include "game/dungeon/dungeon_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/dungeon/keyed_entrance.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Transport;

// Searches by name among the root's children, so the manager must hang under the root as
// NODE_NAME. Gives null for a null node, a node outside a tree, a tree without a root, or a child
// of that name with another type.
DungeonManager* DungeonManager::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<DungeonManager*>(tree->root()->find_child(NODE_NAME));
}

// Looked up anew at each call rather than kept. The callers accept null: entering or leaving an
// arena still works, and only the arena's own rules go unnotified.
ArenaInstanceHooks* DungeonManager::arena_hooks() const {
    return dynamic_cast<ArenaInstanceHooks*>(find_child(ARENA_NODE));
}

// Every request handler below starts here and drops the request on 0. That one value covers no
// session, no transport, a process that is not the server, and a sender id not above SERVER_PEER,
// so a call the server makes on itself is no client request.
int DungeonManager::client_sender() const {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return 0;
    const int peer = s->sender_id();
    return peer > Transport::SERVER_PEER ? peer : 0;
}

// --- client ------------------------------------------------------------------------------

namespace {
// Sends a request to the server when this process is a connected client.
template <class... A>
bool send_to_server(engine::Node* from, const char* method, const A&... args) {
    // False means nothing was sent: offline, or this process is the server. The request methods
    // below ignore the result, so calling them there has no effect on the network.
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
    if (!s || !s->has_transport() || s->is_server()) return false;
    return s->call_remote_to(Transport::SERVER_PEER, from, method, args...);
}
}  // namespace

void DungeonManager::request_use_key(const std::string& npc_name) {
    // The same limits are tested again in _request_use_key, since the server receives the text
    // from another process. Here they only spare a message that would be dropped.
    if (npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    send_to_server(this, "_request_use_key", npc_name);
}

void DungeonManager::_key_accepted(const std::string& npc_name) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // Only an answer from the server counts. The tree is tested too, because the gatekeeper is
    // searched for through it.
    if (!s || s->sender_id() != Transport::SERVER_PEER || !tree()) return;
    // The gatekeeper shown now carries on; when it is gone the pass waits for a later entry.
    for (engine::Node* npc : tree()->nodes_in_group(KeyedEntrance::GROUP))
        if (npc->name() == npc_name)
            if (auto* entrance = dynamic_cast<KeyedEntrance*>(npc)) {
                // The first KeyedEntrance of that name is used and the loop stops, so one answer
                // starts one entry even if two nodes share the name. A node of the same name but
                // another type is passed over.
                entrance->enter_after_key();
                return;
            }
}

void DungeonManager::enter_dungeon(const std::string& dungeon_scene) {
    if (change_scene) change_scene(dungeon_scene);
}

void DungeonManager::request_enter_instance(const std::string& zone) {
    if (zone.empty() || zone.size() > ZONE_ARG_MAX) return;
    if (const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this); s && s->is_server()) return;
    send_to_server(this, "_request_enter_instance", zone);
}

void DungeonManager::request_leave_instance(const std::string& zone) {
    if (zone.empty() || zone.size() > ZONE_ARG_MAX) return;
    // The timers are cleared before the request goes out and whether or not it can be sent, so the
    // display never waits for the server. The full path with its instance key is compared: leaving
    // one instance keeps a timer that belongs to another.
    if (_dungeon_timer.zone == zone) _dungeon_timer = ClientTimer{};
    if (_run_timer.zone == zone) _run_timer = ClientTimer{};
    send_to_server(this, "_request_leave_instance", zone);
}

void DungeonManager::request_difficulty_state(const std::string& npc_name) {
    if (npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    send_to_server(this, "_request_difficulty_state", npc_name);
}

void DungeonManager::request_set_difficulty(const std::string& npc_name, int64_t difficulty) {
    if (npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    // The cast gives the argument the int64_t type that the handler registered under this name
    // takes.
    send_to_server(this, "_request_set_difficulty", npc_name,
                   static_cast<int64_t>(DungeonDifficulty::clamp_difficulty(difficulty)));
}

void DungeonManager::request_records() { send_to_server(this, "_request_records"); }

void DungeonManager::request_passage(const std::string& npc_name) {
    if (npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    send_to_server(this, "_request_passage", npc_name);
}

// --- server ------------------------------------------------------------------------------

void DungeonManager::_request_use_key(const std::string& npc_name) {
    // The order matters: look for a waiting pass, take the keys, grant the pass, save, then
    // answer. The answer makes the client go on to its entry request, so the pass must already be
    // there when that request arrives.
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX || !_server_hooks.take_keys) return;
    // A pass for this gatekeeper's dungeon still waits: a second use takes nothing more and
    // only answers again, so the player still goes in.
    if (_server_hooks.gate_dungeon) {
        const std::string dungeon = _server_hooks.gate_dungeon(peer, npc_name);
        // No gatekeeper near the peer, or no ready avatar: the request ends before any key is
        // touched.
        if (dungeon.empty()) return;
        if (_instances.holds_pass_for(peer, dungeon)) {
            if (auto* s = engine::MultiplayerSession::of(this))
                s->call_remote_to(peer, this, "_key_accepted", npc_name);
            return;
        }
    }
    const std::string dungeon = _server_hooks.take_keys(peer, npc_name);
    if (dungeon.empty() || !dungeon_row(dungeon)) return;
    _instances.grant_pass(peer, dungeon);
    // Saved after take_keys, so the stored character is the one that has already paid.
    if (_server_hooks.save_character) _server_hooks.save_character(peer);
    if (auto* s = engine::MultiplayerSession::of(this)) s->call_remote_to(peer, this, "_key_accepted", npc_name);
}

void DungeonManager::_request_enter_instance(const std::string& zone) {
    const int peer = client_sender();
    if (!peer || zone.size() > ZONE_ARG_MAX) return;
    server_enter_instance(zone, peer);
}

void DungeonManager::_request_leave_instance(const std::string& zone) {
    const int peer = client_sender();
    if (!peer || zone.size() > ZONE_ARG_MAX) return;
    server_leave_instance(zone, peer);
}

void DungeonManager::_request_difficulty_state(const std::string& npc_name) {
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    server_difficulty_state(peer, npc_name);
}

void DungeonManager::_request_set_difficulty(const std::string& npc_name, int64_t difficulty) {
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    server_set_difficulty(peer, npc_name, difficulty);
}

void DungeonManager::_request_passage(const std::string& npc_name) {
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    server_passage(peer, npc_name);
}

void DungeonManager::_request_records() {
    const int peer = client_sender();
    // Only a player in the world is answered; a burst of requests gets one answer.
    if (!peer || !_server_hooks.zone_of || !_server_hooks.zone_of(peer)) return;
    const int64_t now = now_msec();
    auto last = _last_records_msec.find(peer);
    // With a minimum of 1000 ms, a request answered at 5000 makes one at 5400 go unanswered, and
    // one at 6000 is answered again. A dropped request does not move the stored time, so a client
    // that keeps asking still gets its answer once the interval has passed.
    if (last != _last_records_msec.end() && now - last->second < RECORDS_MIN_INTERVAL_MSEC) return;
    _last_records_msec[peer] = now;
    if (auto* s = engine::MultiplayerSession::of(this))
        s->call_remote_to(peer, this, "_receive_records", get_records_payload());
}

void DungeonManager::_receive_records(const engine::Variant& payload) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || s->sender_id() != Transport::SERVER_PEER || !payload.is_object()) return;
    records_received.emit(payload);
}

void DungeonManager::_receive_difficulty_state(const std::string& scene, int64_t difficulty, bool locked,
                                               const std::string& refusal) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // An oversized zone or refusal code drops the whole answer instead of being cut short.
    if (!s || s->sender_id() != Transport::SERVER_PEER || scene.size() > ZONE_ARG_MAX || refusal.size() > 16) return;
    difficulty_state_received.emit(scene, DungeonDifficulty::clamp_difficulty(difficulty), locked, refusal);
}

bool DungeonManager::server_enter_instance(const std::string& zone, int peer) {
    // The key comes from the server's own party table, never from the text the client sent. Peer 7
    // without a party gets "p7", in group 3 it gets "g3"; DungeonInstances receives both this key
    // and the asked zone and decides.
    const int group = _groups->instance_group(peer);
    const std::string key = instance_key_for(group, peer);
    const std::string base = strip_instance_key(zone);
    // Null for a zone outside the table. The request still goes to DungeonInstances, with level 1
    // and no run ids, so the refusal path below must work without a row.
    const DungeonRow* row = dungeon_row(base);
    std::vector<std::string> run_ids;
    if (row)
        for (const DungeonRun& run : row->runs) run_ids.push_back(run.id);
    // The arena offers no choice: its instances always run at the standard level.
    const int level = row && !row->arena ? _difficulty.choice(key, base) : 1;
    const DungeonInstances::Entry entry = _instances.enter(zone, peer, key, now_msec(), level, run_ids);
    if (!entry.allowed) {
        const std::string out = return_scene_of(zone);
        // Only a player standing in that dungeon or at its door is sent back there: a wrong
        // key asked from anywhere else is no free journey.
        const std::optional<std::string> at = _server_hooks.zone_of ? _server_hooks.zone_of(peer) : std::nullopt;
        // Example: a peer standing in dungeon A under key g3 asks for A under p7. Both strip to A,
        // so it is sent to A's return zone. Asked from an unrelated zone, the same request only
        // returns false. When the peer's zone is unknown, this test is skipped.
        if (at) {
            const std::string stands = strip_instance_key(*at);
            if (stands != base && stands != out) return false;
        }
        // send_out fails while the avatar is not ready. The destination is then stored, and
        // apply_pending_reject sends the player away later.
        if (!_server_hooks.send_out || !_server_hooks.send_out(peer, out)) _instances.set_pending_reject(peer, out);
        return false;
    }
    // Only the entry that creates the instance spawns its monsters; later members find them in
    // place. The push tells the peers sharing this key that their dungeon's difficulty state has
    // changed.
    if (entry.created) {
        spawn_layout(zone);
        engine::log_info(format_text("[DUNGEON] instance %s créée (difficulté %d)", zone.c_str(), level));
        if (row && !row->arena) push_difficulty_state(base, key);
    }
    DungeonInstances::Instance* record = _instances.instance(zone);
    if (!record) return false;
    // Participants are added only when the entry counts as a join, while the timer and the arena
    // hook below run for each admitted entry.
    if (entry.joined) {
        if (_server_hooks.participants_of)
            for (const auto& [k, e] : _server_hooks.participants_of(peer))
                DungeonInstances::add_participant(record->participants, k, e);
        else
            DungeonInstances::add_participant(record->participants, std::to_string(peer),
                                              engine::Variant{{"name", "?"}, {"class", ""}, {"level", 1}});
        engine::log_info(format_text("[DUNGEON] pair %d entre dans %s (%d membres)", peer, zone.c_str(),
                                     static_cast<int>(record->members.size())));
    }
    if (row && !row->arena) send_timer(peer, zone, "");
    if (row && row->arena)
        if (ArenaInstanceHooks* arena = arena_hooks()) arena->on_member_entered(zone, peer);
    return true;
}

// Does nothing while the instance still stands. A monster's handle may already give null, hence
// the test, and the nodes are deleted later rather than on the spot.
void DungeonManager::free_cleaned(const std::string& zone, const DungeonInstances::Leave& left) {
    if (!left.cleaned) return;
    for (const DungeonInstances::Monster& m : left.monsters)
        if (engine::Node* node = m.node.get()) node->delete_later();
    // Summons and every drop on the ground in it, whoever owns them, go with the instance.
    if (_server_hooks.free_zone) _server_hooks.free_zone(zone);
}

// Shared end of a requested leave and a disconnection. When the peer was not a member, nothing is
// logged, notified or freed, so a repeated leave is harmless.
void DungeonManager::log_leave(const std::string& zone, int peer, const DungeonInstances::Leave& left) {
    if (!left.left) return;
    engine::log_info(
        format_text("[DUNGEON] pair %d quitte %s (%d restants)", peer, zone.c_str(), static_cast<int>(left.remaining)));
    ArenaInstanceHooks* arena = is_arena_zone(zone) ? arena_hooks() : nullptr;
    if (arena) arena->on_member_left(zone, peer);
    // The arena hears of the member's leave first, then of the closing, and both before
    // free_cleaned removes the units, so its rules run while the nodes still exist.
    if (left.cleaned && arena) arena->on_instance_closed(zone);
    if (!left.cleaned) return;
    free_cleaned(zone, left);
    engine::log_info(format_text("[DUNGEON] instance %s nettoyée", zone.c_str()));
    const std::string base = strip_instance_key(zone);
    // With the instance gone, the peers of its key get a fresh difficulty state. A zone ending in
    // ":g3" gives the key "g3".
    if (!is_arena_zone(base)) push_difficulty_state(base, instance_key_from_zone(zone));
}

void DungeonManager::server_leave_instance(const std::string& zone, int peer) {
    log_leave(zone, peer, _instances.leave(zone, peer));
}

void DungeonManager::handle_peer_disconnected(int peer) {
    // Only the solo key is forgotten, "p7" for peer 7. A choice made under a group key stays for
    // the members who remain.
    _difficulty.forget("p" + std::to_string(peer));
    // The per-peer times go too, so they neither pile up nor delay a later peer that gets the same
    // id.
    _last_set_msec.erase(peer);
    _last_records_msec.erase(peer);
    DungeonInstances::Leave left;
    // An empty zone means the peer was in no instance. Otherwise the disconnection follows the
    // same path as a normal leave, cleaning included.
    const std::string zone = _instances.release(peer, &left);
    if (!zone.empty()) log_leave(zone, peer, left);
}

bool DungeonManager::apply_pending_reject(int peer) {
    auto zone = _instances.take_pending_reject(peer);
    // False when no reject was stored, when no hook is installed, or when the avatar could not be
    // sent.
    return zone && _server_hooks.send_out && _server_hooks.send_out(peer, *zone);
}

const engine::RemoteMethodTable& DungeonManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built once, on the first call. Each name must match the text used by the sending calls
    // above, since the text alone links the two. Answers are marked server_only; requests keep the
    // default access and rely on client_sender.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<DungeonManager>()
            .add("_request_use_key", &DungeonManager::_request_use_key)
            .add("_key_accepted", &DungeonManager::_key_accepted, RemoteAccess::server_only)
            .add("_request_enter_instance", &DungeonManager::_request_enter_instance)
            .add("_request_leave_instance", &DungeonManager::_request_leave_instance)
            .add("_request_difficulty_state", &DungeonManager::_request_difficulty_state)
            .add("_request_set_difficulty", &DungeonManager::_request_set_difficulty)
            .add("_receive_difficulty_state", &DungeonManager::_receive_difficulty_state, RemoteAccess::server_only)
            .add("_receive_timer", &DungeonManager::_receive_timer, RemoteAccess::server_only)
            .add("_request_records", &DungeonManager::_request_records)
            .add("_receive_records", &DungeonManager::_receive_records, RemoteAccess::server_only)
            .add("_request_passage", &DungeonManager::_request_passage);
    return table;
}

}  // namespace velmora::game
