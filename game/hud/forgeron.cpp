/*
 * Passes the avatar to the HUD's smelt menu and registers the class by name under WorldNode.
 */
#include "game/hud/forgeron.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Forgeron::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_smelt_menu(&avatar); }

void Forgeron::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Forgeron>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
