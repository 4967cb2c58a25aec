/*
 * Opens the HUD's jeweler window for the given avatar and registers the class with no fields
 * added.
 */
#include "game/hud/bijoutiere.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Bijoutiere::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_jeweler_menu(&avatar); }

void Bijoutiere::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Bijoutiere>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
