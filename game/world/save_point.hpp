#pragma once
// SavePoint: a save point placed in a zone (group "save_points"). A player who walks to it
// and activates it makes it the point where the character comes back after death: the
// avatar's `AvatarLife::set_respawn_point` takes its position (offline it saves at once; a client asks
// the server, which finds the point again by its class and node name near the avatar and
// decides). It stands as the statue the art generator draws, its base on its position.
// Declared to the scene registry by the game assembly; main thread, every peer.
#include <string>

#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"
#include "game/player/activatable.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class PlayerCharacter;

class SavePoint : public engine::WorldNode, public Activatable {
public:
    static constexpr const char* GROUP = "save_points";
    // The class name the server's search asks for.
    static constexpr const char* CLASS_NAME = "SavePoint";
    // Where a player stands to activate it, from its position.
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -80};
    static constexpr const char* STATUE_NODE = "Statue";
    static constexpr const char* STATUE_TEXTURE = "Art/world/point_de_sauvegarde.png";

    explicit SavePoint(std::string name = "SavePoint");

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    void activate(PlayerCharacter& avatar) override;

    static void register_class(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
