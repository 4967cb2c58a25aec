// Replicated spawning, zone entry and the spawn request: see entity_spawning.hpp.
#include "game/net/entity_spawning.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/zone_map_classes.hpp"
#include "game/save/save_manager.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/pet.hpp"
#include "game/zone/map_limit.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::log_info;
using engine::Node;
using engine::Variant;

namespace {

constexpr const char* HERO_PREFIX = "Hero_";
constexpr const char* ENEMIES = "enemies";
constexpr const char* ALLIES = "allies";

const Variant* key_of(const Variant& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// An integer key that fits an int; `fallback` for anything else.
int int_of(const Variant& data, const char* key, int fallback) {
    const Variant* v = key_of(data, key);
    if (!v || !v->is_number_integer()) return fallback;
    int64_t n = v->get<int64_t>();
    return n < INT32_MIN || n > INT32_MAX ? fallback : static_cast<int>(n);
}

// A 2D point ([x, y] or {x, y}) whose coordinates are finite numbers.
std::optional<engine::Vec2> finite_point(const Variant& v) {
    const engine::Vec2 p = engine::variant_to_vec2(v, {NAN, NAN});
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

std::optional<engine::Vec2> point_of(const Variant& data, const char* key) {
    const Variant* v = key_of(data, key);
    return v ? finite_point(*v) : std::nullopt;
}

// The difficulty factors of a dungeon monster: harder from 1 up, easier below 0.
void apply_difficulty(CharacterStats& stats, int difficulty) {
    auto factor = [difficulty](double step, double easy_step) {
        if (difficulty >= 1) return 1.0 + step * (difficulty - 1);
        if (difficulty == 0) return 1.0;
        return std::max(0.0, 1.0 - easy_step * -difficulty);
    };
    stats.apply_difficulty_factors(factor(0.25, 0.07), factor(0.1, 0.06), factor(0.1, 0.09));
}

// Builds a unit scene of the expected class; null (logged) for a missing scene or a scene of
// another kind.
template <class T>
std::unique_ptr<T> build_unit(const std::string& scene_path, const char* what) {
    auto normal = engine::normalize_packaged_path(scene_path);
    if (!normal) {
        log_error(format_text("Apparition refusée : chemin de scène invalide pour un %s.", what));
        return nullptr;
    }
    std::unique_ptr<Node> built = engine::SceneFile::build_path(*normal);
    if (!built) return nullptr;
    if (!dynamic_cast<T*>(built.get())) {
        log_error(format_text("Apparition refusée : la scène %s n'est pas un %s.", normal->c_str(), what));
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(built.release()));
}

// Takes a node out of the tree now (so that a successor may take its name in this very
// frame) and frees it at the end of the frame, as delete_later would.
void remove_now(Node* node) {
    Node* parent = node ? node->get_parent() : nullptr;
    if (!parent) return;
    engine::NodeTree* tree = node->tree();
    std::unique_ptr<Node> owned = parent->remove_child(node);
    if (!owned) return;
    owned->delete_later();
    auto holder = std::shared_ptr<Node>(std::move(owned));
    if (tree) tree->call_deferred([holder] {});
}

// On the authority: a predecessor of the same name that is being freed (a replaced pet, a
// respawned hero) leaves the tree before its successor comes in, so the successor takes
// the very name, and every peer hears the despawn before the spawn.
void make_room(Node* root, const std::string& name) {
    if (!root) return;
    Node* old = root->find_child(name);
    if (old && old->is_queued_for_deletion()) remove_now(old);
}

}  // namespace

EntitySpawning::EntitySpawning(NetworkManager& network) : _network(network) {}

void EntitySpawning::register_entity_classes() {
    auto& registry = engine::ClassRegistry::shared();
    // Zone maps name their limit, outline and decor classes: known before the first map loads.
    ZoneMapClasses::register_into(registry);
    PlayerCharacter::register_class(registry);
    Monster::register_class(registry);
    MonsterAI::register_class(registry);
    Pet::register_class(registry);
    if (!registry.has("CharacterStats")) CharacterStats::register_class(registry);
    auto& cache = engine::ResourceCache::shared();
    if (!cache.has_loader(typeid(engine::SceneFile))) engine::SceneFile::register_loader(cache, registry);
}

// ---------------------------------------------------------------------------------------
// Spawn functions (every peer)
// ---------------------------------------------------------------------------------------

std::unique_ptr<Node> EntitySpawning::spawn_player(const Variant& identity) {
    if (!identity.is_object()) return nullptr;
    // No scene is built while one of its resources still loads on a loader thread.
    if (!_network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    const int peer_id = int_of(identity, "peer_id", 1);
    auto avatar = std::make_unique<PlayerCharacter>();
    if (key_of(identity, "hero_owner")) {
        const int leader = int_of(identity, "hero_owner", peer_id);
        const int slot = int_of(identity, "hero_slot", 0);
        avatar->set_name(format_text("%s%d_%d", HERO_PREFIX, leader, slot));
        avatar->set_meta(PlayerCharacter::HERO_OWNER_META, leader);
        avatar->set_meta("hero_slot", slot);
        avatar->set_authority_peer(engine::Transport::SERVER_PEER);
        avatar->add_to_group("hero");
    } else {
        avatar->set_name(format_text("Player_%d", peer_id));
        avatar->set_authority_peer(peer_id);
        avatar->add_to_group("player");
    }
    if (_network.is_state_authority()) make_room(_network.players_root, avatar->name());
    avatar->add_to_group(ALLIES);
    avatar->set_position(point_of(identity, "spawn_position").value_or(engine::Vec2{}));
    avatar->current_zone = engine::variant_string(identity, "zone");
    if (_network.is_dedicated_server && !avatar->current_zone.empty()) _network.zones().ensure_zone_loaded(avatar->current_zone);

    engine::NodeRef<PlayerCharacter> ref(avatar.get());
    _network.tree()->call_deferred([this, ref, identity] {
        PlayerCharacter* a = ref.get();
        if (!a || !a->is_inside_tree()) return;
        a->apply_network_identity(identity);
        if (_network.is_dedicated_server) _network.zones().place_in_zone_space(a);
    });
    _network.visibility().attach_zone_visibility(avatar.get());
    if (_hooks.unit_spawned) _hooks.unit_spawned(*avatar);
    if (_network.is_host()) {
        _network.tree()->call_deferred([this, ref, peer_id] {
            if (ref.valid()) _network.visibility().refresh_peer_zone_visibility(peer_id);
        });
    } else if (auto* s = _network.session(); s && s->has_transport() && !_network.local_player.valid() && avatar->is_in_group("player") &&
                                    peer_id == s->own_peer_id()) {
        // The own avatar: every entity redraws against its zone and the state resync starts.
        _network.local_player = avatar.get();
        _network.tree()->call_deferred([this, ref] {
            if (!ref.valid()) return;
            _network.visibility().refresh_all_visibility();
            _network.visibility().start_avatar_resync();
        });
    }
    return avatar;
}

std::unique_ptr<Node> EntitySpawning::spawn_monster(const Variant& data) {
    const std::string scene_path = engine::variant_string(data, "scene_path");
    const Variant* id = key_of(data, "monster_id");
    if (scene_path.empty() || !id || !id->is_number_integer()) {
        log_error("Apparition refusée : un monstre sans scène ou sans identifiant.");
        return nullptr;
    }
    if (!_network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    std::unique_ptr<Monster> monster = build_unit<Monster>(scene_path, "monstre");
    if (!monster) return nullptr;
    monster->set_name(format_text("Monster_%lld", static_cast<long long>(id->get<int64_t>())));
    monster->set_position(point_of(data, "position").value_or(engine::Vec2{}));
    if (auto scale = point_of(data, "scale")) monster->set_scale(*scale);
    monster->set_authority_peer(engine::Transport::SERVER_PEER);
    monster->current_zone = engine::variant_string(data, "zone");

    if (const Variant* key = key_of(data, "spawner_key"); key && key->is_string()) monster->set_meta("spawner_key", *key);
    if (const Variant* meta = key_of(data, "meta"); meta && meta->is_object())
        for (const auto& [k, v] : meta->items())
            if (!k.empty()) monster->set_meta(k, v);
    if (_network.is_dedicated_server && !monster->current_zone.empty()) _network.zones().ensure_zone_loaded(monster->current_zone);

    const std::string faction = engine::variant_string(data, "faction");
    if (faction == ENEMIES || faction == ALLIES) {
        monster->remove_from_group(ENEMIES);
        monster->remove_from_group(ALLIES);
        monster->add_to_group(faction);
    }
    auto& registry = engine::ClassRegistry::shared();
    if (const Variant* fields = key_of(data, "root_overrides"); fields && fields->is_object())
        for (const auto& [field, value] : fields->items()) registry.set_field(*monster, field, value);
    if (const Variant* children = key_of(data, "child_overrides"); children && children->is_object()) {
        for (const auto& [child_name, fields] : children->items()) {
            Node* child = monster->find_child(child_name);
            if (!child || !fields.is_object()) continue;
            for (const auto& [field, value] : fields.items()) registry.set_field(*child, field, value);
        }
    }
    // Overrides come first, so a dungeon's harder monsters are scaled with them.
    if (_network.is_state_authority() && (faction.empty() || faction == ENEMIES) && _hooks.zone_difficulty) {
        const int difficulty = _hooks.zone_difficulty(monster->current_zone);
        if (difficulty != 1)
            if (CharacterStats* stats = monster->stats()) apply_difficulty(*stats, difficulty);
    }
    if (_network.is_dedicated_server) {
        engine::NodeRef<Monster> ref(monster.get());
        _network.tree()->call_deferred([this, ref] {
            if (Monster* m = ref.get()) _network.zones().place_in_zone_space(m);
        });
    }
    _network.visibility().attach_zone_visibility(monster.get());
    if (_hooks.unit_spawned) _hooks.unit_spawned(*monster);
    return monster;
}

std::unique_ptr<Node> EntitySpawning::spawn_pet(const Variant& data) {
    const std::string scene_path = engine::variant_string(data, "scene_path");
    const Variant* owner = key_of(data, "owner_peer_id");
    if (scene_path.empty() || !owner || !owner->is_number_integer()) {
        log_error("Apparition refusée : un familier sans scène ou sans propriétaire.");
        return nullptr;
    }
    if (!_network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    std::unique_ptr<Pet> pet = build_unit<Pet>(scene_path, "familier");
    if (!pet) return nullptr;
    pet->owner_peer_id = int_of(data, "owner_peer_id", -1);
    pet->set_name(format_text("Pet_%d", pet->owner_peer_id));
    if (_network.is_state_authority()) make_room(_network.pets_root, pet->name());
    pet->set_position(point_of(data, "position").value_or(engine::Vec2{}));
    pet->set_authority_peer(engine::Transport::SERVER_PEER);
    pet->current_zone = engine::variant_string(data, "zone");
    const Variant* loot = key_of(data, "can_loot");
    pet->can_loot = !(loot && loot->is_boolean() && !loot->get<bool>());
    _network.visibility().attach_zone_visibility(pet.get());
    if (_hooks.unit_spawned) _hooks.unit_spawned(*pet);
    return pet;
}

// ---------------------------------------------------------------------------------------
// Pets (authority)
// ---------------------------------------------------------------------------------------

Node* EntitySpawning::pet_of(int owner_peer_id) const {
    auto it = _pets.find(owner_peer_id);
    return it == _pets.end() ? nullptr : it->second.get();
}

void EntitySpawning::request_pet_spawn(const ItemData& pet_item, Node* owner, bool can_loot) {
    if (pet_item.pet_scene.empty() || !_network.is_state_authority() || !_network.pet_spawner) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(owner);
    // An avatar that is leaving (its peer gone in this frame) gets no new pet to leak.
    if (!avatar || !avatar->is_inside_tree() || avatar->is_queued_for_deletion()) return;
    const int peer = _network.is_active() ? avatar->authority_peer() : engine::Transport::SERVER_PEER;
    if (_network.is_active() && peer != engine::Transport::SERVER_PEER && !_network.peer_connected(peer)) return;
    resolve_pet_despawn(peer);
    Variant data = Variant::object();
    data["scene_path"] = pet_item.pet_scene;
    data["position"] = engine::vec2_to_variant(avatar->position());
    data["zone"] = avatar->current_zone;
    data["owner_peer_id"] = peer;
    data["can_loot"] = can_loot;
    if (Node* pet = _network.pet_spawner->spawn(data)) _pets[peer] = pet;
}

void EntitySpawning::request_pet_despawn(Node* owner) {
    if (!owner || !_network.is_state_authority()) return;
    resolve_pet_despawn(_network.is_active() ? owner->authority_peer() : engine::Transport::SERVER_PEER);
}

void EntitySpawning::resolve_pet_despawn(int owner_peer_id) {
    auto it = _pets.find(owner_peer_id);
    if (it == _pets.end()) return;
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
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    if (base.empty()) return std::nullopt;
    _network.zones().ensure_zone_loaded(base);
    Node* root = _network.zones().hosted_zone_root(base);
    if (!root) return std::nullopt;
    const auto* root_2d = dynamic_cast<const engine::WorldNode*>(root);
    const engine::Vec2 origin = root_2d ? root_2d->global_position() : engine::Vec2{};
    // Depth first, in tree order: the first avatar spawner with a spawn point of its own.
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n != root) {
            if (auto p = finite_point(n->get_meta("spawn_position"))) return p;
            if (n->name() == "PlayerSpawner")
                if (auto* w = dynamic_cast<engine::WorldNode*>(n)) return w->global_position() - origin;
        }
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
    return std::nullopt;
}

engine::Vec2 EntitySpawning::server_zone_spawn(const std::string& zone_path, engine::Vec2 fallback) {
    return zone_spawn_point(zone_path).value_or(fallback);
}

std::string EntitySpawning::listed_zone_path(const std::string& zone_path) const {
    if (zone_path.empty() || zone_path.size() > PlayerCharacter::ZONE_PATH_MAX) return {};
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    const std::string key = DungeonManager::instance_key_from_zone(zone_path);
    auto normal = engine::normalize_packaged_path(base);
    if (!normal) return {};
    const auto& listing = _network.zones().zone_listing();
    const std::string listed = DungeonManager::zone_path(*normal);
    const bool known = std::find(listing.begin(), listing.end(), *normal) != listing.end() ||
                       (_hooks.server_sends_to && _hooks.server_sends_to(listed));
    if (!known) return {};
    return key.empty() ? listed : DungeonManager::composite_zone(listed, key);
}

std::string EntitySpawning::sanitized_spawn_zone(const Variant& requested_zone, const Variant& save, int peer) const {
    std::string saved = engine::variant_string(save, "current_scene");
    if (saved.empty()) saved = std::string(SaveManager::WORLD_SCENE);
    std::string saved_zone = listed_zone_path(DungeonManager::strip_instance_key(saved));
    if (saved_zone.empty()) saved_zone = listed_zone_path(std::string(SaveManager::WORLD_SCENE));
    if (saved_zone.empty()) saved_zone = std::string(SaveManager::WORLD_SCENE);
    auto place_in = [&](const std::string& zone) {
        // A dungeon is entered as an instance the dungeon rules let the peer into; any other
        // zone is shared, so a key there would only split the peer from everyone else.
        const std::string base = DungeonManager::strip_instance_key(zone);
        if (!DungeonManager::is_dungeon_zone(base)) return base;
        const bool keyed = !DungeonManager::instance_key_from_zone(zone).empty();
        if (keyed && _hooks.instance_admits && _hooks.instance_admits(peer, zone)) return zone;
        return DungeonManager::return_scene_of(base);
    };
    const std::string wanted =
        requested_zone.is_string() ? listed_zone_path(requested_zone.get<std::string>()) : std::string();
    if (wanted.empty() || DungeonManager::strip_instance_key(wanted) != saved_zone) return place_in(saved_zone);
    return place_in(wanted);
}

engine::Vec2 EntitySpawning::clamped_to_zone(const std::string& zone_path, engine::Vec2 point) const {
    auto* limit = dynamic_cast<MapLimit*>(_network.zones().zone_map_limit(zone_path));
    if (!limit) return point;
    const std::vector<engine::Vec2>& outline = limit->get_world_polygon();
    if (outline.size() < 3) return point;
    // Entities stand in zone coordinates; the outline is drawn where the zone root stands.
    const auto* root = dynamic_cast<const engine::WorldNode*>(_network.zones().hosted_zone_root(zone_path));
    const engine::Vec2 origin = root ? root->global_position() : engine::Vec2{};
    const engine::Vec2 world = point + origin;
    if (MapLimit::_is_inside(outline, world)) return point;
    return MapLimit::_closest_point_on_polygon(world, outline) - origin;
}

bool EntitySpawning::server_accept_zone_change(PlayerCharacter& avatar, const std::string& zone_path, int sender) {
    const std::string listed = listed_zone_path(zone_path);
    const std::string base = DungeonManager::strip_instance_key(listed);
    bool ok = !listed.empty() && listed == zone_path && _network.zones().hosted_zone_root(base) != nullptr;
    if (ok && DungeonManager::is_dungeon_zone(base))
        ok = !DungeonManager::instance_key_from_zone(listed).empty() && _hooks.instance_admits &&
             _hooks.instance_admits(sender, listed);
    else if (ok)
        ok = DungeonManager::instance_key_from_zone(listed).empty();
    if (ok) return true;
    log_info(format_text("Serveur dédié : %s, changement de zone refusé (%s -> %s)", avatar.character_name.c_str(),
                         avatar.current_zone.c_str(), zone_path.c_str()));
    if (_hooks.send_to_zone)
        _hooks.send_to_zone(avatar, DungeonManager::strip_instance_key(avatar.current_zone));
    return false;
}

// ---------------------------------------------------------------------------------------
// Zone entry and the spawn request
// ---------------------------------------------------------------------------------------

void EntitySpawning::on_zone_entered(engine::Vec2 default_spawn_position, const std::string& entered_zone_path) {
    if (!_network.is_active() && !_network.is_dedicated_server) return;
    current_zone_spawn = default_spawn_position;
    _network.zones().tag_scene_monsters(entered_zone_path);
    if (_network.is_dedicated_server) return;
    if (_hooks.prepare_zone) _hooks.prepare_zone(entered_zone_path);

    std::string zone = entered_zone_path;
    if (DungeonManager::is_dungeon_zone(zone)) {
        auto* s = _network.session();
        std::string key = _hooks.instance_key_for_self
                              ? _hooks.instance_key_for_self()
                              : DungeonManager::instance_key_for(0, s ? s->own_peer_id() : 0);
        zone = DungeonManager::composite_zone(entered_zone_path, key);
        if (_hooks.request_enter_instance) _hooks.request_enter_instance(zone);
    }

    if (auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get())) {
        const std::string previous = avatar->current_zone;
        if (DungeonManager::is_dungeon_zone(previous) && previous != zone && _hooks.request_leave_instance)
            _hooks.request_leave_instance(previous);
        std::optional<engine::Vec2> back;
        if (_hooks.consume_return_position) back = _hooks.consume_return_position();
        if (respawn_override)
            avatar->set_position(*respawn_override);
        else if (back && !DungeonManager::is_dungeon_zone(entered_zone_path))
            avatar->set_position(*back);
        else
            avatar->set_position(default_spawn_position);
        respawn_override.reset();
        avatar->set_current_zone(zone);
        _network.visibility().refresh_all_visibility();
        _network.visibility().request_avatar_states_soon(1.5);
        return;
    }
    if (!_network.pending_local_identity.is_object()) return;
    Variant request = _network.pending_local_identity;
    request["zone"] = zone;
    request["spawn_position"] = engine::vec2_to_variant(default_spawn_position);
    if (auto* s = _network.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_network, "_request_spawn", request);
}


void EntitySpawning::try_spawn_avatar(const Variant& request, int peer) {
    if (!_network.is_host() || !_network.player_spawner) return;
    const std::string id = _network.peer_character_id(peer);
    if (id.empty() || _network.player_of(peer)) return;
    std::vector<std::shared_ptr<const engine::Resource>> prewarmed = take_prewarmed(peer, true);
    Variant save = SaveManager::load_character(id, SaveManager::hosted_save_dir());
    if (!save.is_object() || save.empty()) return;

    // Everything public comes from our own save: the client names only a zone and a point.
    Variant identity = save;
    identity["inventory_items"] = Variant::array();
    identity["sivres"] = 0;
    identity.erase("owner");
    const std::string zone = sanitized_spawn_zone(key_of(request, "zone") ? *key_of(request, "zone") : Variant(),
                                                   save, peer);
    identity["zone"] = zone;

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
    connected_identities[peer] = identity;

    Node* node = _network.player_spawner->spawn(identity);
    auto* avatar = dynamic_cast<PlayerCharacter*>(node);
    if (!avatar) return;
    Variant held = Variant::array();
    for (const auto& res : prewarmed)
        if (res) held.push_back(res->resource_path);
    avatar->set_meta("prewarmed", held);
    avatar->prewarmed_art = std::move(prewarmed);
    engine::NodeRef<PlayerCharacter> ref(avatar);
    // The end-of-frame steps run only for the avatar still standing, its peer still there and
    // still playing the same character: a disconnect in this frame leaves nothing behind.
    auto still_playing = [this, ref, peer, id] {
        return ref.valid() && ref->is_inside_tree() && _network.peer_connected(peer) && _network.peer_character_id(peer) == id;
    };
    _network.tree()->call_deferred([this, ref, save, still_playing] {
        if (!still_playing()) return;
        if (_hooks.init_private) _hooks.init_private(*ref.get(), save);
    });
    _network.tree()->call_deferred([this, peer, still_playing] {
        if (!still_playing()) return;
        if (_hooks.spawn_team) _hooks.spawn_team(peer);
    });
    if (_hooks.deliver_notices) _hooks.deliver_notices(peer);
}

// ---------------------------------------------------------------------------------------
// Class art loaded ahead (dedicated server)
// ---------------------------------------------------------------------------------------

void EntitySpawning::prewarm_character(int peer_id, const Variant& data) {
    if (!_network.is_dedicated_server) return;
    std::string gender = engine::variant_string(data, "gender");
    if (gender.empty()) gender = std::string(SaveManager::DEFAULT_GENDER);
    const Variant visuals = SaveManager::get_class_visuals(engine::variant_string(data, "class_id"), gender);
    auto& cache = engine::ResourceCache::shared();
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    std::vector<std::string> started;
    // The accessory anchors have no resource type of their own yet: the avatar reads them
    // when its identity is applied.
    for (const char* key : {"sprite_frames", "sprite_frames_hat"}) {
        const std::string path = engine::variant_string(visuals, key);
        if (path.empty() || !cache.exists<engine::SpriteFrameSet>(path) || cache.cached<engine::SpriteFrameSet>(path))
            continue;
        cache.request_background<engine::SpriteFrameSet>(path);
        started.push_back(path);
    }
    _prewarm_paths[peer_id] = std::move(started);
}

std::vector<std::shared_ptr<const engine::Resource>> EntitySpawning::take_prewarmed(int peer_id, bool wait) {
    std::vector<std::shared_ptr<const engine::Resource>> out;
    auto it = _prewarm_paths.find(peer_id);
    if (it == _prewarm_paths.end()) return out;
    const std::vector<std::string> paths = std::move(it->second);
    _prewarm_paths.erase(it);
    auto& cache = engine::ResourceCache::shared();
    bool waited = false;
    for (const std::string& path : paths) {
        if (cache.background_progress<engine::SpriteFrameSet>(path) < 1.0) {
            // Without waiting, a load still running is left to finish on its own.
            if (!wait) continue;
            if (!waited) cache.wait_background();
            waited = true;
        }
        if (auto res = cache.cached<engine::SpriteFrameSet>(path)) out.push_back(std::move(res));
    }
    return out;
}

}  // namespace velmora::game
