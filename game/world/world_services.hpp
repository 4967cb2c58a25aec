#pragma once
// WorldServices: installs into a network manager what the world folder and those below it
// build for it: the zone folder's part of zone hosting, the combat services of every unit
// spawned, the builder of ground items, what the ladder and the podium read of a played
// avatar, what the zone sleep reads of a monster, and the status export. Called once per
// manager right after it enters the tree by the game assembly, on every peer.
namespace velmora::game {

class NetworkManager;

class WorldServices {
public:
    static void install(NetworkManager& network);
};

}  // namespace velmora::game
