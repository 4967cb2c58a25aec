#include "game/world/save_point.hpp"

#include "engine/scene/class_registry.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

namespace {

// The statue's picture is 112 px high and drawn centred; its plinth ends 8 px above the bottom.
constexpr engine::Vec2 STATUE_OFFSET{0, -48};

}  // namespace

SavePoint::SavePoint(std::string name) : engine::WorldNode(std::move(name)) {
    add_to_group(GROUP);
    auto statue = std::make_unique<engine::SpriteNode>(STATUE_NODE);
    statue->set_texture(STATUE_TEXTURE);
    statue->set_offset(STATUE_OFFSET);
    add_child(std::move(statue));
}

void SavePoint::activate(PlayerCharacter& avatar) { avatar.life().set_respawn_point(global_position(), this); }

void SavePoint::register_class(engine::ClassRegistry& registry) {
    if (!registry.has(CLASS_NAME)) registry.add_class<SavePoint>(CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
