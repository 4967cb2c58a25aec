#include "game/zone/zone_services.hpp"

#include <memory>

#include "engine/core/paths.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_map_classes.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

namespace {

ServerZoneSleep* sleeper_of(const NetworkManager& network) {
    return dynamic_cast<ServerZoneSleep*>(network.find_child(ServerZoneSleep::NODE_NAME));
}

}  // namespace

void ZoneServices::install(NetworkManager& network) {
    // Zone maps name their limit, outline and decor classes: known before the first map loads.
    ZoneMapClasses::register_into(engine::ClassRegistry::shared());
    ZoneHost::Hooks& hooks = network.zones().hooks();
    hooks.load_zone_map = [](const std::string& path) -> std::shared_ptr<const engine::ZoneMap> {
        if (!ZoneLoader::zone_exists(path)) return nullptr;
        return ZoneLoader::zone_cache().load<engine::ZoneMap>(path);
    };
    // The hooks live in the manager's own ZoneHost, so the manager outlives every call.
    NetworkManager* owner = &network;
    hooks.zone_hosted = [owner](const std::string& key, engine::Node& root) {
        ZoneNav::build_zone_now(owner->tree(), key);
        if (ZoneLoader::hooks().zone_built) ZoneLoader::hooks().zone_built(root);
        if (ServerZoneSleep* sleeper = sleeper_of(*owner)) sleeper->zone_hosted(&root);
    };
    hooks.zone_asleep = [owner](const std::string& base_zone) {
        const ServerZoneSleep* sleeper = sleeper_of(*owner);
        return sleeper && sleeper->is_zone_root_asleep(base_zone);
    };
    hooks.clamp_to_limit = [owner](const std::string& zone_path, engine::Vec2 point) {
        auto* limit = dynamic_cast<MapLimit*>(owner->zones().zone_map_limit(zone_path));
        if (!limit) return point;
        const std::vector<engine::Vec2>& outline = limit->get_world_polygon();
        if (outline.size() < 3) return point;
        // Entities stand in zone coordinates; the outline is drawn where the zone root stands.
        const auto* root = dynamic_cast<const engine::WorldNode*>(owner->zones().hosted_zone_root(zone_path));
        const engine::Vec2 origin = root ? root->global_position() : engine::Vec2{};
        const engine::Vec2 world = point + origin;
        if (MapLimit::is_inside(outline, world)) return point;
        return MapLimit::closest_point_on_polygon(world, outline) - origin;
    };
    // A client's zone, once the loading screen made it current, is entered where its avatar
    // spawner stands: the network's zone entry sends the spawn request or moves the avatar.
    ZoneLoader::zone_entered().connect(&network, [owner](engine::NodeTree* tree, const std::string& path) {
        if (!tree || tree != owner->tree() || owner->is_dedicated_server) return;
        engine::Node* scene = ZoneLoader::current_scene(tree);
        auto normal = engine::normalize_packaged_path(path);
        if (!scene || !normal) return;
        const engine::Vec2 spawn = EntitySpawning::spawn_point_in(*scene).value_or(engine::Vec2{});
        owner->spawning().on_zone_entered(spawn, DungeonManager::zone_path(*normal));
    });
    hooks.hosting_started = [owner] {
        if (!sleeper_of(*owner)) owner->add_child(std::make_unique<ServerZoneSleep>());
    };
}

}  // namespace velmora::game
