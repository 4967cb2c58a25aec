#pragma once
// WorldServices: installs into a network manager what the folders above the network layer
// build for it: the zone folder's part of zone hosting, the entity classes and the spawn
// builders of avatars, monsters, pets and ground items, and what the ladder and the podium
// read of a played avatar. Called once per manager right after it enters the tree by
// whoever builds the process (the program, the bot, the test fixtures), on every peer.
namespace velmora::game {

class NetworkManager;

class WorldServices {
public:
    static void install(NetworkManager& network);
};

}  // namespace velmora::game
