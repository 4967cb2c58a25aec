#pragma once
// Pet: a companion that follows its owner's avatar from zone to zone and may pick up loot.
// Spawned by the pet spawner as "Pet_<owner peer>" under the "Pets" root; on the authority
// it keeps to its owner's zone each physics frame, so the visibility gates follow it.
#include <string>

#include "engine/scene/world_node.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class NetworkManager;

class Pet : public engine::WorldNode, public ZoneEntity {
public:
    explicit Pet(std::string name = "Pet") : engine::WorldNode(std::move(name)) {}

    int owner_peer_id = -1;
    bool can_loot = true;

    int owner_field_peer() const override { return owner_peer_id > 0 ? owner_peer_id : 0; }
    void refresh_visibility() override;

    // The owner's avatar: "Player_<owner>" online, the local player offline; null when gone.
    engine::Node* owner_avatar(const NetworkManager& network) const;

    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void fixed_update(double delta) override;
};

}  // namespace velmora::game
