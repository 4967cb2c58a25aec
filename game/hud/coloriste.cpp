/*
 * Passes the avatar that talks on to the HUD's colorist window, and registers the class under its
 * scene name.
 */
#include "game/hud/coloriste.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Coloriste::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_colorist_menu(&avatar); }

void Coloriste::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Coloriste>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
