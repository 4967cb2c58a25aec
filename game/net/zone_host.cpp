// The zones of the dedicated server: see zone_host.hpp.
#include "game/net/zone_host.hpp"

#include <algorithm>
#include <string_view>

#include "engine/core/files.hpp"
#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport.hpp"
#include "engine/physics/collision_object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/service_host.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_info;
using engine::Node;

namespace {

constexpr std::string_view ZONE_FILE_EXTENSION = ".tmj";

// The zone folder without its trailing slash, as a packaged path.
std::string zone_folder() {
    std::string folder = ZoneHost::ZONE_SCENES_DIR;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

// Walks the whole sub-tree, parent before children and the starting node included, since a
// collision object may sit at any depth. It only gathers, so the caller can move the objects once
// the walk is over.
void collect_collision_objects(Node& node, std::vector<engine::CollisionObject*>& out) {
    if (auto* object = dynamic_cast<engine::CollisionObject*>(&node)) out.push_back(object);
    for (int i = 0; i < node.child_count(); ++i) collect_collision_objects(*node.child(i), out);
}

}  // namespace

ZoneHost::ZoneHost(ServiceHost& network) : _network(network) {}

// Reduces the different spellings of a zone to one key, so that the scene cache and the table of
// hosted roots agree. The instance key goes first, then the path is normalised and checked against
// the zone folder: "Scenes/zone/grotte_varth:g3" and the same path without ":g3" end as the same
// key.
std::string ZoneHost::hosted_zone_key(std::string_view zone_path) {
    if (zone_path.empty()) return {};
    // A path that climbs out of the data root, or any other malformed one, names no zone.
    auto normal = engine::normalize_packaged_path(DungeonManager::strip_instance_key(zone_path));
    if (!normal) return {};
    const std::string_view folder = ZONE_SCENES_DIR;
    // The size test also refuses the bare folder, which has the right prefix but names no zone.
    if (normal->size() <= folder.size() || !normal->starts_with(folder)) return {};
    return DungeonManager::zone_path(*normal);
}

// Runs in two passes, first reading the maps into the cache and then building a tree from each.
// The second pass hosts nothing unless `is_dedicated_server` and `zones_root` are already set.
void ZoneHost::preload_all_zones() {
    // The operator reads how long each start step takes.
    engine::LapTimer lap;
    _zone_listing.clear();
    const std::string excluded = hosted_zone_key(ZONE_PRELOAD_EXCLUDED);
    for (const auto& file : engine::list_directory(engine::data_root() / zone_folder(), ZONE_FILE_EXTENSION)) {
        const std::string packaged = zone_folder() + "/" + file.stem().string();
        // Listed before the exclusion test, so the excluded zone is still known by name though it
        // is not preloaded.
        _zone_listing.push_back(packaged);
        if (hosted_zone_key(packaged) == excluded) continue;
        zone_scene(packaged);
    }
    log_info(format_text("Serveur dédié : %d zones préchargées en %d ms.", static_cast<int>(_zone_scene_cache.size()),
                         lap.lap_ms()));
    // The keys are copied so that the loop does not walk the cache while hosting a zone, whose
    // hook may ask for further maps.
    std::vector<std::string> cached;
    for (const auto& [key, scene] : _zone_scene_cache) cached.push_back(key);
    for (const std::string& key : cached) ensure_zone_loaded(key);
    log_info(format_text("Serveur dédié : %d zones instanciées en %d ms.", static_cast<int>(hosted_zone_roots().size()),
                         lap.lap_ms()));
}

std::shared_ptr<const engine::ZoneMap> ZoneHost::zone_scene(const std::string& base_path) {
    const std::string key = hosted_zone_key(base_path);
    if (key.empty()) return nullptr;
    if (auto it = _zone_scene_cache.find(key); it != _zone_scene_cache.end()) return it->second;
    // The hook takes a normalised packaged path, so the key is turned back into that form.
    auto normal = engine::normalize_packaged_path(key);
    if (!normal || !_hooks.load_zone_map) return nullptr;
    auto scene = _hooks.load_zone_map(*normal);
    // Only a successful load is remembered; after a failure the next call asks the hook again.
    if (scene) _zone_scene_cache.emplace(key, scene);
    return scene;
}

void ZoneHost::ensure_zone_loaded(const std::string& zone_path) {
    if (!_network.is_dedicated_server || zone_path.empty() || !_network.zones_root) return;
    const std::string key = hosted_zone_key(zone_path);
    if (key.empty()) return;
    // A live root makes the call a no-op, so callers may repeat it freely. An entry whose root has
    // died is dropped and the zone is built again from its cached map.
    if (auto it = _loaded_zones.find(key); it != _loaded_zones.end()) {
        if (it->second.alive()) return;
        _loaded_zones.erase(it);
    }
    auto scene = zone_scene(key);
    if (!scene) return;
    std::unique_ptr<Node> built = scene->build_tree();
    if (!built) return;
    // The space is given before the scene enters, so its bodies never join the shared one.
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::of(_network.node())) world->give_own_space(*built);
    Node* root = _network.zones_root->add_child(std::move(built));
    // Recorded before the hook runs, so that code called from `zone_hosted` can already find this
    // root by its path.
    _loaded_zones[key] = engine::NodeRef<Node>(root);
    log_info(format_text("Serveur dédié : zone chargée %s.", key.c_str()));
    // The graph is finished here, at start before listening and for a zone hosted later
    // within the frame that asks for it, so no unit ever walks on a graph still building.
    if (_hooks.zone_hosted) _hooks.zone_hosted(key, *root);
}

// Every instance of a zone gets the same root, because the key carries no instance part.
Node* ZoneHost::hosted_zone_root(const std::string& zone_path) const {
    const std::string key = hosted_zone_key(zone_path);
    if (key.empty()) return nullptr;
    auto it = _loaded_zones.find(key);
    return it == _loaded_zones.end() ? nullptr : it->second.get();
}

std::vector<std::pair<std::string, Node*>> ZoneHost::hosted_zone_roots() const {
    std::vector<std::pair<std::string, Node*>> out;
    for (const auto& [key, ref] : _loaded_zones)
        if (Node* root = ref.get()) out.emplace_back(key, root);
    return out;
}

Node* ZoneHost::zone_map_limit(const std::string& zone_path) const {
    Node* root = hosted_zone_root(zone_path);
    if (!root || !_network.tree()) return nullptr;
    // The group spans all hosted zones at once, so the ancestor test is what picks out this zone's
    // own limit.
    for (Node* limit : _network.tree()->nodes_in_group("map_limit"))
        if (root->is_ancestor_of(limit) && !limit->is_queued_for_deletion()) return limit;
    return nullptr;
}

void ZoneHost::tag_scene_monsters(const std::string& zone_path) {
    if (!_network.tree()) return;
    Node* root =
        _network.is_dedicated_server ? hosted_zone_root(zone_path) : (client_zone_root ? client_zone_root() : nullptr);
    if (!root) return;
    // Gathered first and changed afterwards, so freeing or refreshing a unit cannot disturb the
    // group lists being walked.
    std::vector<Node*> candidates;
    for (const char* group : {"enemies", "allies"})
        for (Node* node : _network.tree()->nodes_in_group(group)) {
            ZoneEntity* entity = ZoneEntity::of(node);
            // A unit that already has a zone is left alone, which makes a second call for the same
            // root harmless.
            if (!entity || !entity->current_zone.empty() || node->is_queued_for_deletion()) continue;
            if (!root->is_ancestor_of(node)) continue;
            // A node in both groups would otherwise be listed twice.
            if (std::find(candidates.begin(), candidates.end(), node) == candidates.end()) candidates.push_back(node);
        }
    const std::string key = hosted_zone_key(zone_path);
    // A dungeon instance gets its monsters from its layout; hand-placed ones would be extra.
    const bool dungeon = DungeonManager::is_dungeon_zone(key.empty() ? zone_path : key);
    for (Node* node : candidates) {
        if (dungeon) {
            node->delete_later();
            continue;
        }
        ZoneEntity* entity = ZoneEntity::of(node);
        // The full path is stored, instance key included, not the base key used for the lookup.
        entity->current_zone = zone_path;
        entity->refresh_visibility();
    }
}

bool ZoneHost::is_zone_root_asleep(const std::string& base_zone) const {
    // Without the hook the answer is false, so zones count as awake.
    return _hooks.zone_asleep && _hooks.zone_asleep(base_zone);
}

engine::PhysicsSpace* ZoneHost::zone_physics_space(const std::string& zone_path) const {
    Node* root = hosted_zone_root(zone_path);
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(_network.node());
    // Asked before `space_for`, so that a root without a space of its own gives null and not some
    // other space.
    if (!root || !world || !world->has_own_space(*root)) return nullptr;
    return &world->space_for(*root);
}

// Reads `current_zone`, so that field must be set before the call. A null entity, one that is no
// ZoneEntity or one outside the tree is left untouched.
void ZoneHost::place_in_zone_space(Node* entity) const {
    const ZoneEntity* zoned = ZoneEntity::of(entity);
    engine::PhysicsWorld* world = entity ? engine::PhysicsWorld::of(*entity) : nullptr;
    if (!zoned || !world || !entity->is_inside_tree()) return;
    engine::PhysicsSpace* target = zone_physics_space(zoned->current_zone);
    // The entity stands outside any zone root, so asking for its own space gives the shared
    // default.
    if (!target) target = &world->space_for(*entity);
    std::vector<engine::CollisionObject*> objects;
    collect_collision_objects(*entity, objects);
    for (engine::CollisionObject* object : objects)
        if (object->space() != target) target->add(*object);
}

}  // namespace velmora::game
