#pragma once
// GroundDrops: the drops on the ground of every peer. The authority (the server, or the
// offline game) makes them for kill rewards and the tutorial, through the item spawner;
// every peer builds the same drop from the same spawn data with `spawn_drop`, the item
// spawner's spawn function, and gives it its zone gate.
//
// Owned by NetworkManager (`manager.drops()`); called by the combat rules and by tests.
// The drop node itself (`GroundItem`) is built above the network layer: the world folder
// installs `build_drop`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class ServiceHost;

class GroundDrops {
public:
    struct Hooks {
        // The drop node "Item_<item_id>" of checked spawn data (an object with an item id
        // above 0), or null for contents it cannot read.
        std::function<std::unique_ptr<engine::Node>(const engine::Variant& data)> build_drop;
    };

    explicit GroundDrops(ServiceHost& network);

    Hooks& hooks() { return _hooks; }

    // Spawn function of the item spawner, on every peer.
    std::unique_ptr<engine::Node> spawn_drop(const engine::Variant& data);
    // Authority: a drop at a position of a zone that only the peers of `owners` may see and
    // take; empty owners: anyone.
    void drop_item(ItemData item, engine::Vec2 position, const std::string& zone, std::vector<int> owners = {});
    void drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone, std::vector<int> owners = {});

private:
    ServiceHost& _network;
    Hooks _hooks;
};

}  // namespace velmora::game
