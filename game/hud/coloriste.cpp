#include "game/hud/coloriste.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/service_windows.hpp"

namespace velmora::game {

void Coloriste::open_window(ServiceWindows& windows, PlayerCharacter& avatar) { windows.open_colorist_menu(&avatar); }

void Coloriste::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Coloriste>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
