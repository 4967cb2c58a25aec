// Replicated spawning, zone entry and the spawn request: see entity_spawning.hpp.
#include "game/net/entity_spawning.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/avatar_batcher.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/service_host.hpp"
#include "game/net/spawned_avatar.hpp"
#include "game/net/zone_entity.hpp"
#include "game/net/zone_host.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::log_info;
using engine::Node;
using engine::Variant;

namespace {

// The retained art's key of the own class art.
constexpr const char* OWN_CLASS_ART_KEY = "préchargement de la classe";

// The pointer leads into the data itself and is good only while that value stands unchanged. Data
// that is no object has no keys, so callers can pass whatever a client sent.
const Variant* key_of(const Variant& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// An integer key that fits an int; `fallback` for anything else.
int int_of(const Variant& data, const char* key, int fallback) {
    const Variant* v = key_of(data, key);
    // A number with a fraction part in its type, such as 3.0, is refused as well; 3000000000 is an
    // integer but outside an int, and gives the fallback below.
    if (!v || !v->is_number_integer()) return fallback;
    int64_t n = v->get<int64_t>();
    return n < INT32_MIN || n > INT32_MAX ? fallback : static_cast<int>(n);
}

// A 2D point ([x, y] or {x, y}) whose coordinates are finite numbers.
std::optional<engine::Vec2> finite_point(const Variant& v) {
    // NaN as the fallback marks what could not be read as a point, so one test rejects malformed
    // values and infinite coordinates alike.
    const engine::Vec2 p = engine::variant_to_vec2(v, {NAN, NAN});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

// A missing key and a value that is no real point both give nothing; a caller that must tell them
// apart has to look the key up itself.
std::optional<engine::Vec2> point_of(const Variant& data, const char* key) {
    const Variant* v = key_of(data, key);
    return v ? finite_point(*v) : std::nullopt;
}

// Takes a node out of the tree now (so that a successor may take its name in this very
// frame) and frees it at the end of the frame, as delete_later would.
void remove_now(Node* node) {
    Node* parent = node ? node->get_parent() : nullptr;
    if (!parent) return;
    engine::NodeTree* tree = node->tree();
    // The tree was read beforehand, because once removed the node no longer belongs to one.
    std::unique_ptr<Node> owned = parent->remove_child(node);
    if (!owned) return;
    owned->delete_later();
    auto holder = std::shared_ptr<Node>(std::move(owned));
    // The empty call exists for its capture: the node lives as long as the queued function does,
    // so pointers to it held in this frame stay good. Without a tree it is freed on return.
    if (tree) tree->call_deferred([holder] {});
}

}  // namespace

EntitySpawning::EntitySpawning(ServiceHost& network) : _network(network) {}

void EntitySpawning::register_entity_classes() {
    auto& cache = engine::ResourceCache::shared();
    // Registers the scene loader once; a loader that is already there is left alone, so repeated
    // calls do no harm.
    if (!cache.has_loader(typeid(engine::SceneFile)))
        engine::SceneFile::register_loader(cache, engine::ClassRegistry::shared());
}

int EntitySpawning::int_field(const Variant& data, const char* key, int fallback) {
    return int_of(data, key, fallback);
}

std::optional<engine::Vec2> EntitySpawning::point_field(const Variant& data, const char* key) {
    return point_of(data, key);
}

void EntitySpawning::make_room(Node* root, const std::string& name) {
    if (!root) return;
    Node* old = root->find_child(name);
    // Only a node already on its way out gives up its name. A live one stays, and whoever adds a
    // successor has to deal with the clash.
    if (old && old->is_queued_for_deletion()) remove_now(old);
}

// ---------------------------------------------------------------------------------------
// Spawn functions (every peer)
// ---------------------------------------------------------------------------------------

std::unique_ptr<Node> EntitySpawning::spawn_player(const Variant& identity) {
    if (!identity.is_object()) return nullptr;
    // The art asked for ahead is settled before the avatar is built, so the build finds it in the
    // cache instead of loading it again.
    settle_background_loads();
    if (!_hooks.build_avatar) {
        log_error("Apparition refusée : les avatars ne savent pas encore apparaître.");
        return nullptr;
    }
    return _hooks.build_avatar(identity);
}

std::unique_ptr<Node> EntitySpawning::spawn_monster(const Variant& data) {
    settle_background_loads();
    // Without the hook nothing can be built; the null tells the spawner so, and the log tells why.
    if (!_hooks.build_monster) {
        log_error("Apparition refusée : les monstres ne savent pas encore apparaître.");
        return nullptr;
    }
    return _hooks.build_monster(data);
}

std::unique_ptr<Node> EntitySpawning::spawn_pet(const Variant& data) {
    settle_background_loads();
    if (!_hooks.build_pet) {
        log_error("Apparition refusée : les familiers ne savent pas encore apparaître.");
        return nullptr;
    }
    return _hooks.build_pet(data);
}

// ---------------------------------------------------------------------------------------
// Pets (authority)
// ---------------------------------------------------------------------------------------

Node* EntitySpawning::pet_of(int owner_peer_id) const {
    auto it = _pets.find(owner_peer_id);
    return it == _pets.end() ? nullptr : it->second.get();
}

void EntitySpawning::request_pet_spawn(const ItemData& pet_item, Node* owner, bool can_loot) {
    // An item without a pet scene, a peer without authority over the state and a missing spawner
    // end the request silently.
    if (pet_item.pet_scene.empty() || !_network.is_state_authority() || !_network.pet_spawner) return;
    auto* avatar = dynamic_cast<engine::WorldNode*>(owner);
    const ZoneEntity* standing = ZoneEntity::of(owner);
    // An avatar that is leaving (its peer gone in this frame) gets no new pet to leak.
    if (!avatar || !standing || !SpawnedAvatar::of(owner) || !avatar->is_inside_tree() ||
        avatar->is_queued_for_deletion())
        return;
    // Offline, the pet is filed under the server's id whatever authority the avatar carries;
    // request_pet_despawn picks the key by the same rule, or it would miss the pet.
    const int peer = _network.is_active() ? avatar->authority_peer() : engine::Transport::SERVER_PEER;
    if (_network.is_active() && peer != engine::Transport::SERVER_PEER && !_network.peer_connected(peer)) return;
    // An owner has one pet at a time. The old one goes before the spawn, since both would bear the
    // same name and share the same entry in _pets.
    resolve_pet_despawn(peer);
    Variant data = Variant::object();
    data["scene_path"] = pet_item.pet_scene;
    data["position"] = engine::vec2_to_variant(avatar->position());
    // The pet starts in its owner's zone and at the owner's position, both read here on the
    // authority.
    data["zone"] = standing->current_zone;
    data["owner_peer_id"] = peer;
    data["can_loot"] = can_loot;
    // Recorded only when the spawn succeeded, so a refused pet leaves no entry behind.
    if (Node* pet = _network.pet_spawner->spawn(data)) _pets[peer] = pet;
}

void EntitySpawning::request_pet_despawn(Node* owner) {
    if (!owner || !_network.is_state_authority()) return;
    resolve_pet_despawn(_network.is_active() ? owner->authority_peer() : engine::Transport::SERVER_PEER);
}

void EntitySpawning::resolve_pet_despawn(int owner_peer_id) {
    auto it = _pets.find(owner_peer_id);
    if (it == _pets.end()) return;
    // Read before the erase, which makes the iterator invalid. The entry goes first, so pet_of no
    // longer finds a pet that is being taken down.
    Node* pet = it->second.get();
    _pets.erase(it);
    // Out of the tree at once: a successor spawned in this frame takes the same name, so
    // "Pet_<peer>" has the same path on every peer.
    if (pet) remove_now(pet);
}

// ---------------------------------------------------------------------------------------
// Zone spawn points and zone paths
// ---------------------------------------------------------------------------------------

std::optional<engine::Vec2> EntitySpawning::zone_spawn_point(const std::string& zone_path) {
    if (!_network.is_dedicated_server) return std::nullopt;
    // Instances of a dungeon share the spawn point of their base zone, so the instance key is
    // dropped for the lookup.
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    if (base.empty()) return std::nullopt;
    // The zone must be loaded before its root is asked for; a root still missing afterwards means
    // there is no point to give.
    _network.zones().ensure_zone_loaded(base);
    Node* root = _network.zones().hosted_zone_root(base);
    if (!root) return std::nullopt;
    return spawn_point_in(*root);
}

// Walks the zone depth first with its own stack and returns the first match: a node carrying a
// readable spawn_position, or a world node named PlayerSpawner. The root itself is not considered.
std::optional<engine::Vec2> EntitySpawning::spawn_point_in(const Node& zone_root) {
    const auto* root_2d = dynamic_cast<const engine::WorldNode*>(&zone_root);
    const engine::Vec2 origin = root_2d ? root_2d->global_position() : engine::Vec2{};
    std::vector<const Node*> stack{&zone_root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n != &zone_root) {
            // This point is returned as written, while a PlayerSpawner is converted: at (1100,
            // 250) under a root at (1000, 200) it gives (100, 50). A value that is no finite point
            // does not end the search.
            if (auto p = finite_point(n->get_meta("spawn_position"))) return p;
            if (n->name() == "PlayerSpawner")
                if (auto* w = dynamic_cast<const engine::WorldNode*>(n)) return w->global_position() - origin;
        }
        // Pushed last to first, so the first child is popped first and the search follows the
        // order of the tree.
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
    return std::nullopt;
}

engine::Vec2 EntitySpawning::server_zone_spawn(const std::string& zone_path, engine::Vec2 fallback) {
    return zone_spawn_point(zone_path).value_or(fallback);
}

// Turns a path from outside into the listed form, with its instance key if it had one, or into an
// empty string when the zone is not known. The key is carried over without being judged; whether a
// peer may enter that instance is for the callers to ask.
std::string EntitySpawning::listed_zone_path(const std::string& zone_path) const {
    if (zone_path.empty() || zone_path.size() > ZONE_PATH_MAX) return {};
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    const std::string key = DungeonManager::instance_key_from_zone(zone_path);
    // The path is compared in its normalized form, so different spellings of one file meet the
    // same entry of the listing.
    auto normal = engine::normalize_packaged_path(base);
    if (!normal) return {};
    const auto& listing = _network.zones().zone_listing();
    const std::string listed = DungeonManager::zone_path(*normal);
    // Known means listed by the zone host, or a place the tutorial sends players to.
    const bool known = std::find(listing.begin(), listing.end(), *normal) != listing.end() ||
                       _network.doors().tutorial->sends_players_to(listed);
    if (!known) return {};
    return key.empty() ? listed : DungeonManager::composite_zone(listed, key);
}

// Chooses the zone a character appears in. The save decides the place; the request can only add an
// instance key to it. With a save in zone A, a request for zone B still gives A. A dungeon without
// an admitted key gives the scene the dungeon returns to.
std::string EntitySpawning::sanitized_spawn_zone(const Variant& requested_zone, const Variant& save, int peer) const {
    std::string saved = engine::variant_string(save, "current_scene");
    if (saved.empty()) saved = std::string(SaveManager::WORLD_SCENE);
    std::string saved_zone = listed_zone_path(DungeonManager::strip_instance_key(saved));
    // The world scene stands in for a saved zone that is no longer known, and is used as it is if
    // even the listing lacks it, so the result is not left empty.
    if (saved_zone.empty()) saved_zone = listed_zone_path(std::string(SaveManager::WORLD_SCENE));
    if (saved_zone.empty()) saved_zone = std::string(SaveManager::WORLD_SCENE);
    auto place_in = [&](const std::string& zone) {
        // A dungeon is entered as an instance the dungeon rules let the peer into; any other
        // zone is shared, so a key there would only split the peer from everyone else.
        const std::string base = DungeonManager::strip_instance_key(zone);
        if (!DungeonManager::is_dungeon_zone(base)) return base;
        const bool keyed = !DungeonManager::instance_key_from_zone(zone).empty();
        // Without the hook nobody is admitted, and the peer is placed outside the dungeon.
        if (keyed && _hooks.instance_admits && _hooks.instance_admits(peer, zone)) return zone;
        return DungeonManager::return_scene_of(base);
    };
    const std::string wanted =
        requested_zone.is_string() ? listed_zone_path(requested_zone.get<std::string>()) : std::string();
    // The saved zone carries no key here, so a character saved in a dungeon gets back into an
    // instance only through a matching request.
    if (wanted.empty() || DungeonManager::strip_instance_key(wanted) != saved_zone) return place_in(saved_zone);
    return place_in(wanted);
}

engine::Vec2 EntitySpawning::clamped_to_zone(const std::string& zone_path, engine::Vec2 point) const {
    const auto& clamp = _network.zones().hooks().clamp_to_limit;
    // Without a clamp hook the point passes unchanged.
    return clamp ? clamp(zone_path, point) : point;
}

bool EntitySpawning::zone_change_target_valid(const std::string& zone_path, int peer) const {
    const std::string listed = listed_zone_path(zone_path);
    const std::string base = DungeonManager::strip_instance_key(listed);
    // The path must already be in its listed form: one that listed_zone_path would rewrite is
    // refused, not corrected. The base zone must also be hosted now; nothing is loaded for the
    // asking.
    if (listed.empty() || listed != zone_path || !_network.zones().hosted_zone_root(base)) return false;
    // A shared zone must come without a key and a dungeon with one that the rules admit for this
    // peer.
    if (!DungeonManager::is_dungeon_zone(base)) return DungeonManager::instance_key_from_zone(listed).empty();
    return !DungeonManager::instance_key_from_zone(listed).empty() && _hooks.instance_admits &&
           _hooks.instance_admits(peer, listed);
}

// ---------------------------------------------------------------------------------------
// Zone entry and the spawn request
// ---------------------------------------------------------------------------------------

void EntitySpawning::on_zone_entered(engine::Vec2 default_spawn_position, const std::string& entered_zone_path) {
    if (!_network.is_active() && !_network.is_dedicated_server) return;
    // Set before the dedicated server leaves, as are the monster tags; what follows concerns the
    // peer's own avatar.
    current_zone_spawn = default_spawn_position;
    _network.zones().tag_scene_monsters(entered_zone_path);
    if (_network.is_dedicated_server) return;
    if (_hooks.prepare_zone) _hooks.prepare_zone(entered_zone_path);

    std::string zone = entered_zone_path;
    if (DungeonManager::is_dungeon_zone(zone)) {
        auto* s = _network.session();
        // A dungeon path alone does not say which instance is meant. The hook names the key;
        // without it one is made from 0 and this peer's own id, or 0 when there is no session.
        std::string key = _hooks.instance_key_for_self ? _hooks.instance_key_for_self()
                                                       : DungeonManager::instance_key_for(0, s ? s->own_peer_id() : 0);
        zone = DungeonManager::composite_zone(entered_zone_path, key);
        if (_hooks.request_enter_instance) _hooks.request_enter_instance(zone);
    }

    // Two roads from here: an avatar that already stands is moved into the new zone, otherwise the
    // server is asked to spawn one.
    Node* own = _network.local_player.get();
    auto* avatar = dynamic_cast<engine::WorldNode*>(own);
    SpawnedAvatar* traveller = SpawnedAvatar::of(own);
    if (avatar && traveller && ZoneEntity::of(own)) {
        // Copied before enter_zone runs further down, since the instance being left must still be
        // known by then.
        const std::string previous = ZoneEntity::of(own)->current_zone;
        // Going from one instance to another of the same dungeon counts as leaving, because the
        // full paths with their keys are compared.
        if (DungeonManager::is_dungeon_zone(previous) && previous != zone && _hooks.request_leave_instance)
            _hooks.request_leave_instance(previous);
        std::optional<engine::Vec2> back;
        // The return position is taken even when the override wins or the new zone is a dungeon,
        // so it cannot resurface on a later entry.
        if (_hooks.consume_return_position) back = _hooks.consume_return_position();
        // The override comes first, then the return position outside dungeons, then the zone's
        // default.
        if (respawn_override)
            avatar->set_position(*respawn_override);
        else if (back && !DungeonManager::is_dungeon_zone(entered_zone_path))
            avatar->set_position(*back);
        else
            avatar->set_position(default_spawn_position);
        // Good for one entry; kept, it would also place the avatar in the next zone.
        respawn_override.reset();
        // The position is set first, so the avatar enters the zone where it will stand, and
        // visibility is refreshed once the zone has changed.
        traveller->enter_zone(zone);
        _network.visibility().refresh_all_visibility();
        _network.visibility().request_avatar_states_soon(1.5);
        return;
    }
    // Without a pending identity there is nobody to spawn yet, and no request goes out.
    if (!_network.pending_identity().is_object()) return;
    // A copy, so the zone and point of this entry do not stay in the pending identity.
    Variant request = _network.pending_identity();
    request["zone"] = zone;
    request["spawn_position"] = engine::vec2_to_variant(default_spawn_position);
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network.node(), "_request_spawn", request);
}

void EntitySpawning::leader_changed_zone(Node& avatar, const std::string& zone) {
    // Listeners hear of the change before the heroes are moved; an avatar without a peer moves
    // none.
    leader_zone_changed.emit(avatar);
    if (const int peer = ServiceHost::peer_of(&avatar); peer > 0) _network.doors().heroes->transit(peer, zone);
}

// Spawns the avatar of a peer on the host. The character comes from the peer's own record and from
// the save on disk, so a request cannot name another character. A second request while the avatar
// stands is ignored, and a peer without a character gets nothing.
void EntitySpawning::try_spawn_avatar(const Variant& request, int peer) {
    if (!_network.is_host() || !_network.player_spawner) return;
    const std::string id = _network.peer_character_id(peer);
    if (id.empty() || _network.player_of(peer)) return;
    // Taken before the save is read, so the peer's entry is cleared even when the load fails. This
    // may wait for loads still running.
    std::vector<std::shared_ptr<const engine::Resource>> prewarmed = take_prewarmed(peer, true);
    Variant save = SaveManager::load_character(id, SaveManager::hosted_save_dir());
    if (!save.is_object() || save.empty()) return;

    // Everything public comes from our own save: the client names only a zone and a point.
    Variant identity = save;
    // The identity goes to the spawner, so the bag, the sivres and the owner are taken out of the
    // copy. The untouched save is kept for init_private below.
    identity["inventory_items"] = Variant::array();
    identity["sivres"] = 0;
    identity.erase("owner");
    const std::string zone =
        sanitized_spawn_zone(key_of(request, "zone") ? *key_of(request, "zone") : Variant(), save, peer);
    identity["zone"] = zone;

    // The zone's own point wins over whatever the client asked for; it is not clamped, as it comes
    // from the zone itself.
    std::optional<engine::Vec2> spot = zone_spawn_point(zone);
    if (!spot) {
        // Without a spawn point of the zone's own the client's point is used, if it is a
        // real point; else the saved one. Either way it stays inside the zone.
        const Variant* asked = key_of(request, "spawn_position");
        spot = asked ? point_of(request, "spawn_position") : std::optional<engine::Vec2>(engine::Vec2{});
        if (!spot) spot = point_of(save, "position").value_or(engine::Vec2{});
        spot = clamped_to_zone(zone, *spot);
    }
    identity["spawn_position"] = engine::vec2_to_variant(*spot);
    identity["peer_id"] = peer;
    // Tagged before the identity is stored and spawned, so both carry the tag.
    if (auto* batcher = AvatarBatcher::of(&_network.node())) batcher->tag_identity(identity);
    connected_identities[peer] = identity;

    Node* avatar = _network.player_spawner->spawn(identity);
    SpawnedAvatar* spawned = SpawnedAvatar::of(avatar);
    // What follows needs a real avatar; a refused spawn also lets go of the art taken above.
    if (!spawned) return;
    // The paths are noted before the art itself is moved into the avatar, which leaves the list
    // empty.
    Variant held = Variant::array();
    for (const auto& res : prewarmed)
        if (res) held.push_back(res->resource_path);
    avatar->set_meta("prewarmed", held);
    spawned->hold_prewarmed_art(std::move(prewarmed));
    // The deferred steps hold a reference that can be checked, not a bare pointer, as the avatar
    // may be gone when they run.
    engine::NodeRef<Node> ref(avatar);
    // The end-of-frame steps run only for the avatar still standing, its peer still there and
    // still playing the same character: a disconnect in this frame leaves nothing behind.
    auto still_playing = [this, ref, peer, id] {
        // The character id is compared too: the peer may still be connected but have changed
        // characters in between.
        return ref.valid() && ref->is_inside_tree() && _network.peer_connected(peer) &&
               _network.peer_character_id(peer) == id;
    };
    // The save is captured by value, since this function has returned by the time the step runs.
    // The private state is queued ahead of the team.
    _network.tree()->call_deferred([this, ref, save, still_playing] {
        if (!still_playing()) return;
        if (_hooks.init_private) _hooks.init_private(*ref.get(), save);
    });
    _network.tree()->call_deferred([this, peer, still_playing] {
        if (!still_playing()) return;
        _network.doors().heroes->spawn_team(peer);
    });
    // Runs now, ahead of both deferred steps.
    if (_hooks.deliver_notices) _hooks.deliver_notices(peer);
}

// ---------------------------------------------------------------------------------------
// Class art loaded ahead (dedicated server)
// ---------------------------------------------------------------------------------------

std::vector<std::string> EntitySpawning::start_class_art_loads(const Variant& data) {
    std::string gender = engine::variant_string(data, "gender");
    if (gender.empty()) gender = std::string(SaveManager::DEFAULT_GENDER);
    const Variant visuals = SaveManager::get_class_visuals(engine::variant_string(data, "class_id"), gender);
    auto& cache = engine::ResourceCache::shared();
    // The frame set loader is registered on first need, because the cache has to know the type
    // before it is asked about a path.
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    std::vector<std::string> started;
    // The accessory anchors have no resource type of their own yet: the avatar reads them
    // when its identity is applied.
    for (const char* key : {"sprite_frames", "sprite_frames_hat"}) {
        const std::string path = engine::variant_string(visuals, key);
        // Art that is missing or already cached is not asked for, so the returned list names just
        // the loads begun here, and what take_prewarmed holds later is limited to them.
        if (path.empty() || !cache.exists<engine::SpriteFrameSet>(path) || cache.cached<engine::SpriteFrameSet>(path))
            continue;
        cache.request_background<engine::SpriteFrameSet>(path);
        started.push_back(path);
    }
    return started;
}

void EntitySpawning::prewarm_character(int peer_id, const Variant& data) {
    if (!_network.is_dedicated_server) return;
    // A new choice of character replaces the peer's earlier list; loads begun for the old one
    // simply run on.
    _prewarm_paths[peer_id] = start_class_art_loads(data);
}

void EntitySpawning::prewarm_own_class(const Variant& data) {
    if (_network.is_dedicated_server) return;
    // The dedicated server keeps its lists per peer, other peers this single one for their own
    // class.
    _own_prewarm_paths = start_class_art_loads(data);
}

// Called by the spawn functions before they build. It costs something only the first time after
// prewarm_own_class, since the list is emptied on the way out.
void EntitySpawning::settle_background_loads() {
    if (_network.is_dedicated_server || _own_prewarm_paths.empty()) return;
    auto& cache = engine::ResourceCache::shared();
    std::vector<std::shared_ptr<const engine::Resource>> kept;
    bool waited = false;
    for (const std::string& path : _own_prewarm_paths) {
        // One wait covers the whole background queue, so it is not repeated for the second path.
        if (cache.background_progress<engine::SpriteFrameSet>(path) < 1.0 && !waited) {
            cache.wait_background();
            waited = true;
        }
        // A load that failed leaves nothing in the cache and is passed over; the avatar is then
        // built without it.
        if (auto res = cache.cached<engine::SpriteFrameSet>(path)) kept.push_back(std::move(res));
    }
    _own_prewarm_paths.clear();
    // The references are handed over under a fixed key, which keeps the art in memory for a while
    // beyond this call.
    _network.visibility().retain_for_a_while(OWN_CLASS_ART_KEY, std::move(kept));
}

// Hands over the art loaded ahead for a peer and forgets the list, so a second call returns
// nothing. With wait false the call does not block, and art still loading is not handed out later
// either.
std::vector<std::shared_ptr<const engine::Resource>> EntitySpawning::take_prewarmed(int peer_id, bool wait) {
    std::vector<std::shared_ptr<const engine::Resource>> out;
    auto it = _prewarm_paths.find(peer_id);
    if (it == _prewarm_paths.end()) return out;
    // Moved out before the erase, which destroys the entry.
    const std::vector<std::string> paths = std::move(it->second);
    _prewarm_paths.erase(it);
    auto& cache = engine::ResourceCache::shared();
    bool waited = false;
    for (const std::string& path : paths) {
        if (cache.background_progress<engine::SpriteFrameSet>(path) < 1.0) {
            // Without waiting, a load still running is left to finish on its own.
            if (!wait) continue;
            // Waits at most once, however many paths are still loading.
            if (!waited) cache.wait_background();
            waited = true;
        }
        if (auto res = cache.cached<engine::SpriteFrameSet>(path)) out.push_back(std::move(res));
    }
    return out;
}

}  // namespace velmora::game
