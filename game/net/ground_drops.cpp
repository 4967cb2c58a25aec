/*
 * Loot passes through here in two halves. On the state authority, the drop functions pack
 * contents, a fresh id, place and owners into one variant and give it to the item spawner.
 * spawn_drop turns data of that shape into a node through the build_drop hook, so both halves must
 * agree on the keys.
 */
#include "game/net/ground_drops.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/transport.hpp"
#include "game/data/item_record.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/service_host.hpp"
#include "game/net/zone_host.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// The spawn data of a drop: what it holds (under `kind`), then its id, place and owners.
Variant drop_data(const char* kind, Variant contents, int item_id, engine::Vec2 position, const std::string& zone,
                  const std::vector<int>& owners) {
    // The contents' key also tells the kind: 50 sivres with id 7 for peers 3 and 5 give sivres=50,
    // item_id=7, owners=[3, 5], and no "item" key.
    Variant data = Variant::object();
    data[kind] = std::move(contents);
    data["item_id"] = item_id;
    data["position"] = engine::vec2_to_variant(position);
    data["zone"] = zone;
    Variant peers = Variant::array();
    for (int peer : owners) peers.push_back(peer);
    data["owners"] = std::move(peers);
    return data;
}

}  // namespace

GroundDrops::GroundDrops(ServiceHost& network) : _network(network) {}

std::unique_ptr<engine::Node> GroundDrops::spawn_drop(const Variant& data) {
    if (!data.is_object() || !_hooks.build_drop) return nullptr;
    // A missing id reads as 0 and is refused like a negative one.
    if (engine::variant_int(data, "item_id", 0) <= 0) return nullptr;
    _network.spawning().settle_background_loads();
    // A scene is never built while one of its resources is still loading on a loader thread.
    if (!_network.is_state_authority()) engine::ResourceCache::shared().wait_background();
    std::unique_ptr<engine::Node> drop = _hooks.build_drop(data);
    // The gate must be on the drop before the spawner places it, hence before the return.
    if (drop) _network.visibility().attach_zone_visibility(drop.get());
    return drop;
}

void GroundDrops::drop_item(ItemData item, engine::Vec2 position, const std::string& zone, std::vector<int> owners) {
    if (!_network.is_state_authority() || !_network.item_spawner) return;
    engine::log_info(engine::format_text("[LOOT] drop item=%s zone=%s", item.item_name.c_str(), zone.c_str()));
    _network.item_spawner->spawn(
        drop_data("item", ItemRecord::write(item), _network.next_item_id(), position, zone, owners));
}

void GroundDrops::drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone, std::vector<int> owners) {
    // Checked before next_item_id, so a refused amount, zero included, takes no id.
    if (!_network.is_state_authority() || !_network.item_spawner || amount <= 0) return;
    _network.item_spawner->spawn(drop_data("sivres", amount, _network.next_item_id(), position, zone, owners));
}

}  // namespace velmora::game
