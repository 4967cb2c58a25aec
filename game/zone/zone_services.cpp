#include "game/zone/zone_services.hpp"

#include <memory>

#include "engine/scene/zone_map.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

namespace {

ServerZoneSleep* sleeper_of(const NetworkManager& network) {
    return dynamic_cast<ServerZoneSleep*>(network.find_child(ServerZoneSleep::NODE_NAME));
}

}  // namespace

void ZoneServices::install(NetworkManager& network) {
    ZoneHost::Hooks& hooks = network.zones().hooks();
    hooks.load_zone_map = [](const std::string& path) -> std::shared_ptr<const engine::ZoneMap> {
        if (!ZoneLoader::zone_exists(path)) return nullptr;
        return ZoneLoader::zone_cache().load<engine::ZoneMap>(path);
    };
    // The hooks live in the manager's own ZoneHost, so the manager outlives every call.
    NetworkManager* owner = &network;
    hooks.zone_hosted = [owner](const std::string& key, engine::Node& root) {
        ZoneNav::build_zone_now(owner->tree(), key);
        if (ServerZoneSleep* sleeper = sleeper_of(*owner)) sleeper->zone_hosted(&root);
    };
    hooks.zone_asleep = [owner](const std::string& base_zone) {
        const ServerZoneSleep* sleeper = sleeper_of(*owner);
        return sleeper && sleeper->is_zone_root_asleep(base_zone);
    };
    hooks.hosting_started = [owner] {
        if (!sleeper_of(*owner)) owner->add_child(std::make_unique<ServerZoneSleep>());
    };
}

}  // namespace velmora::game
