/*
 * Carries remote method calls between the nodes of a tree and the peers of one Transport. Outgoing
 * calls go through send_call, which validates them against the method's declaration, skips peers
 * behind a closed VisibilityGate, sends a full or compact frame and finally runs the method
 * locally if asked. Incoming events are drained by poll, where packets may first pass the call
 * budget before deliver_packet finds the node and invokes the method. Routes, peer ranks and the
 * budget's state belong to the current transport and are reset with it; without a transport the
 * session answers as a server with no peers.
 */
#include "engine/net/multiplayer_session.hpp"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/visibility_gate.hpp"

namespace velmora::engine {

namespace {
// Built on first use and shared by all sessions. It owns neither trees nor sessions, so each
// session must remove itself when destroyed.
std::unordered_map<const NodeTree*, MultiplayerSession*>& sessions() {
    static std::unordered_map<const NodeTree*, MultiplayerSession*> map;
    return map;
}

// Restores the running sender when a (possibly nested) call ends.
class SenderScope {
public:
    // If a method called by peer 5 makes a local call on the server, the slot changes to the
    // server's id and returns to 5 afterwards, even when an exception unwinds the scope.
    SenderScope(int& slot, int sender) : _slot(slot), _saved(slot) { _slot = sender; }
    ~SenderScope() { _slot = _saved; }
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;

private:
    int& _slot;
    int _saved;
};

// Collects the gates on a node and its ancestors, nearest first.
void collect_gates(const Node* target, std::vector<const VisibilityGate*>& out) {
    for (const Node* n = target; n; n = n->get_parent())
        if (auto* gates = VisibilityGate::gates_on(n))
            for (auto* g : *gates) out.push_back(g);
}
}  // namespace

MultiplayerSession::MultiplayerSession(NodeTree& tree) : _tree(tree), _drops(tree.clock()) {
    auto& map = sessions();
    if (map.count(&tree)) log_error("Réseau : une seconde session multijoueur remplace la première sur cet arbre.");
    map[&tree] = this;
}

MultiplayerSession::~MultiplayerSession() {
    clear_transport();
    auto& map = sessions();
    auto it = map.find(&_tree);
    // A later session may have taken this tree's place in the map; destroying the earlier one must
    // leave that entry alone.
    if (it != map.end() && it->second == this) map.erase(it);
}

MultiplayerSession* MultiplayerSession::of(const NodeTree* tree) {
    if (!tree) return nullptr;
    auto& map = sessions();
    auto it = map.find(tree);
    return it == map.end() ? nullptr : it->second;
}

MultiplayerSession* MultiplayerSession::of(const Node* node) { return node ? of(node->tree()) : nullptr; }

void MultiplayerSession::set_transport(std::unique_ptr<Transport> transport) {
    clear_transport();
    // clear_transport returns early when there was no transport, so routes are reset here too.
    // This moves the epoch on before the first transport is used.
    forget_routes();
    _transport = std::move(transport);
}

void MultiplayerSession::forget_routes() {
    // Route ids are also cached in _send_targets. A new epoch makes all those copies stale without
    // walking the table.
    ++_route_epoch;
    _route_ids.clear();
    _routes_told.clear();
    _routes_heard.clear();
}

void MultiplayerSession::clear_transport() {
    if (!_transport) return;
    // Moved out first, so anything that asks the session during close already finds no transport.
    // The object itself lives until this function returns.
    std::unique_ptr<Transport> old = std::move(_transport);
    old->close();
    forget_routes();
    _peer_rank.clear();
    if (_budget) _budget->clear();
    for (auto* spawner : ReplicatedSpawner::spawners_in(&_tree)) spawner->forget_all_peers();
}

void MultiplayerSession::poll() {
    if (!_transport) return;
    // Kept to recognise the transport after handlers have run. It must be compared with _transport
    // before being used again, because a handler may have destroyed the object it points to.
    Transport* polled = _transport.get();
    polled->poll();
    // The budget limits what clients ask of a server; a client runs the server's packets as they
    // come.
    const bool budgeted = _budget && polled->is_server();
    if (budgeted) {
        _budget->begin_frame(_tree.clock().ticks_msec());
        // What waited from earlier frames runs before anything newer from the same peer.
        for (auto& [peer, data] : _budget->take_ready()) {
            if (_transport.get() != polled) return;
            deliver_packet(peer, data);
        }
    }
    TransportEvent e;
    // A handler may remove or replace the transport; stop reading the old one then.
    while (_transport && _transport.get() == polled && polled->next_event(e)) {
        if (budgeted && e.kind == TransportEvent::Kind::packet)
            budgeted_packet(e);
        else
            handle_event(e);
    }
}

void MultiplayerSession::queue_flush() {
    // Many calls in one frame share a single deferred flush.
    if (_flush_queued || !_transport) return;
    _flush_queued = true;
    // Found again by its tree when the frame ends: the session may be gone by then.
    _tree.call_deferred([tree = &_tree] {
        MultiplayerSession* self = MultiplayerSession::of(tree);
        if (!self) return;
        // Lowered even if the transport has gone meanwhile, otherwise no later call could queue a
        // flush.
        self->_flush_queued = false;
        if (self->_transport) self->_transport->flush();
    });
}

void MultiplayerSession::set_call_budget(const CallBudget::Limits& limits) {
    // Replaces any previous budget, along with whatever it was counting or holding back.
    _budget = std::make_unique<CallBudget>(limits);
}

// Only the run verdict delivers the packet now. One told to wait comes back through take_ready in
// a later poll, and a cut closes the connection without delivering the packet that caused it.
void MultiplayerSession::budgeted_packet(TransportEvent& e) {
    switch (_budget->arrive(e.peer_id, e.data)) {
        case CallBudget::Verdict::run: deliver_packet(e.peer_id, e.data); break;
        case CallBudget::Verdict::cut:
            log_warn(
                format_text("Réseau : pair %d coupé : plus de %zu appels en attente (envoie plus vite que "
                            "%.0f appels par seconde).",
                            e.peer_id, _budget->limits().max_backlog, _budget->limits().per_second));
            _transport->disconnect_peer(e.peer_id, Transport::CLOSE_OVERLOADED, "Trop de messages.");
            break;
        case CallBudget::Verdict::wait:
        case CallBudget::Verdict::discard: break;
    }
}

void MultiplayerSession::handle_event(TransportEvent& e) {
    using Kind = TransportEvent::Kind;
    switch (e.kind) {
        case Kind::packet: deliver_packet(e.peer_id, e.data); break;
        case Kind::peer_connected:
            // Ranks only grow, so a peer id that is given out again ranks after its former holder.
            _peer_rank[e.peer_id] = _next_rank++;
            for (auto* spawner : ReplicatedSpawner::spawners_in(&_tree)) spawner->on_peer_connected(e.peer_id);
            peer_connected.emit(e.peer_id);
            break;
        case Kind::peer_disconnected:
            _last_close_code = e.close_code;
            _last_close_reason = e.close_reason;
            // The session's own records are cleared before the signal, so a handler of
            // peer_disconnected already finds the peer unranked and its routes forgotten.
            for (auto* spawner : ReplicatedSpawner::spawners_in(&_tree)) spawner->on_peer_disconnected(e.peer_id);
            VisibilityGate::forget_peer_in(&_tree, e.peer_id);
            _peer_rank.erase(e.peer_id);
            // Peer ids can be reused. A new holder inheriting this table would be sent short
            // frames for routes it was never told.
            _routes_told.erase(e.peer_id);
            if (_budget) _budget->forget(e.peer_id);
            peer_disconnected.emit(e.peer_id);
            break;
        case Kind::server_reached:
            server_reached.emit();
            // A server_reached handler may have removed the transport, in which case there is no
            // peer left to announce.
            if (_transport) peer_connected.emit(Transport::SERVER_PEER);
            break;
        case Kind::connection_failed:
            _last_close_code = e.close_code;
            _last_close_reason = e.close_reason;
            connection_failed.emit();
            break;
        case Kind::server_lost:
            _last_close_code = e.close_code;
            _last_close_reason = e.close_reason;
            for (auto* spawner : ReplicatedSpawner::spawners_in(&_tree)) spawner->forget_all_peers();
            // Ids have a meaning only on the connection that named them.
            _routes_heard.clear();
            peer_disconnected.emit(Transport::SERVER_PEER);
            server_lost.emit();
            break;
    }
}

// Without a transport this is the server's id, so is_authority holds for nodes the server owns and
// the same game code runs offline.
int MultiplayerSession::own_peer_id() const { return _transport ? _transport->own_peer_id() : Transport::SERVER_PEER; }

bool MultiplayerSession::is_server() const { return !_transport || _transport->is_server(); }

bool MultiplayerSession::is_authority(const Node* node) const {
    return node && node->authority_peer() == own_peer_id();
}

std::vector<int> MultiplayerSession::peers() const { return _transport ? _transport->peers() : std::vector<int>{}; }

bool MultiplayerSession::is_peer_connected(int peer_id) const { return _transport && _transport->has_peer(peer_id); }

uint64_t MultiplayerSession::peer_rank(int peer_id) const {
    auto it = _peer_rank.find(peer_id);
    // An unknown peer sorts after every ranked one. A client gets this value for the server too,
    // as server_reached stores no rank.
    return it == _peer_rank.end() ? UINT64_MAX : it->second;
}

size_t MultiplayerSession::bytes_waiting(int peer_id) const {
    return _transport ? _transport->bytes_waiting(peer_id) : 0;
}

PeerInfo MultiplayerSession::peer_info(int peer_id) const {
    return _transport ? _transport->peer_info(peer_id) : PeerInfo{};
}

void MultiplayerSession::disconnect_peer(int peer_id, int code, const std::string& reason) {
    if (_transport) _transport->disconnect_peer(peer_id, code, reason);
}

std::string MultiplayerSession::frame_path(const Node* node) {
    std::string p = node ? node->path() : std::string();
    // "/root/A/B" -> "A/B": every peer's root has the same name.
    const size_t second = p.find('/', 1);
    return second == std::string::npos ? std::string() : p.substr(second + 1);
}

// One closed gate on the node or any ancestor is enough to refuse. Clients are not filtered, as
// send_call lets them speak only to the server. send_call applies the same rule, but gathers the
// gates once for all recipients.
bool MultiplayerSession::can_address(const Node* target, int peer_id) const {
    if (!is_server()) return true;
    for (const Node* n = target; n; n = n->get_parent())
        if (auto* gates = VisibilityGate::gates_on(n))
            for (auto* g : *gates)
                if (!g->is_open_for(peer_id)) return false;
    return true;
}

// Caches per node what each call would otherwise recompute: the cast to RemoteCallable, the path
// and the methods used so far. The key is the life token's address, and the entry keeps the token
// so that the sweep can still read it after the node is freed.
MultiplayerSession::SendTarget& MultiplayerSession::send_target(Node* target) {
    const auto& life = target->life_token();
    auto [it, fresh] = _send_targets.try_emplace(life.get());
    SendTarget& entry = it->second;
    if (fresh) {
        entry.life = life;
        entry.callable = dynamic_cast<RemoteCallable*>(target);
        entry.path_version = _tree.path_version();
        entry.path = frame_path(target);
        // Entries of freed nodes go once the table has doubled since the last sweep.
        if (_send_targets.size() >= 2 * std::max<size_t>(_send_targets_kept, 64)) {
            // With 64 entries or fewer kept last time, the sweep runs at 128; with 100 kept, at
            // 200. The cost is thus spread over many insertions. The entry just added survives,
            // since its node is alive.
            std::erase_if(_send_targets, [](const auto& kept) { return kept.second.life->node == nullptr; });
            _send_targets_kept = _send_targets.size();
        }
        return _send_targets.at(life.get());
    }
    if (entry.path_version != _tree.path_version()) {
        entry.path_version = _tree.path_version();
        entry.path = frame_path(target);
        // A renamed or moved node needs another route, because routes are keyed by path. Epoch 0
        // makes send_call ask route_for again.
        for (auto& m : entry.methods) m.route_epoch = 0;
    }
    return entry;
}

// Searches the few methods already used on this node before the full declaration table. Returns
// null when the method is not declared or the node is not a RemoteCallable; such misses are not
// remembered.
MultiplayerSession::SendTarget::Method* MultiplayerSession::send_method(SendTarget& entry, std::string_view method) {
    for (auto& m : entry.methods)
        if (m.method->name == method) return &m;
    const RemoteMethod* found = entry.callable ? entry.callable->remote_methods().find(method) : nullptr;
    if (!found) return nullptr;
    entry.methods.push_back({found, 0, 0});
    return &entry.methods.back();
}

// False means the call itself was wrong: undeclared method, bad argument count, node outside this
// tree, or a call to oneself that may not run locally. True does not promise delivery, since a
// closed gate or a refused packet still gives true.
bool MultiplayerSession::send_call(Recipients who, int one_peer, const std::vector<int>* many, Node* target,
                                   std::string_view method, const Variant& args) {
    const bool in_tree = target && target->is_inside_tree() && target->tree() == &_tree;
    SendTarget* entry = in_tree ? &send_target(target) : nullptr;
    SendTarget::Method* slot = entry ? send_method(*entry, method) : nullptr;
    const RemoteMethod* m = slot ? slot->method : nullptr;
    // A node outside this tree gets no cache entry. The method is looked up anyway, so that the
    // error logged below names the real cause instead of calling the method undeclared.
    if (!m && target && !in_tree)
        if (auto* callable = dynamic_cast<RemoteCallable*>(target)) m = callable->remote_methods().find(method);
    if (!m) {
        log_error(format_text("Réseau : appel de la méthode distante non déclarée %.*s sur %s.",
                              static_cast<int>(method.size()), method.data(),
                              target ? target->path().c_str() : "(aucun nœud)"));
        return false;
    }
    if (!args.is_array() || args.size() != m->arity) {
        log_error(format_text("Réseau : %s attend %zu arguments, %zu donnés.", m->name.c_str(), m->arity,
                              args.is_array() ? args.size() : size_t{0}));
        return false;
    }
    if (!in_tree) {
        log_error(format_text("Réseau : %s appelée sur un nœud hors de l'arbre.", m->name.c_str()));
        return false;
    }
    const int self = own_peer_id();
    bool run_here = false;
    // A member buffer reused from call to call to spare an allocation, like _send_gates below;
    // both are cleared before being filled.
    std::vector<int>& to = _send_to;
    to.clear();
    switch (who) {
        case Recipients::all:
            if (_transport) _transport->append_peers(to);
            run_here = m->runs_on_caller;
            break;
        case Recipients::one:
            // Addressing only oneself is an error unless the method may run on its caller, as the
            // call would otherwise do nothing.
            if (one_peer == self)
                run_here = m->runs_on_caller;
            else
                to.push_back(one_peer);
            if (one_peer == self && !m->runs_on_caller) {
                log_error(format_text("Réseau : %s adressée à soi-même sans exécution locale.", m->name.c_str()));
                return false;
            }
            break;
        case Recipients::many:
            // From peer 1, the list {1, 3, 4} sends to 3 and 4 and, if the method allows it, runs
            // once here. A peer listed twice is sent the call twice.
            for (int p : *many) {
                if (p == self)
                    run_here = m->runs_on_caller;
                else
                    to.push_back(p);
            }
            break;
    }
    if (_transport && !to.empty()) {
        const bool gated_here = _transport->is_server();
        std::vector<const VisibilityGate*>& gates = _send_gates;
        gates.clear();
        if (gated_here) collect_gates(target, gates);
        SharedPacket packet;
        // Server to client, whatever the delivery: the compact forms. Both kinds travel on
        // the peer's one ordered stream, so a route named by either serves the other.
        const bool routed = gated_here;
        const std::string& path = entry->path;
        // route_for may start a new epoch when its table is full, so the epoch is stored after the
        // call, not before it.
        if (routed && slot->route_epoch != _route_epoch) {
            slot->route = route_for(path, m->name);
            slot->route_epoch = _route_epoch;
        }
        const uint32_t route = routed ? slot->route : 0;
        // Each form is encoded when the first peer needs it, then shared. Five recipients, two of
        // them new to the route, cost two encodings for five sends.
        SharedPacket defining;
        SharedPacket short_form;
        for (int p : to) {
            // A wrong recipient is logged and skipped; the others are still served.
            if (!gated_here && p != Transport::SERVER_PEER) {
                log_error(format_text("Réseau : un client ne parle qu'au serveur (pair %d demandé).", p));
                continue;
            }
            bool open = true;
            for (auto* g : gates)
                if (!g->is_open_for(p)) {
                    open = false;
                    break;
                }
            if (!open) continue;
            if (routed) {
                std::vector<bool>& told = _routes_told[p];
                // Route 7 on an empty table makes eight flags, all false, so the defining form
                // goes out first.
                if (told.size() <= route) told.resize(route + 1, false);
                if (told[route]) {
                    if (!short_form)
                        short_form = std::make_shared<const std::string>(FrameCodec::encode_routed(route, args));
                    _transport->send(p, short_form, m->mode);
                } else {
                    if (!defining)
                        defining = std::make_shared<const std::string>(
                            FrameCodec::encode_defining(path, m->name, args, route));
                    // Told once queued: a transport delivers what it accepted, in order,
                    // unless the connection ends (and the peer's table with it). A packet
                    // refused now named nothing: the next call names the route again.
                    if (_transport->send(p, defining, m->mode)) told[route] = true;
                }
            } else {
                if (!packet) packet = std::make_shared<const std::string>(FrameCodec::encode(path, m->name, args));
                _transport->send(p, packet, m->mode);
            }
            if (!_transport) break;  // a full reliable queue may have closed the last peer
        }
        queue_flush();
    }
    // Comes last because the method may itself call send_call, which overwrites _send_to and
    // _send_gates; neither is needed from here on.
    if (run_here) invoke_local(target, *m, args);
    return true;
}

// Runs the method with this peer as the sender. Refused arguments and standard exceptions are
// logged here, so neither changes what send_call returns.
void MultiplayerSession::invoke_local(Node* target, const RemoteMethod& m, const Variant& args) {
    SenderScope scope(_sender, own_peer_id());
    try {
        if (!m.invoke(*target, args))
            log_error(format_text("Réseau : arguments refusés par %s pour un appel local.", m.name.c_str()));
    } catch (const std::exception& ex) {
        log_error(format_text("Réseau : erreur dans %s : %s", m.name.c_str(), ex.what()));
    }
}

void MultiplayerSession::drop(int peer_id, std::string_view path, std::string_view method, std::string_view why) {
    // Path and method are valid UTF-8 here (or empty): the decoder checked them.
    _drops.drop(format_text("Réseau : message du pair %d refusé (%.*s) : %.*s %.*s", peer_id,
                            static_cast<int>(why.size()), why.data(), static_cast<int>(path.size()), path.data(),
                            static_cast<int>(method.size()), method.data()));
}

// Gives the same id for the same path and method until the table is reset. Ids are dense: entries
// are removed only all together, so the current size is the next unused number.
uint32_t MultiplayerSession::route_for(const std::string& path, const std::string& method) {
    std::string key;
    key.reserve(path.size() + method.size() + 1);
    // The separator keeps pairs apart: "Hud" with "fire" and "Hudf" with "ire" would otherwise
    // make the same key.
    key.append(path).push_back('\n');
    key.append(method);
    auto it = _route_ids.find(key);
    if (it != _route_ids.end()) return it->second;
    // All ids given (nodes come and go over a long run): start again; every peer is told
    // each route anew, which replaces what it knew under that id.
    if (_route_ids.size() >= FrameCodec::MAX_ROUTES) {
        // At 4096 entries the next pair gets id 0 again. The three steps belong together: a told
        // flag or a cached route left over would send a short frame for an id that now means
        // another method.
        _route_ids.clear();
        _routes_told.clear();
        ++_route_epoch;
    }
    const auto id = static_cast<uint32_t>(_route_ids.size());
    _route_ids.emplace(std::move(key), id);
    return id;
}

// Completes a frame that carries a route. One with a path records the pair under its id, and one
// without a path gets both names from that record.
bool MultiplayerSession::resolve_route(int peer_id, RemoteFrame& frame) {
    // Only the server speaks in routes: a client has no business filling our tables.
    if (is_server()) {
        drop(peer_id, frame.path, frame.method, "forme compacte réservée au serveur");
        return false;
    }
    const uint32_t id = *frame.route;
    if (!frame.path.empty()) {
        // Hearing id 7 first makes eight entries; the seven unnamed ones have an empty path and
        // are refused below as unknown.
        if (_routes_heard.size() <= id) _routes_heard.resize(id + 1);
        // Overwrites an earlier pair, which is how a server that restarts its numbering replaces
        // old routes.
        _routes_heard[id] = {frame.path, frame.method};
        return true;
    }
    if (id >= _routes_heard.size() || _routes_heard[id].first.empty()) {
        drop(peer_id, {}, {}, "route inconnue");
        return false;
    }
    frame.path = _routes_heard[id].first;
    frame.method = _routes_heard[id].second;
    return true;
}

// Each test relies on the one before it, and the first failure drops the packet with its reason.
// The method runs only once the frame, node, declaration, access and argument count have all been
// accepted.
void MultiplayerSession::deliver_packet(int peer_id, std::string_view bytes) {
    RemoteFrame frame;
    std::string why;
    if (!FrameCodec::decode(bytes, frame, why)) {
        drop(peer_id, {}, {}, why);
        return;
    }
    // Must precede the lookups, since a short frame has no path or method until its route is
    // resolved.
    if (frame.route && !resolve_route(peer_id, frame)) return;
    Node* target = _tree.root() ? _tree.root()->find(frame.path) : nullptr;
    // Paths are relative to the root, as frame_path writes them, so one with a leading slash is
    // refused even if find returned a node.
    if (!target || frame.path.front() == '/') {
        drop(peer_id, frame.path, frame.method, "nœud inconnu");
        return;
    }
    auto* callable = dynamic_cast<RemoteCallable*>(target);
    const RemoteMethod* m = callable ? callable->remote_methods().find(frame.method) : nullptr;
    if (!m) {
        drop(peer_id, frame.path, frame.method, "méthode non déclarée");
        return;
    }
    if (m->access == RemoteAccess::server_only && peer_id != Transport::SERVER_PEER) {
        drop(peer_id, frame.path, frame.method, "méthode réservée au serveur");
        return;
    }
    if (frame.args.size() != m->arity) {
        drop(peer_id, frame.path, frame.method, "nombre d'arguments incorrect");
        return;
    }
    // Opened only around the method itself, so it sees the peer that called it, and the previous
    // sender returns on every way out.
    SenderScope scope(_sender, peer_id);
    try {
        if (!m->invoke(*target, frame.args)) drop(peer_id, frame.path, frame.method, "arguments de type incorrect");
    } catch (const std::exception& ex) {
        // A standard exception costs only this packet; poll goes on with the next event.
        drop(peer_id, frame.path, frame.method, std::string("erreur du traitement : ") + ex.what());
    }
}

}  // namespace velmora::engine
