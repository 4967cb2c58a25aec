#pragma once
// PlayerSpawner: the zone's avatar spawner, the node "PlayerSpawner" of every zone scene,
// standing beside the zone's static avatar "Player". Its position is the zone's default
// spawn point (the server's zone spawn search finds it by name). Online, and on the
// dedicated server, the network spawns every avatar, so the static one leaves the group
// "player" the moment the spawner enters the tree and is freed at the end of that frame,
// before it runs any set-up; offline it stays and is the avatar played. The zone's entry
// itself is announced by the zone loader once the whole scene is in. Built from zone maps
// on every peer; main thread.
#include <string>

#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class PlayerCharacter;

class PlayerSpawner : public engine::WorldNode {
public:
    static constexpr const char* NODE_NAME = "PlayerSpawner";
    // The name of the zone's static avatar among the spawner's siblings.
    static constexpr const char* STATIC_AVATAR = "Player";

    // The name of the camera the played avatar carries.
    static constexpr const char* VIEW_CAMERA = "Camera";

    explicit PlayerSpawner(std::string name = NODE_NAME);

    // The view of a process that draws follows the avatar it plays (the own network avatar,
    // or the zone's static one offline): a camera child, made the current one. Without it
    // the view stays at the world's origin, far from a zone placed elsewhere. A second call
    // changes nothing.
    static void give_view_camera(PlayerCharacter& avatar);

    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
};

}  // namespace velmora::game
