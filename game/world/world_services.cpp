#include "game/world/world_services.hpp"

#include "game/net/network_manager.hpp"
#include "game/world/ground_item.hpp"
#include "game/world/hosted_combat_services.hpp"
#include "game/zone/zone_services.hpp"

namespace velmora::game {

void WorldServices::install(NetworkManager& network) {
    ZoneServices::install(network);
    NetworkManager* owner = &network;
    // The hooks live in the manager's own services, so the manager outlives every call.
    network.spawning().hooks().unit_spawned = [owner](engine::Node& unit) {
        HostedCombatServices::install(*owner, &unit);
    };
    network.drops().hooks().build_drop = [](const engine::Variant& data) -> std::unique_ptr<engine::Node> {
        return GroundItem::from_spawn_data(data);
    };
}

}  // namespace velmora::game
