/*
 * Opens the mystic's window through the HUD when asked, and declares the class to the scene
 * registry under CLASS_NAME.
 */
#include "game/hud/mystique.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Mystique::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_mystic_menu(&avatar); }

void Mystique::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Mystique>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
