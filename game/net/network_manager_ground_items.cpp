// The ground-item half of NetworkManager: the item spawner's spawn function and the drops
// the server makes for kill rewards and the tutorial. Every peer builds the same drop from
// the same spawn data; only the server (or the offline game) drops.
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/net/network_manager.hpp"
#include "game/data/item_record.hpp"
#include "game/world/ground_item.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// The owner set of the spawn data; entries that are no peer id are left out.
std::vector<int> read_owners(const Variant& data) {
    std::vector<int> out;
    auto it = data.find("owners");
    if (it == data.end() || !it->is_array()) return out;
    for (const Variant& v : *it)
        if (v.is_number_integer() && v.get<int64_t>() > 0 && v.get<int64_t>() <= std::numeric_limits<int>::max())
            out.push_back(static_cast<int>(v.get<int64_t>()));
    return out;
}

// The spawn data of a drop: what it holds (under `kind`), then its id, place and owners.
Variant drop_data(const char* kind, Variant contents, int item_id, engine::Vec2 position, const std::string& zone,
                  const std::vector<int>& owners) {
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

std::unique_ptr<engine::Node> NetworkManager::_do_spawn_item(const Variant& data) {
    if (!data.is_object()) return nullptr;
    const long long item_id = engine::variant_int(data, "item_id", 0);
    if (item_id <= 0) return nullptr;
    // A scene is never built while one of its resources is still loading on a loader thread.
    if (!is_state_authority()) engine::ResourceCache::shared().wait_background();

    auto drop = std::make_unique<GroundItem>(engine::format_text("Item_%lld", item_id));
    if (auto at = data.find("position"); at != data.end()) drop->set_position(engine::variant_to_vec2(*at));
    drop->set_authority_peer(engine::Transport::SERVER_PEER);
    drop->current_zone = engine::variant_string(data, "zone");
    drop->owners = read_owners(data);

    const long long amount = engine::variant_int(data, "sivres", 0);
    if (amount > 0) {
        drop->setup_sivres(amount);
    } else if (auto entry = data.find("item"); entry != data.end()) {
        if (auto read = ItemRecord::read(*entry)) drop->setup(std::move(*read));
    }
    _attach_zone_visibility(drop.get());
    return drop;
}

void NetworkManager::drop_item(ItemData item, engine::Vec2 position, const std::string& zone,
                               std::vector<int> owners) {
    if (!is_state_authority() || !item_spawner) return;
    engine::log_info(engine::format_text("[LOOT] drop item=%s zone=%s", item.item_name.c_str(), zone.c_str()));
    item_spawner->spawn(drop_data("item", ItemRecord::write(item), next_item_id(), position, zone, owners));
}

void NetworkManager::drop_sivres(int64_t amount, engine::Vec2 position, const std::string& zone,
                                 std::vector<int> owners) {
    if (!is_state_authority() || !item_spawner || amount <= 0) return;
    item_spawner->spawn(drop_data("sivres", amount, next_item_id(), position, zone, owners));
}

}  // namespace velmora::game
