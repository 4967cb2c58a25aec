// The zone half of NetworkManager on the dedicated server: every zone scene of the zone
// folder is built once under "Zones" and stays for the run, each in a physics space of its
// own, since all zones share the same coordinates. Entities never stand inside a zone's
// sub-tree (they live under the entity roots), so every server-side search goes through
// the table of hosted roots, keyed by base zone path. Clients and offline games host
// nothing: their zone is the current scene.
#include <algorithm>
#include <string_view>

#include "engine/core/files.hpp"
#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/physics/collision_object.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/net/network_manager.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "game/net/zone_entity.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_info;
using engine::Node;

namespace {

constexpr std::string_view ZONE_FILE_EXTENSION = ".tmj";

// The zone folder without its trailing slash, as a packaged path.
std::string zone_folder() {
    std::string folder = NetworkManager::ZONE_SCENES_DIR;
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

void collect_collision_objects(Node& node, std::vector<engine::CollisionObject*>& out) {
    if (auto* object = dynamic_cast<engine::CollisionObject*>(&node)) out.push_back(object);
    for (int i = 0; i < node.child_count(); ++i) collect_collision_objects(*node.child(i), out);
}

}  // namespace

std::string NetworkManager::hosted_zone_key(std::string_view zone_path) {
    if (zone_path.empty()) return {};
    // A path that climbs out of the data root, or any other malformed one, names no zone.
    auto normal = engine::normalize_packaged_path(DungeonManager::strip_instance_key(zone_path));
    if (!normal) return {};
    const std::string_view folder = ZONE_SCENES_DIR;
    if (normal->size() <= folder.size() || !normal->starts_with(folder)) return {};
    return DungeonManager::zone_path(*normal);
}

void NetworkManager::_preload_all_zones() {
    // The operator reads how long each start step takes.
    engine::LapTimer lap;
    _zone_listing.clear();
    const std::string excluded = hosted_zone_key(ZONE_PRELOAD_EXCLUDED);
    for (const auto& file : engine::list_directory(engine::data_root() / zone_folder(), ZONE_FILE_EXTENSION)) {
        const std::string packaged = zone_folder() + "/" + file.stem().string();
        _zone_listing.push_back(packaged);
        if (hosted_zone_key(packaged) == excluded) continue;
        _get_zone_scene(packaged);
    }
    log_info(format_text("Serveur dédié : %d zones préchargées en %d ms.", static_cast<int>(_zone_scene_cache.size()),
                         lap.lap_ms()));
    std::vector<std::string> cached;
    for (const auto& [key, scene] : _zone_scene_cache) cached.push_back(key);
    for (const std::string& key : cached) _ensure_zone_loaded(key);
    log_info(format_text("Serveur dédié : %d zones instanciées en %d ms.", static_cast<int>(hosted_zone_roots().size()),
                         lap.lap_ms()));
}

std::shared_ptr<const engine::ZoneMap> NetworkManager::_get_zone_scene(const std::string& base_path) {
    const std::string key = hosted_zone_key(base_path);
    if (key.empty()) return nullptr;
    if (auto it = _zone_scene_cache.find(key); it != _zone_scene_cache.end()) return it->second;
    auto normal = engine::normalize_packaged_path(key);
    if (!normal || !ZoneLoader::zone_exists(*normal)) return nullptr;
    auto scene = ZoneLoader::zone_cache().load<engine::ZoneMap>(*normal);
    if (scene) _zone_scene_cache.emplace(key, scene);
    return scene;
}

void NetworkManager::_ensure_zone_loaded(const std::string& zone_path) {
    if (!is_dedicated_server || zone_path.empty() || !zones_root) return;
    const std::string key = hosted_zone_key(zone_path);
    if (key.empty()) return;
    if (auto it = _loaded_zones.find(key); it != _loaded_zones.end()) {
        if (it->second.alive()) return;
        _loaded_zones.erase(it);
    }
    auto scene = _get_zone_scene(key);
    if (!scene) return;
    std::unique_ptr<Node> built = scene->build_tree();
    if (!built) return;
    // The space is given before the scene enters, so its bodies never join the shared one.
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::of(*this)) world->give_own_space(*built);
    Node* root = zones_root->add_child(std::move(built));
    _loaded_zones[key] = engine::NodeRef<Node>(root);
    log_info(format_text("Serveur dédié : zone chargée %s.", key.c_str()));
    // The graph is finished here, at start before listening and for a zone hosted later
    // within the frame that asks for it, so no unit ever walks on a graph still building.
    ZoneNav::build_zone_now(tree(), key);
    if (auto* sleeper = dynamic_cast<ServerZoneSleep*>(find_child(ServerZoneSleep::NODE_NAME)))
        sleeper->zone_hosted(root);
}

Node* NetworkManager::hosted_zone_root(const std::string& zone_path) const {
    const std::string key = hosted_zone_key(zone_path);
    if (key.empty()) return nullptr;
    auto it = _loaded_zones.find(key);
    return it == _loaded_zones.end() ? nullptr : it->second.get();
}

std::vector<std::pair<std::string, Node*>> NetworkManager::hosted_zone_roots() const {
    std::vector<std::pair<std::string, Node*>> out;
    for (const auto& [key, ref] : _loaded_zones)
        if (Node* root = ref.get()) out.emplace_back(key, root);
    return out;
}

Node* NetworkManager::get_zone_map_limit(const std::string& zone_path) const {
    Node* root = hosted_zone_root(zone_path);
    if (!root || !tree()) return nullptr;
    for (Node* limit : tree()->nodes_in_group("map_limit"))
        if (root->is_ancestor_of(limit) && !limit->is_queued_for_deletion()) return limit;
    return nullptr;
}

void NetworkManager::_tag_scene_monsters(const std::string& zone_path) {
    if (!tree()) return;
    Node* root = is_dedicated_server ? hosted_zone_root(zone_path) : (client_zone_root ? client_zone_root() : nullptr);
    if (!root) return;
    std::vector<Node*> candidates;
    for (const char* group : {"enemies", "allies"})
        for (Node* node : tree()->nodes_in_group(group)) {
            ZoneEntity* entity = ZoneEntity::of(node);
            if (!entity || !entity->current_zone.empty() || node->is_queued_for_deletion()) continue;
            if (!root->is_ancestor_of(node)) continue;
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
        entity->current_zone = zone_path;
        entity->refresh_visibility();
    }
}

bool NetworkManager::is_zone_root_asleep(const std::string& base_zone) const {
    const auto* sleeper = dynamic_cast<const ServerZoneSleep*>(find_child(ServerZoneSleep::NODE_NAME));
    return sleeper && sleeper->is_zone_root_asleep(base_zone);
}

engine::PhysicsSpace* NetworkManager::zone_physics_space(const std::string& zone_path) const {
    Node* root = hosted_zone_root(zone_path);
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(*this);
    if (!root || !world || !world->has_own_space(*root)) return nullptr;
    return &world->space_for(*root);
}

void NetworkManager::place_in_zone_space(Node* entity) const {
    const ZoneEntity* zoned = ZoneEntity::of(entity);
    engine::PhysicsWorld* world = entity ? engine::PhysicsWorld::of(*entity) : nullptr;
    if (!zoned || !world || !entity->is_inside_tree()) return;
    engine::PhysicsSpace* target = zone_physics_space(zoned->current_zone);
    if (!target) target = &world->space_for(*entity);
    std::vector<engine::CollisionObject*> objects;
    collect_collision_objects(*entity, objects);
    for (engine::CollisionObject* object : objects)
        if (object->space() != target) target->add(*object);
}

}  // namespace velmora::game
