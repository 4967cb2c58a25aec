// PartyManager: the server's groups and the client's view of its own.
#include "game/community/party_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/json_value.hpp"
#include "game/net/call_sender.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/loc.hpp"
#include "game/zone/sound_fx.hpp"

namespace velmora::game {

using engine::Transport;
using engine::Variant;
using engine::Vec2;

namespace {
// The position of each value matters: _send unpacks the array by index, so the order given here
// must match the branch of _send for that method.
Variant args_of(std::initializer_list<Variant> list) {
    Variant out = Variant::array();
    for (const Variant& v : list) out.push_back(v);
    return out;
}

// Returns false without sending when there is no session or transport, or when this peer is itself
// the server. The request methods below ignore the result, so a request made in those states
// simply has no effect.
template <class... A>
bool send_to_server(engine::Node* from, const char* method, const A&... args) {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(from);
    if (!s || !s->has_transport() || s->is_server()) return false;
    return s->call_remote_to(Transport::SERVER_PEER, from, method, args...);
}

// A finite point of a message, or nothing.
std::optional<Vec2> point_of(const Variant& value) {
    // Two shapes are read: an object with "x" and "y", or an array of exactly two elements. An
    // array of three leaves both pointers null, so it yields nothing, as does any other type.
    if (!value.is_object() && !value.is_array()) return std::nullopt;
    const Variant* x = value.is_object() ? JsonValue::member(value, "x") : value.size() == 2 ? &value[0] : nullptr;
    const Variant* y = value.is_object() ? JsonValue::member(value, "y") : value.size() == 2 ? &value[1] : nullptr;
    std::optional<double> px = x ? JsonValue::to_real(*x) : std::nullopt;
    std::optional<double> py = y ? JsonValue::to_real(*y) : std::nullopt;
    if (!px || !py) return std::nullopt;
    return Vec2(*px, *py);
}

Variant point_value(Vec2 p) { return Variant{{"x", p.x}, {"y", p.y}}; }
}  // namespace

// Updates must be on, because update() sends the periodic vitals report and refreshes the marks.
PartyManager::PartyManager() : engine::Node(NODE_NAME) { set_update_enabled(true); }
PartyManager::~PartyManager() = default;

// Null when the node is null, is outside a tree, or the root has no child of that name and type,
// so callers have to check the result.
PartyManager* PartyManager::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<PartyManager*>(tree->root()->find_child(NODE_NAME));
}

// The pointer leads into the constant SIGNALS table, so it stays valid for the whole run. An
// unknown id gives null, which try_signal and _receive_signal use to reject a message.
const PartyManager::SignalRow* PartyManager::signal_info(std::string_view id) {
    for (const SignalRow& row : SIGNALS)
        if (id == row.id) return &row;
    return nullptr;
}

// The empty string is not in the table and counts as invalid. try_set_mark therefore tests for it
// separately, since there it means "remove the mark".
bool PartyManager::is_valid_mark(std::string_view id) {
    return std::any_of(std::begin(MARKS), std::end(MARKS), [&](const MarkRow& row) { return id == row.id; });
}

std::string PartyManager::ping_sound(std::string_view id) { return std::string(PING_DIR) + "ping_" + std::string(id); }

// The id becomes part of a file path, so an unlisted id gives an empty string instead of a path.
// "lune" gives "Art/ui/marqueurs/lune.png".
std::string PartyManager::mark_image(std::string_view id) {
    if (!is_valid_mark(id)) return {};
    return std::string(MARK_DIR) + std::string(id) + ".png";
}

// --- roles ----------------------------------------------------------------------------------

bool PartyManager::_is_server() const { return _hooks.outbox || CallSender::serving(this); }

int PartyManager::_server_sender() const { return CallSender::client(this); }

bool PartyManager::_from_server() const { return CallSender::from_server(this); }

// The clock for the server's intervals. The hook wins over the tree's clock, and outside a tree
// the time is 0. The interval checks also test now >= last, so a clock that steps back lets a
// request through instead of blocking it until the old time is reached again.
int64_t PartyManager::_now() const {
    if (_hooks.now_ms) return _hooks.now_ms();
    return tree() ? tree()->clock().ticks_msec() : 0;
}

std::string PartyManager::_name(int peer) const {
    std::string name = _hooks.name_of ? _hooks.name_of(peer) : std::string();
    return name.empty() ? "?" : name;
}

// Carries every message from the server to a client. The outbox hook, when set, receives the raw
// array and the session is not touched. Otherwise each branch turns the array back into the typed
// arguments of that remote method. A new client-bound method needs its own branch here, or its
// messages are dropped without a sign.
void PartyManager::_send(int peer, const char* method, Variant args) {
    if (_hooks.outbox) {
        _hooks.outbox(peer, method, args);
        return;
    }
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return;
    // Copied into a string so that the comparisons below look at the text and not at the pointer.
    const std::string m = method;
    if (m == "_receive_invite")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<std::string>());
    else if (m == "_invite_result")
        s->call_remote_to(peer, this, m, args[0].get<bool>(), args[1].get<std::string>());
    else if (m == "_send_group_state")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1], args[2].get<int>(), args[3].get<std::string>(),
                          args[4]);
    else if (m == "_receive_signal")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1].get<std::string>(), args[2]);
    else if (m == "_receive_member_stats")
        s->call_remote_to(peer, this, m, args[0].get<int>(), args[1]);
}

// --- server: tables -------------------------------------------------------------------------

int PartyManager::group_of(int peer) const {
    // Group ids start at 1, so -1 is never a key of _groups. Callers rely on this: they look the
    // result up directly and let the failed find reject an ungrouped peer.
    auto it = _peer_group.find(peer);
    return it == _peer_group.end() ? -1 : it->second;
}

// The pointer leads into _groups and dies with the group: do not keep it across try_leave, which
// may erase the entry.
const PartyManager::Group* PartyManager::group(int id) const {
    auto it = _groups.find(id);
    return it == _groups.end() ? nullptr : &it->second;
}

// An ungrouped peer gives an empty list, not a list of itself; callers that need the peer add it.
// The result is a copy, so it may be walked while the group changes.
std::vector<int> PartyManager::get_group_members(int peer) const {
    const Group* g = group(group_of(peer));
    return g ? g->members : std::vector<int>{};
}

// A peer without a group counts as its own leader here, unlike the client's is_leader(), which is
// false without a group.
bool PartyManager::is_peer_leader(int peer) const {
    const Group* g = group(group_of(peer));
    return !g || g->leader == peer;
}

int PartyManager::pending_invite_of(int target) const {
    auto it = _pending_invites.find(target);
    return it == _pending_invites.end() ? 0 : it->second;
}

Variant PartyManager::rows() const {
    Variant out = Variant::array();
    for (const auto& [id, g] : _groups) {
        Variant members = Variant::array();
        for (int peer : g.members) {
            auto name = g.names.find(peer);
            members.push_back(name == g.names.end() ? std::string("?") : name->second);
        }
        auto leader = g.names.find(g.leader);
        out.push_back(Variant{
            {"id", id}, {"leader", leader == g.names.end() ? std::string("?") : leader->second}, {"members", members}});
    }
    return out;
}

// Size is counted in characters, not players: each peer is 1 plus its heroes, and a negative hero
// count is taken as 0. Peers with 2 and 0 heroes make 3 + 1 = 4.
int PartyManager::_characters_of(const std::vector<int>& peers) const {
    int n = 0;
    for (int peer : peers) n += 1 + std::max(0, _hooks.hero_count ? _hooks.hero_count(peer) : 0);
    return n;
}

// --- server: invitations --------------------------------------------------------------------

void PartyManager::try_invite(int target, int sender) {
    if (target == sender || !_is_server()) return;
    // Only a player in the world invites, once per interval.
    if (!_hooks.has_avatar || !_hooks.has_avatar(sender)) return;
    // With a last attempt at 10000 ms, one at 11999 is dropped silently and one at 12000 goes on.
    const int64_t now = _now();
    auto last = _last_invite_ms.find(sender);
    if (last != _last_invite_ms.end() && now >= last->second && now - last->second < INVITE_INTERVAL_MS) return;
    // Recorded before the checks that can refuse, so a refused invitation uses up the interval
    // too.
    _last_invite_ms[sender] = now;
    auto refuse = [&](const char* reason) { _send(sender, "_invite_result", args_of({false, reason})); };
    if (!_hooks.has_avatar(target)) return refuse(NOT_CONNECTED);
    if (_hooks.is_ignoring && _hooks.is_ignoring(target, sender)) return refuse(IGNORED);
    if (group_of(target) >= 0) return refuse(ALREADY_GROUPED);
    // An inviter without a group counts alone, since the group is created only on acceptance. If
    // the inviter's side has 5 characters, a target without heroes makes 6 and is allowed, while
    // one with a single hero makes 7 and is refused.
    std::vector<int> side = get_group_members(sender);
    if (side.empty()) side.push_back(sender);
    if (_characters_of(side) + _characters_of({target}) > MAX_PARTY_SIZE) return refuse(GROUP_FULL);
    // The same invitation is not sent again while the target has it open.
    if (pending_invite_of(target) == sender) return;
    // One slot per target: an invitation from somebody else replaces the earlier one, and an
    // answer to the replaced inviter no longer matches in try_resolve_invite_response.
    _pending_invites[target] = sender;
    _send(target, "_receive_invite", args_of({sender, _name(sender)}));
}

void PartyManager::try_resolve_invite_response(int inviter, int target, bool accepted) {
    if (!_is_server()) return;
    // The inviter named in the answer counts only if it is the one recorded for this target, so
    // nobody can join a group without an open invitation to it.
    auto it = _pending_invites.find(target);
    if (it == _pending_invites.end() || it->second != inviter) return;
    // Erased before the remaining checks, so an answer is used up whether it is accepted, declined
    // or fails below, and the same inviter can then ask again.
    _pending_invites.erase(it);
    // The target may have joined another group while the invitation was open, so this is tested
    // again here.
    if (!accepted || group_of(target) >= 0) return;
    if (!_hooks.has_avatar || !_hooks.has_avatar(inviter) || !_hooks.has_avatar(target)) return;
    // The size is counted again because members or heroes may have been added on either side since
    // the invitation.
    std::vector<int> side = get_group_members(inviter);
    if (side.empty()) side.push_back(inviter);
    if (_characters_of(side) + _characters_of({target}) > MAX_PARTY_SIZE) {
        // Told, so that the player does not wait for a group that will not come.
        _send(target, "_invite_result", args_of({false, GROUP_FULL}));
        return;
    }
    int id = group_of(inviter);
    if (id < 0) {
        // The counter only goes up, so a dissolved group's id is not given to a later one. That
        // matters because the id also forms the instance key "g<id>".
        id = ++_next_group_id;
        Group& created = _groups[id];
        created.members = {inviter};
        created.leader = inviter;
        created.names[inviter] = _name(inviter);
        _peer_group[inviter] = id;
    }
    // From here _groups, _peer_group, members and names must all agree about the target before the
    // broadcast reads them. Appending at the end keeps members in join order.
    Group& g = _groups[id];
    g.members.push_back(target);
    g.names[target] = _name(target);
    _peer_group[target] = id;
    _broadcast_group(id, engine::format_text(JOINED, g.names[target].c_str()));
}

// Sends the complete state, not a difference, so a client can replace its view outright. Call it
// after the tables are changed. An empty notice updates the clients without showing a message.
void PartyManager::_broadcast_group(int group_id, const std::string& notice_text) {
    const Group* g = group(group_id);
    if (!g) return;
    // An array of [peer, name] pairs rather than an object, so that the join order reaches the
    // clients.
    Variant names = Variant::array();
    for (int peer : g->members) {
        auto name = g->names.find(peer);
        names.push_back(Variant::array({peer, name == g->names.end() ? std::string("?") : name->second}));
    }
    // Object keys are text, so the peer id is written as a string: "lune" on peer 7 travels as
    // {"7": "lune"}, and _send_group_state parses the key back to a number.
    Variant marks = Variant::object();
    for (const auto& [peer, mark] : g->marks) marks[std::to_string(peer)] = mark;
    for (int peer : g->members)
        _send(peer, "_send_group_state", args_of({group_id, names, g->leader, notice_text, marks}));
}

// Group id -1 with empty lists is how a client learns that it has no group; it goes through the
// same handler as a normal state.
void PartyManager::_send_empty_state(int peer, const std::string& notice_text) {
    _send(peer, "_send_group_state", args_of({-1, Variant::array(), -1, notice_text, Variant::object()}));
}

// Shared by leaving, kicking and disconnecting. It checks no rights itself: a kick must come
// through try_kick, which does. An ungrouped peer has id -1, finds no entry and changes nothing.
void PartyManager::try_leave(int peer, bool kicked) {
    const int id = group_of(peer);
    auto found = _groups.find(id);
    if (found == _groups.end()) return;
    Group& g = found->second;
    auto name_it = g.names.find(peer);
    // Copied before the entry is erased below, because the notice to the others still needs it.
    const std::string name = name_it == g.names.end() ? std::string("?") : name_it->second;
    g.members.erase(std::remove(g.members.begin(), g.members.end(), peer), g.members.end());
    g.names.erase(peer);
    g.marks.erase(peer);
    _peer_group.erase(peer);
    // With the has_avatar hook set, a peer without an avatar is not told; without the hook the
    // message is sent regardless.
    if (!_hooks.has_avatar || _hooks.has_avatar(peer)) _send_empty_state(peer, kicked ? YOU_KICKED : YOU_LEFT);
    // A group needs at least two players. When one of two leaves, the other is released and told,
    // and only then is the entry erased, since g and the loop refer into it.
    if (g.members.size() <= 1) {
        for (int rest : g.members) {
            _peer_group.erase(rest);
            _send_empty_state(rest, DISSOLVED);
        }
        _groups.erase(found);
        // Uses the id copied at the top, as the iterator is no longer valid after the erase. Group
        // 4 gives the key "g4".
        if (_hooks.forget_instance) _hooks.forget_instance("g" + std::to_string(id));
        return;
    }
    std::string text = engine::format_text(kicked ? KICKED : LEFT, name.c_str());
    if (g.leader == peer) {
        // Members are in join order, so leadership passes to the longest-standing one: if 3 leads
        // [3, 8, 5] and leaves, 8 takes over.
        g.leader = g.members.front();
        text += engine::format_text(NEW_LEADER, g.names[g.leader].c_str());
    }
    _broadcast_group(id, text);
}

void PartyManager::try_kick(int sender, int target) {
    const int id = group_of(sender);
    const Group* g = group(id);
    // Only the leader kicks, only within the same group, and not itself. The null test comes first
    // because an ungrouped sender has no group to read.
    if (!g || sender == target || g->leader != sender || group_of(target) != id) return;
    try_leave(target, true);
}

void PartyManager::try_promote(int sender, int target) {
    const int id = group_of(sender);
    auto found = _groups.find(id);
    if (found == _groups.end() || sender == target || found->second.leader != sender || group_of(target) != id) return;
    // Only the leader field changes; the member order stays, so a later succession still follows
    // who joined first.
    found->second.leader = target;
    _broadcast_group(id, engine::format_text(PROMOTED, found->second.names[target].c_str()));
}

void PartyManager::handle_peer_disconnected(int peer) {
    _last_signal_ms.erase(peer);
    _last_mark_ms.erase(peer);
    _last_stats_ms.erase(peer);
    _last_invite_ms.erase(peer);
    _pending_invites.erase(peer);
    // The erase above removes the invitation the peer had received; this loop removes those it had
    // sent. Erasing returns the next iterator, which keeps the walk valid.
    for (auto it = _pending_invites.begin(); it != _pending_invites.end();)
        it = it->second == peer ? _pending_invites.erase(it) : std::next(it);
    try_leave(peer, false);
}

// --- server: marks, signals, stats ------------------------------------------------------------

void PartyManager::try_set_mark(int sender, int target, const std::string& mark_id) {
    // Every member may set marks, not just the leader, and may mark itself. An ungrouped sender is
    // stopped by the failed find, before the two -1 ids could compare as equal.
    const int id = group_of(sender);
    auto found = _groups.find(id);
    if (found == _groups.end() || group_of(target) != id) return;
    if (!mark_id.empty() && !is_valid_mark(mark_id)) return;
    Group& g = found->second;
    auto held = g.marks.find(target);
    // A request that changes nothing is dropped, as is one too soon after the last.
    if (mark_id.empty() ? held == g.marks.end() : (held != g.marks.end() && held->second == mark_id)) return;
    const int64_t now = _now();
    auto last = _last_mark_ms.find(sender);
    if (last != _last_mark_ms.end() && now >= last->second && now - last->second < MARK_MIN_INTERVAL_MS) return;
    // Recorded only once the request is known to change something, so dropped requests do not push
    // the next allowed time further away.
    _last_mark_ms[sender] = now;
    if (mark_id.empty()) {
        g.marks.erase(target);
    } else {
        // A mark id sits on at most one member. If 3 holds "lune" and it is given to 5, it is
        // taken from 3 first. The assignment below replaces whatever mark the target had, so each
        // member also has at most one.
        for (auto it = g.marks.begin(); it != g.marks.end();)
            it = it->second == mark_id ? g.marks.erase(it) : std::next(it);
        g.marks[target] = mark_id;
    }
    _broadcast_group(id, "");
}

void PartyManager::try_signal(int sender, const std::string& signal_id, const Variant& point) {
    const SignalRow* row = signal_info(signal_id);
    if (!row || !_hooks.position_of) return;
    // The sender's position comes from the server's hook, not from the message; without one there
    // is nothing to measure from and the signal is dropped.
    const std::optional<Vec2> at = _hooks.position_of(sender);
    if (!at) return;
    const int64_t now = _now();
    auto last = _last_signal_ms.find(sender);
    if (last != _last_signal_ms.end() && now >= last->second && now - last->second < SIGNAL_MIN_INTERVAL_MS) return;
    Vec2 where = *at;
    // Only point signals use the point sent by the client, and it must lie within 1400 of the
    // sender. From (0, 0), the point (900, 1000) is about 1345 away and passes; (1000, 1000) is
    // about 1414 away and is dropped. Other signals ignore the point and keep the sender's
    // position.
    if (row->at_point) {
        const std::optional<Vec2> p = point_of(point);
        if (!p || (*p - *at).length() > PING_MAX_DISTANCE) return;
        where = *p;
    }
    _last_signal_ms[sender] = now;
    // The sender is among the members and gets its own signal back through the same path. Without
    // a group it is the only recipient.
    std::vector<int> recipients = get_group_members(sender);
    if (recipients.empty()) recipients.push_back(sender);
    const std::string zone = _hooks.zone_of ? _hooks.zone_of(sender) : std::string();
    for (int peer : recipients) {
        // Members without a position or in another zone are skipped. Without the zone_of hook
        // zones are not compared.
        if (!_hooks.position_of(peer)) continue;
        if (_hooks.zone_of && _hooks.zone_of(peer) != zone) continue;
        _send(peer, "_receive_signal", args_of({sender, signal_id, point_value(where)}));
    }
}

void PartyManager::relay_member_stats(int sender, const Variant& data) {
    if (!data.is_object() || group_of(sender) < 0 || !_hooks.has_avatar || !_hooks.has_avatar(sender)) return;
    const int64_t now = _now();
    auto last = _last_stats_ms.find(sender);
    if (last != _last_stats_ms.end() && now >= last->second && now - last->second < STATS_RELAY_INTERVAL_MS) return;
    // Rebuilt from the known keys only, each a finite number in range.
    Variant record = Variant::object();
    for (const char* key : {"vitality", "max_vitality", "mana", "max_mana"}) {
        const Variant* v = JsonValue::member(data, key);
        std::optional<double> value = v ? JsonValue::to_real(*v) : std::nullopt;
        // One missing or out-of-range value drops the whole report, so members do not receive a
        // partly filled record. The interval has not been started yet, so the next report can pass
        // at once.
        if (!value || *value < 0.0 || *value > STAT_MAX) return;
        record[key] = *value;
    }
    const Variant* level_v = JsonValue::member(data, "level");
    std::optional<int64_t> level = level_v ? JsonValue::to_int64(*level_v) : std::nullopt;
    if (!level || *level < 1 || *level > LEVEL_MAX) return;
    record["level"] = *level;
    _last_stats_ms[sender] = now;
    // Zone and look are added from the server's hooks; values under these names in the client's
    // report are not copied.
    if (_hooks.zone_of) record["zone"] = _hooks.zone_of(sender);
    if (_hooks.look_of) record["look"] = _hooks.look_of(sender);
    for (int peer : get_group_members(sender))
        if (peer != sender) _send(peer, "_receive_member_stats", args_of({sender, record}));
}

// --- server-bound handlers -------------------------------------------------------------------

void PartyManager::_request_invite(int target) {
    // The acting peer is taken from the call itself, not from an argument, and 0 means there is no
    // valid sender and drops the request. The other request handlers follow the same pattern.
    if (const int peer = _server_sender()) try_invite(target, peer);
}
void PartyManager::_request_invite_response(int inviter, bool accepted) {
    // The roles are swapped here: the sender of the answer is the target, and the argument names
    // the inviter.
    if (const int peer = _server_sender()) try_resolve_invite_response(inviter, peer, accepted);
}
void PartyManager::_request_leave() {
    if (const int peer = _server_sender()) try_leave(peer, false);
}
void PartyManager::_request_kick(int target) {
    if (const int peer = _server_sender()) try_kick(peer, target);
}
void PartyManager::_request_promote(int target) {
    if (const int peer = _server_sender()) try_promote(peer, target);
}
void PartyManager::_request_set_mark(int target, const std::string& mark_id) {
    // Bounds the text before any lookup. The longest id in the two tables, "rassemblement", has 13
    // characters.
    if (mark_id.size() > 32) return;
    if (const int peer = _server_sender()) try_set_mark(peer, target, mark_id);
}
void PartyManager::_request_signal(const std::string& signal_id, const Variant& world_pos) {
    if (signal_id.size() > 32) return;
    if (const int peer = _server_sender()) try_signal(peer, signal_id, world_pos);
}
void PartyManager::_report_member_stats(const Variant& data) {
    if (const int peer = _server_sender()) relay_member_stats(peer, data);
}

// --- client ---------------------------------------------------------------------------------

int PartyManager::own_peer() const {
    const NetworkManager* network = NetworkManager::of(this);
    return network ? network->own_peer_id() : 0;
}

// The -1 test is needed on its own: the result must be false without a group, whatever the two ids
// hold.
bool PartyManager::is_leader() const { return my_group_id != -1 && my_leader == own_peer(); }

void PartyManager::request_invite(int target_peer) { send_to_server(this, "_request_invite", target_peer); }
void PartyManager::answer_invite(int inviter_peer, bool accepted) {
    send_to_server(this, "_request_invite_response", inviter_peer, accepted);
}
void PartyManager::request_leave() { send_to_server(this, "_request_leave"); }
void PartyManager::request_kick(int target_peer) { send_to_server(this, "_request_kick", target_peer); }
void PartyManager::request_promote(int target_peer) { send_to_server(this, "_request_promote", target_peer); }
void PartyManager::request_set_mark(int target_peer, const std::string& mark_id) {
    send_to_server(this, "_request_set_mark", target_peer, mark_id);
}
void PartyManager::request_signal(const std::string& signal_id, Vec2 world_point) {
    if (!std::isfinite(world_point.x) || !std::isfinite(world_point.y)) return;
    send_to_server(this, "_request_signal", signal_id, point_value(world_point));
}

void PartyManager::_receive_invite(int inviter, const std::string& name) {
    // Nothing is stored on the client; the player's decision goes back through answer_invite with
    // the same inviter id.
    if (!_from_server()) return;
    invite_received.emit(inviter, name);
}

void PartyManager::_invite_result(bool success, const std::string& reason) {
    // Only failures with a reason are shown. A successful join is announced by the notice of the
    // group state instead.
    if (!_from_server() || success || reason.empty()) return;
    notice.emit(Loc::translate_message(reason));
}

void PartyManager::_send_group_state(int group_id, const Variant& names, int leader, const std::string& notice_text,
                                     const Variant& marks) {
    if (!_from_server()) return;
    // The whole view is replaced, so anything absent from the message is gone afterwards. The
    // server sends this after every change to the group, and with group id -1 when the player no
    // longer has one.
    my_group_id = group_id;
    my_leader = leader;
    my_members.clear();
    if (names.is_array())
        for (const Variant& entry : names) {
            if (!entry.is_array() || entry.size() != 2) continue;
            std::optional<int64_t> peer = JsonValue::to_int64(entry[0]);
            std::optional<std::string> name = JsonValue::to_text(entry[1], 256);
            // The range is tested on the 64-bit value before the cast to int. A malformed entry is
            // skipped and the others are kept.
            if (peer && name && *peer > 0 && *peer <= INT32_MAX)
                my_members.emplace_back(static_cast<int>(*peer), *name);
            // Every player counts as at least one character, so a group within the limit never has
            // more than 6 entries.
            if (my_members.size() >= static_cast<size_t>(MAX_PARTY_SIZE)) break;
        }
    my_marks.clear();
    if (marks.is_object())
        for (auto it = marks.begin(); it != marks.end(); ++it) {
            char* end = nullptr;
            const long peer = std::strtol(it.key().c_str(), &end, 10);
            // The key must be a number to its last character: "12x" stops at the x and is skipped,
            // and an empty key parses as 0, which the test for a positive id rejects.
            if (end && *end == '\0' && peer > 0 && peer <= INT32_MAX && it.value().is_string() &&
                is_valid_mark(it.value().get<std::string>()))
                my_marks[static_cast<int>(peer)] = it.value().get<std::string>();
        }
    // Vitals of peers who are no longer members are dropped, while those of remaining members
    // survive until their next report.
    for (auto it = member_stats.begin(); it != member_stats.end();) {
        const int peer = it->first;
        const bool member = std::any_of(my_members.begin(), my_members.end(), [&](auto& m) { return m.first == peer; });
        it = member ? std::next(it) : member_stats.erase(it);
    }
    // Emitted only when group, members, marks and vitals all match the new state, since listeners
    // may read any of them.
    party_changed.emit();
    _apply_marks();
    if (!notice_text.empty()) notice.emit(Loc::translate_message(notice_text));
}

void PartyManager::_receive_signal(int sender, const std::string& signal_id, const Variant& world_pos) {
    if (!_from_server()) return;
    const SignalRow* row = signal_info(signal_id);
    const std::optional<Vec2> pos = point_of(world_pos);
    if (!row || !pos) return;
    // A signal tied to its sender replaces the sender's earlier one of that kind, as both would be
    // drawn at the same avatar. Point signals are left to pile up until they expire.
    if (!row->at_point) {
        active_signals.erase(std::remove_if(active_signals.begin(), active_signals.end(),
                                            [&](const LiveSignal& s) {
                                                const SignalRow* r = signal_info(s.id);
                                                return s.sender == sender && r && !r->at_point;
                                            }),
                             active_signals.end());
    }
    // Stamped with this client's clock, the same one live_signals() compares with, so the server's
    // time plays no part in expiry.
    active_signals.push_back({sender, signal_id, *pos, tree() ? tree()->clock().ticks_msec() : 0});
    // A ping on the ground is heard once, wherever the listener stands.
    if (row->at_point)
        if (NetworkManager* network = NetworkManager::of(this); network && network->players_root)
            SoundFX::play_global(network->players_root, ping_sound(signal_id));
    signal_received.emit(sender, signal_id, *pos);
}

void PartyManager::_receive_member_stats(int peer, const Variant& data) {
    if (!_from_server() || !data.is_object()) return;
    // Vitals travel unreliably and may arrive after the group state that removed the peer. Without
    // this test such a late message would bring the dropped entry back.
    if (std::none_of(my_members.begin(), my_members.end(), [&](auto& m) { return m.first == peer; })) return;
    member_stats[peer] = data;
    member_stats_changed.emit(peer);
}

// Expired signals are removed on reading; nothing else in this class times them out. One received
// at 10000 ms is still returned at 13999 and gone at 14000. The result is a copy.
std::vector<PartyManager::LiveSignal> PartyManager::live_signals() {
    const int64_t now = tree() ? tree()->clock().ticks_msec() : 0;
    active_signals.erase(std::remove_if(active_signals.begin(), active_signals.end(),
                                        [&](const LiveSignal& s) { return now - s.born_ms >= SIGNAL_DURATION_MS; }),
                         active_signals.end());
    return active_signals;
}

// Signals without a point follow the sender as it moves. If its avatar cannot be found, the
// position stored on arrival is used.
Vec2 PartyManager::signal_position(const LiveSignal& signal) const {
    const SignalRow* row = signal_info(signal.id);
    if (row && !row->at_point)
        if (const NetworkManager* network = NetworkManager::of(this))
            if (auto* avatar = dynamic_cast<engine::WorldNode*>(network->player_of(signal.sender)))
                return avatar->global_position();
    return signal.pos;
}

void PartyManager::reset_local_state() {
    my_group_id = -1;
    my_members.clear();
    my_leader = -1;
    member_stats.clear();
    my_marks.clear();
    active_signals.clear();
    // With the group id at -1 no avatar is due a mark, so this pass removes the mark nodes that
    // remain.
    _apply_marks();
    party_changed.emit();
}

// A null Variant means there is no avatar or no stats yet, and update() relies on that to try
// again. The keys must be the ones relay_member_stats looks for, as a missing one makes it drop
// the report.
Variant PartyManager::own_stats_report() const {
    const NetworkManager* network = NetworkManager::of(this);
    engine::Node* avatar = network ? network->player_of(network->own_peer_id()) : nullptr;
    CharacterStats* stats = avatar ? CharacterStats::of(avatar) : nullptr;
    if (!stats) return Variant();
    return Variant{{"vitality", stats->vitality},
                   {"max_vitality", stats->max_vitality},
                   {"mana", stats->mana},
                   {"max_mana", stats->max_mana},
                   {"level", stats->level}};
}

// Brings every player avatar in line with my_marks by adding, changing or removing its mark node.
// It can be repeated freely: when nothing has changed, only the position is set again.
void PartyManager::_apply_marks() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->players_root || network->is_dedicated_server) return;
    engine::Node* players = network->players_root;
    for (int i = 0; i < players->child_count(); ++i) {
        // Heroes stand under the same root but are not players: they are never marked.
        auto* avatar = dynamic_cast<engine::WorldNode*>(players->child(i));
        if (!avatar || !avatar->is_in_group("player") || avatar->is_queued_for_deletion()) continue;
        std::string wanted;
        if (my_group_id >= 0)
            if (auto it = my_marks.find(avatar->authority_peer()); it != my_marks.end()) wanted = it->second;
        auto* mark = dynamic_cast<engine::SpriteNode*>(avatar->find_child(MARK_NODE));
        // A node waiting for deletion is still found as a child. Treating it as absent makes a new
        // one, so a mark that is removed and set again at once does not vanish with the old node.
        if (mark && mark->is_queued_for_deletion()) mark = nullptr;
        if (wanted.empty()) {
            if (mark) mark->delete_later();
            continue;
        }
        if (!mark) {
            // The avatar owns the new node; mark is only a borrowed pointer for the rest of this
            // pass.
            mark = avatar->add_child(std::make_unique<engine::SpriteNode>(MARK_NODE));
            mark->set_centred(true);
            mark->set_z_relative(true);
            mark->set_z_index(10);
        }
        // The picture is loaded only when the mark changes.
        const std::string image = mark_image(wanted);
        if (mark->texture() != image) {
            mark->set_texture(image);
            const engine::Vec2 size = mark->texture_size();
            // Scaled by width to 22 units, with the same factor for height so the proportions
            // hold: a texture 64 wide gets 22 / 64 = 0.34375. A width of 0 keeps the scale at 1
            // and avoids dividing by zero.
            const double scale = size.x > 0 ? MARK_WORLD_SIZE / size.x : 1.0;
            mark->set_scale(engine::Vec2(scale, scale));
        }
        const CharacterStats* stats = CharacterStats::of(avatar);
        const engine::Vec2 bars = stats ? stats->bars_offset : engine::Vec2(0, -55);
        // Set on every pass, so a changed bars_offset is followed. The default offset (0, -55)
        // puts the mark at (0, -70).
        mark->set_position(bars - engine::Vec2(0, MARK_ABOVE_BARS));
    }
}

void PartyManager::update(double delta) {
    // Avatars that appear later (a member entering the zone) get their mark within a pass.
    if (my_group_id >= 0 || !my_marks.empty()) {
        _mark_pass_left -= delta;
        if (_mark_pass_left <= 0.0) {
            _mark_pass_left = MARK_REFRESH_INTERVAL;
            _apply_marks();
        }
    }
    if (my_group_id < 0) {
        // Kept at zero without a group, so the first report goes out on the first update after
        // joining instead of half a second later.
        _report_left = 0.0;
        return;
    }
    _report_left -= delta;
    if (_report_left > 0.0) return;
    Variant report = own_stats_report();
    // The timer is not restarted here, so while there is no avatar the report is tried again on
    // each update.
    if (report.is_null()) return;
    _report_left = STATS_REPORT_INTERVAL;
    send_to_server(this, "_report_member_stats", report);
}

const engine::RemoteMethodTable& PartyManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built once and shared. The names must match the strings used by send_to_server and _send.
    // Methods bound for clients are limited to the server, and their handlers check the sender
    // again. Vitals go unreliably but in order: a lost report is made good by the next one, and an
    // older one does not overwrite a newer.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<PartyManager>()
            .add("_request_invite", &PartyManager::_request_invite)
            .add("_request_invite_response", &PartyManager::_request_invite_response)
            .add("_request_leave", &PartyManager::_request_leave)
            .add("_request_kick", &PartyManager::_request_kick)
            .add("_request_promote", &PartyManager::_request_promote)
            .add("_request_set_mark", &PartyManager::_request_set_mark)
            .add("_request_signal", &PartyManager::_request_signal)
            .add("_report_member_stats", &PartyManager::_report_member_stats, RemoteAccess::anyone,
                 engine::Delivery::unreliable_ordered)
            .add("_receive_invite", &PartyManager::_receive_invite, RemoteAccess::server_only)
            .add("_invite_result", &PartyManager::_invite_result, RemoteAccess::server_only)
            .add("_send_group_state", &PartyManager::_send_group_state, RemoteAccess::server_only)
            .add("_receive_signal", &PartyManager::_receive_signal, RemoteAccess::server_only)
            .add("_receive_member_stats", &PartyManager::_receive_member_stats, RemoteAccess::server_only,
                 engine::Delivery::unreliable_ordered);
    return table;
}

}  // namespace velmora::game
