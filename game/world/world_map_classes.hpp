#pragma once
// WorldMapClasses: declares every node class the shipped zone maps name to a scene
// registry: the zone's own classes (limit, outline, decor), the avatar's (the static
// "Player" of offline play and the zone's "PlayerSpawner"), the monster spawners with
// their areas and the monsters they build, and the save points. The zone folder cannot
// see the folders above it, so this one table stands here. Called once at start by every
// process that reads zone maps (the game assembly on every peer, the zone checker, tests
// that load shipped maps), before the first map loads; a second call changes nothing.
// Main thread.
namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class WorldMapClasses {
public:
    static void register_into(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
