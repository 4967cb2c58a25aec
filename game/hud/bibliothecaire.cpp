/*
 * Opens the HUD's sacrifice window for the avatar it is given and registers the class, adding no
 * fields to it.
 */
#include "game/hud/bibliothecaire.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Bibliothecaire::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_sacrifice_menu(&avatar); }

void Bibliothecaire::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Bibliothecaire>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
