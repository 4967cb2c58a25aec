#include "game/world/save_point.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

SavePoint::SavePoint(std::string name) : engine::WorldNode(std::move(name)) { add_to_group(GROUP); }

void SavePoint::activate(PlayerCharacter& avatar) { avatar.set_respawn_point(global_position(), this); }

void SavePoint::register_class(engine::ClassRegistry& registry) {
    if (!registry.has(CLASS_NAME)) registry.add_class<SavePoint>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
