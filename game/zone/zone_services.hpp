#pragma once
// ZoneServices: the zone folder's part of zone hosting, installed into a network manager's
// ZoneHost: how a zone map is read (the zone loader's cache), what a freshly hosted zone
// gets (its navigation graph, finished at once, and the zone sleep's notice), whether a
// zone sleeps, and the sleep node the dedicated server adds once every zone is hosted.
// Called once per manager, right after it enters the tree, by whoever builds the process
// (through WorldServices); it runs on every peer, though only the server hosts zones.
namespace velmora::game {

class NetworkManager;

class ZoneServices {
public:
    static void install(NetworkManager& network);
};

}  // namespace velmora::game
