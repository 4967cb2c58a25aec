#pragma once
// ServiceWindows: the window entry points of the zone's HUD that the service characters
// call, each with the avatar of the player who talked to them; the recipes are the
// alchemist's template paths in its order, the stock its rows as {"item", "price"}. The HUD (first node of group
// "hud") implements it; a character finds it with dynamic_cast and does nothing without it.
// An entry whose window is not built opens nothing. Main thread, the talking player's client.
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class PlayerCharacter;

class ServiceWindows {
public:
    virtual ~ServiceWindows() = default;
    virtual void open_potion_menu(PlayerCharacter* avatar, const engine::Variant& recipes, engine::Node* alchemist) = 0;
    virtual void open_bank_menu(PlayerCharacter* avatar) = 0;
    virtual void open_sacrifice_menu(PlayerCharacter* avatar) = 0;
    virtual void open_jeweler_menu(PlayerCharacter* avatar) = 0;
    virtual void open_colorist_menu(PlayerCharacter* avatar) = 0;
    virtual void open_smelt_menu(PlayerCharacter* avatar) = 0;
    virtual void open_hdv_menu(PlayerCharacter* avatar) = 0;
    virtual void open_mystic_menu(PlayerCharacter* avatar) = 0;
    virtual void open_shop_menu(PlayerCharacter* avatar, const std::string& vendor_name, const engine::Variant& stock,
                                engine::Node* vendor) = 0;
};

}  // namespace velmora::game
