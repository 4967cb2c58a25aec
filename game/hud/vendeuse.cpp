/*
 * Hands a vendor's name and stock to the shop window, and registers both as text-loadable fields
 * whose setters change the vendor only once the new value has been accepted.
 */
#include "game/hud/vendeuse.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

using engine::Variant;

void Vendeuse::open_window(HUD& hud, PlayerCharacter& avatar) {
    hud.open_shop_menu(&avatar, vendor_name, ShopEntry::list_record(stock), this);
}

void Vendeuse::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Vendeuse>(CLASS_NAME, "WorldNode")
        .field(
            "vendor_name", [](const Vendeuse& v) { return v.vendor_name; },
            [](Vendeuse& v, std::string name, std::string& error) {
                // The limit counts bytes, so an accented letter in UTF-8 uses two. A refused name
                // leaves the previous one in place.
                if (name.size() > MAX_NAME_BYTES) {
                    error = "nom de vendeuse trop long";
                    return false;
                }
                v.vendor_name = std::move(name);
                return true;
            })
        .field(
            "stock", [](const Vendeuse& v) { return ShopEntry::list_record(v.stock); },
            [](Vendeuse& v, Variant value, std::string& error) {
                auto list = list_field(value, error);
                auto rows = list ? ShopEntry::list_from(*list, error) : std::nullopt;
                if (!rows) return false;
                // Reached only when every row was read: a bad list never leaves a half-replaced
                // stock.
                v.stock = std::move(*rows);
                return true;
            });
}

}  // namespace velmora::game
