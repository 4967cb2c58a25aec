#pragma once
// ZoneMapClasses: declares the node classes that zone maps name to the scene registry: the
// zone limit ("MapLimit", the "Map_Limit" layer) and its outline ("ZoneOutline", the
// polygon drawn on it) and the decor nodes ("DecorBatch", "DecorFondu"). Every process that reads zone maps (the game
// on every peer, the zone checker, tests) calls `register_into` once at start, before the first map loads; a second
// call changes nothing. Main thread.
namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class ZoneMapClasses {
public:
    static void register_into(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
