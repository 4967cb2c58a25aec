/*
 * Passes an interaction with the auctioneer on to the HUD's auction window, and registers the
 * class on top of WorldNode.
 */
#include "game/hud/hotel_de_vente.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void HotelDeVente::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_hdv_menu(&avatar); }

void HotelDeVente::register_class(engine::ClassRegistry& registry) {
    registry.add_class<HotelDeVente>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
