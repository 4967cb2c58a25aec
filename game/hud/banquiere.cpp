/*
 * Opens the HUD's bank window for the avatar and registers the class without adding fields of its
 * own.
 */
#include "game/hud/banquiere.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

void Banquiere::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_bank_menu(&avatar); }

void Banquiere::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Banquiere>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
