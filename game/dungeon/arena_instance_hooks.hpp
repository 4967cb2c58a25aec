#pragma once
// ArenaInstanceHooks: what the dungeon instances tell the arena about the arena's own
// instances. The arena node under the dungeon manager (its child named ARENA_NODE)
// implements it; without one the arena instances are plain empty dungeons. Server, main
// thread, called from the instances' entry and leave roads.
#include <string>

namespace velmora::game {

class ArenaInstanceHooks {
public:
    virtual ~ArenaInstanceHooks() = default;
    // Every allowed entry into an arena instance.
    virtual void on_member_entered(const std::string& zone, int peer) = 0;
    // After the member was taken off the arena instance.
    virtual void on_member_left(const std::string& zone, int peer) = 0;
    // The last member left: the instance is gone.
    virtual void on_instance_closed(const std::string& zone) = 0;
};

}  // namespace velmora::game
