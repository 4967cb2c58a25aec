#pragma once
// MonsterBuilder: builds the monster and pet nodes of spawn payloads for the monster and
// pet spawners of a network manager, on the server and on every peer whose visibility gate
// opens: the unit scene the payload names, its name from its id or owner, its zone, the
// designer overrides, and a dungeon's difficulty on the authority. Installed by the game
// assembly into the manager's spawning; main thread, every peer.
#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Monster;
class NetworkManager;

class MonsterBuilder {
public:
    // Declares the monster, AI, pet and spawner classes that scenes and zone maps name (every
    // process that reads them, the zone checker included; a second call changes nothing).
    static void register_classes(engine::ClassRegistry& registry);
    // Declares the classes and installs both builders, the summon service and its hooks.
    static void install(NetworkManager& network);

    // {scene_path, monster_id, position, scale?, zone, faction?, meta?, overrides...}
    static std::unique_ptr<engine::Node> build_monster(NetworkManager& network, const engine::Variant& data);
    // A player-side summon on a client: its sprite faded, a marker at its feet.
    static void mark_player_summon(Monster& summon);
    // {scene_path, owner_peer_id, position, zone, can_loot?}
    static std::unique_ptr<engine::Node> build_pet(NetworkManager& network, const engine::Variant& data);
};

}  // namespace velmora::game
