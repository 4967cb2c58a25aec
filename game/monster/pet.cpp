#include "game/monster/pet.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

void Pet::refresh_visibility() {
    NetworkManager* network = NetworkManager::of(this);
    if (auto shown = network ? network->visibility().drawn_here(current_zone) : std::nullopt) set_visible(*shown);
}

void Pet::on_enter_tree() {
    refresh_visibility();
    NetworkManager* network = NetworkManager::of(this);
    set_fixed_update_enabled(network && network->is_state_authority());
}

void Pet::fixed_update(double) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_state_authority() || is_queued_for_deletion()) return;
    auto* owner = dynamic_cast<PlayerCharacter*>(owner_avatar(*network));
    if (!owner || owner->is_queued_for_deletion() || owner->current_zone == current_zone) return;
    current_zone = owner->current_zone;
    set_position(owner->position());
    refresh_visibility();
    if (network->is_dedicated_server) network->zones().place_in_zone_space(this);
    network->visibility().refresh_entity_zone_visibility(this);
}

engine::Node* Pet::owner_avatar(const NetworkManager& network) const {
    if (network.is_active()) return network.player_of(owner_peer_id);
    // Offline the one local player, wherever its zone scene put it.
    if (!tree()) return nullptr;
    for (engine::Node* node : tree()->nodes_in_group("player"))
        if (dynamic_cast<PlayerCharacter*>(node) && !node->is_queued_for_deletion()) return node;
    return nullptr;
}

void Pet::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Pet>("Pet", "WorldNode")
        .field(
            "can_loot", [](const Pet& p) { return p.can_loot; }, [](Pet& p, bool v) { p.can_loot = v; });
}

}  // namespace velmora::game
