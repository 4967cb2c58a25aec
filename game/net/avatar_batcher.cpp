/*
 * Collects the avatars' updates on the server during a frame, sends each viewer one call with what
 * it may still see, and applies such calls on the receiving peers. tag_identity picks an avatar's
 * id, bind ties it to the node, and release frees it as the node leaves the tree. The queue
 * functions fill _pending, which flush filters, encodes and empties; receive turns the bytes back
 * into handler calls. Freed ids stay in _cooling until a flush has emptied _pending.
 */
#include "game/net/avatar_batcher.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/visibility_gate.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;

AvatarBatcher::AvatarBatcher() : engine::Node(NODE_NAME) {
    set_update_priority(UPDATE_PRIORITY);
    set_update_enabled(true);
}

AvatarBatcher* AvatarBatcher::of(const Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    Node* manager = tree && tree->root() ? tree->root()->find_child("NetworkManager") : nullptr;
    return manager ? dynamic_cast<AvatarBatcher*>(manager->find_child(NODE_NAME)) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Ids
// ---------------------------------------------------------------------------------------

bool AvatarBatcher::is_free(uint32_t id) const {
    if (id == 0 || id > AvatarBatch::MAX_ID) return false;
    if (id < _owners.size() && _owners[id].alive()) return false;
    return std::find(_cooling.begin(), _cooling.end(), id) == _cooling.end();
}

// Picks an id but does not reserve it: until bind records an avatar, a second call would pick the
// same one, and the server's bind would then refuse it. With 1 and 2 in use and 3 cooling, the
// pick is 4.
void AvatarBatcher::tag_identity(Variant& identity) const {
    // The lowest free id, so that ids stay short however long the server runs.
    for (uint32_t id = 1; id <= AvatarBatch::MAX_ID; ++id)
        if (is_free(id)) {
            identity[IDENTITY_KEY] = id;
            return;
        }
    identity.erase(IDENTITY_KEY);
    engine::log_warn("Lots d'avatars : plus aucun numéro libre, cet avatar voyage appel par appel.");
}

uint32_t AvatarBatcher::bind(Node& avatar, const Variant& identity) {
    auto it = identity.is_object() ? identity.find(IDENTITY_KEY) : identity.end();
    if (it == identity.end() || !it->is_number_unsigned()) return 0;
    // Read at 64 bits so that a number too large for the cast is refused, not wrapped into a valid
    // id.
    const uint64_t wanted = it->get<uint64_t>();
    if (wanted == 0 || wanted > AvatarBatch::MAX_ID) return 0;
    const auto id = static_cast<uint32_t>(wanted);
    auto* session = engine::MultiplayerSession::of(this);
    const bool server = session && session->has_transport() && session->is_server();
    if (server && !is_free(id)) return 0;
    // On a peer the latest spawn wins: the one it replaces is already on its way out.
    if (_owners.size() <= id) _owners.resize(id + 1);
    _owners[id] = engine::NodeRef<Node>(&avatar);
    // The avatar goes along with the id because release must tell whether the id still names that
    // one. An avatar that leaves the tree loses its id, and needs another bind if it comes back.
    avatar.tree_exiting.connect(this, [this, id, who = &avatar] { release(id, who); });
    return id;
}

void AvatarBatcher::release(uint32_t id, const Node* avatar) {
    // On a peer a new spawn may have taken the id already: if B replaced A under id 5, A's exit
    // finds B's token there and must leave it alone.
    if (id >= _owners.size() || _owners[id].life_token() != avatar->life_token()) return;
    _owners[id] = {};
    _cooling.push_back(id);
}

// An avatar bound but not yet in the tree does not count, so nothing is sent for it or applied to
// it.
Node* AvatarBatcher::avatar_named(uint32_t id) const {
    if (id == 0 || id >= _owners.size()) return nullptr;
    Node* avatar = _owners[id].get();
    return avatar && avatar->is_inside_tree() ? avatar : nullptr;
}

// ---------------------------------------------------------------------------------------
// Server: queue and flush
// ---------------------------------------------------------------------------------------

void AvatarBatcher::queue_relay(uint32_t id, const std::vector<int>& viewers, engine::Vec2 position, int facing,
                                bool walking) {
    // Entries are added, not merged: two relays of one avatar in a frame both travel, in order,
    // and the later is applied last.
    for (int peer : viewers) _pending[peer].relays.push_back({id, position, facing, walking});
}

void AvatarBatcher::queue_vitals(uint32_t id, const std::vector<int>& viewers, double vitality, double max_vitality,
                                 double mana, double max_mana, int64_t level) {
    for (int peer : viewers) _pending[peer].vitals.push_back({id, vitality, max_vitality, mana, max_mana, level});
}

size_t AvatarBatcher::viewers_pending() const {
    return static_cast<size_t>(
        std::count_if(_pending.begin(), _pending.end(), [](const auto& entry) { return !entry.second.empty(); }));
}

// Walks up from the avatar once, then serves the same list to the other viewers. The reference
// survives the adding of more ids, since an unordered_map does not move its elements.
const std::vector<const engine::VisibilityGate*>& AvatarBatcher::gates_of(uint32_t id, Node& avatar) {
    auto [it, fresh] = _gates.try_emplace(id);
    if (fresh)
        for (const Node* n = &avatar; n; n = n->get_parent())
            if (auto* gates = engine::VisibilityGate::gates_on(n))
                it->second.insert(it->second.end(), gates->begin(), gates->end());
    return it->second;
}

bool AvatarBatcher::open_for(const std::vector<const engine::VisibilityGate*>& gates, int peer) const {
    return std::all_of(gates.begin(), gates.end(), [peer](const auto* g) { return g->is_open_for(peer); });
}

void AvatarBatcher::update(double) { flush(); }

void AvatarBatcher::flush() {
    auto* session = engine::MultiplayerSession::of(this);
    const bool server = session && session->has_transport() && session->is_server();
    if (server && !_pending.empty()) {
        // The cached pointers hold for one flush: gates and parents may change between frames.
        _gates.clear();
        for (auto& [peer, batch] : _pending) {
            if (batch.empty()) continue;
            if (!session->is_peer_connected(peer)) {
                batch.clear();
                continue;
            }
            // What the frame queued goes only where its avatar still stands and may still be
            // seen: a gate closed since (a zone left, a despawn sent) keeps it back.
            _sent.clear();
            const int viewer = peer;
            auto still_seen = [this, viewer](uint32_t id) {
                Node* avatar = avatar_named(id);
                return avatar && open_for(gates_of(id, *avatar), viewer);
            };
            for (const auto& r : batch.relays)
                if (still_seen(r.id)) _sent.relays.push_back(r);
            for (const auto& v : batch.vitals)
                if (still_seen(v.id)) _sent.vitals.push_back(v);
            batch.clear();
            if (_sent.empty()) continue;
            // encode appends, so the previous viewer's bytes must go first.
            _bytes.clear();
            _sent.encode(_bytes);
            session->call_remote_to(peer, this, "_avatar_batch", Variant::binary(_bytes));
        }
        // Peers that left take their (cleared) batches with them.
        if (_pending.size() > 64)
            std::erase_if(_pending, [session](const auto& entry) { return !session->is_peer_connected(entry.first); });
    } else if (!server) {
        // Without a server session the entries have nowhere to go, and must not wait for a later
        // session.
        _pending.clear();
    }
    // By now no entry is waiting on any path, so a freed id can pass to another avatar.
    _cooling.clear();
}

// ---------------------------------------------------------------------------------------
// Every peer: receive
// ---------------------------------------------------------------------------------------

void AvatarBatcher::set_handlers(RelayHandler relay, VitalsHandler vitals) {
    _on_relay = std::move(relay);
    _on_vitals = std::move(vitals);
}

void AvatarBatcher::warn(const std::string& why) {
    engine::NodeTree* t = tree();
    if (!t) return;
    if (!_drops) _drops = std::make_unique<engine::DropLog>(t->clock());
    _drops->drop("Réseau : lot d'avatars refusé (" + why + ")");
}

// Decoding finishes before the first handler runs, so a malformed batch is never half applied. The
// loops walk _received while the handlers run, so no handler may call receive again.
bool AvatarBatcher::receive(const uint8_t* bytes, size_t size) {
    std::string why;
    if (!_received.decode(bytes, size, why)) {
        warn(why);
        return false;
    }
    // An id that names nobody here is an avatar this peer no longer has (or not yet).
    for (const auto& r : _received.relays)
        if (Node* avatar = avatar_named(r.id); avatar && _on_relay) _on_relay(*avatar, r.position, r.facing, r.walking);
    for (const auto& v : _received.vitals)
        if (Node* avatar = avatar_named(v.id); avatar && _on_vitals)
            _on_vitals(*avatar, v.vitality, v.max_vitality, v.mana, v.max_mana, v.level);
    return true;
}

void AvatarBatcher::_avatar_batch(const Variant& bytes) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || session->is_server() || session->sender_id() != engine::Transport::SERVER_PEER) return;
    if (!bytes.is_binary()) {
        warn("pas une suite d'octets");
        return;
    }
    const auto& raw = bytes.get_binary();
    receive(raw.data(), raw.size());
}

const engine::RemoteMethodTable& AvatarBatcher::remote_methods() const {
    // The name must match the one flush calls. Unreliable delivery fits because a batch opens with
    // a whole position and leans on no earlier batch, so the next can be read even if one is lost.
    static const engine::RemoteMethodTable table = engine::RemoteMethodTable::build<AvatarBatcher>().add(
        "_avatar_batch", &AvatarBatcher::_avatar_batch, engine::RemoteAccess::server_only,
        engine::Delivery::unreliable_ordered);
    return table;
}

}  // namespace velmora::game
