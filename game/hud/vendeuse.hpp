#pragma once
// Vendeuse: a vendor. Its exported `vendor_name` titles the shop window and `stock` lists
// what it sells (rows without an item are left out of the window and of the purchase's row
// count). Talking to it opens the shop window through the zone's HUD with its name, its
// stock and itself; the server finds it again by class and node name. Placed by the zone
// maps; main thread, every peer (see ServiceNpc).
#include <string>
#include <vector>

#include "game/data/shop_entry.hpp"
#include "game/hud/service_npc.hpp"
#include "game/player/vendor_stock.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Vendeuse : public ServiceNpc, public VendorStock {
public:
    static constexpr const char* CLASS_NAME = VendorStock::CLASS_NAME;
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -24};
    static constexpr const char* DEFAULT_VENDOR_NAME = "Vendeuse de familiers";
    static constexpr size_t MAX_NAME_BYTES = 200;

    Vendeuse() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    std::string vendor_name = DEFAULT_VENDOR_NAME;
    std::vector<ShopEntry> stock;
    const std::vector<ShopEntry>& shop_stock() const override { return stock; }

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
