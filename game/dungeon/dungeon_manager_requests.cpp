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

DungeonManager* DungeonManager::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<DungeonManager*>(tree->root()->find_child(NODE_NAME));
}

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
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
    if (!s || !s->has_transport() || s->is_server()) return false;
    return s->call_remote_to(Transport::SERVER_PEER, from, method, args...);
}
}  // namespace

void DungeonManager::request_use_key(const std::string& npc_name) {
    if (npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    send_to_server(this, "_request_use_key", npc_name);
}

void DungeonManager::_key_accepted(const std::string& npc_name) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || s->sender_id() != Transport::SERVER_PEER || !tree()) return;
    // The gatekeeper shown now carries on; when it is gone the pass waits for a later entry.
    for (engine::Node* npc : tree()->nodes_in_group(KeyedEntrance::GROUP))
        if (npc->name() == npc_name)
            if (auto* entrance = dynamic_cast<KeyedEntrance*>(npc)) {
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
    send_to_server(this, "_request_leave_instance", zone);
}

// --- server ------------------------------------------------------------------------------

void DungeonManager::_request_use_key(const std::string& npc_name) {
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX || !_server_hooks.take_keys) return;
    const std::string dungeon = _server_hooks.take_keys(peer, npc_name);
    if (dungeon.empty() || !dungeon_row(dungeon)) return;
    _instances.grant_pass(peer, dungeon);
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

bool DungeonManager::server_enter_instance(const std::string& zone, int peer) {
    const int group = _groups->instance_group(peer);
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    const DungeonInstances::Entry entry = _instances.enter(zone, peer, instance_key_for(group, peer), now);
    if (!entry.allowed) {
        const std::string out = return_scene_of(zone);
        if (!_server_hooks.send_out || !_server_hooks.send_out(peer, out)) _instances.set_pending_reject(peer, out);
        return false;
    }
    const DungeonInstances::Instance* record = _instances.instance(zone);
    if (entry.created)
        engine::log_info(format_text("[DUNGEON] instance %s créée (difficulté %d)", zone.c_str(), record->difficulty));
    if (entry.joined)
        engine::log_info(format_text("[DUNGEON] pair %d entre dans %s (%d membres)", peer, zone.c_str(),
                                     static_cast<int>(record->members.size())));
    return true;
}

void DungeonManager::log_leave(const std::string& zone, int peer, const DungeonInstances::Leave& left) {
    if (!left.left) return;
    engine::log_info(
        format_text("[DUNGEON] pair %d quitte %s (%d restants)", peer, zone.c_str(), static_cast<int>(left.remaining)));
    if (left.cleaned) engine::log_info(format_text("[DUNGEON] instance %s nettoyée", zone.c_str()));
}

void DungeonManager::server_leave_instance(const std::string& zone, int peer) {
    log_leave(zone, peer, _instances.leave(zone, peer));
}

void DungeonManager::handle_peer_disconnected(int peer) {
    DungeonInstances::Leave left;
    const std::string zone = _instances.release(peer, &left);
    if (!zone.empty()) log_leave(zone, peer, left);
}

bool DungeonManager::apply_pending_reject(int peer) {
    auto zone = _instances.take_pending_reject(peer);
    return zone && _server_hooks.send_out && _server_hooks.send_out(peer, *zone);
}

const engine::RemoteMethodTable& DungeonManager::remote_methods() const {
    using engine::RemoteAccess;
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<DungeonManager>()
            .add("_request_use_key", &DungeonManager::_request_use_key)
            .add("_key_accepted", &DungeonManager::_key_accepted, RemoteAccess::server_only)
            .add("_request_enter_instance", &DungeonManager::_request_enter_instance)
            .add("_request_leave_instance", &DungeonManager::_request_leave_instance);
    return table;
}

}  // namespace velmora::game
