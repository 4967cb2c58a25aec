#pragma once
// InstanceGroups: what the dungeon manager asks of the parties to name a dungeon instance:
// the group a peer plays in on the server, and the group of this process's own player on
// a client (0 for none, group ids count from 1). The party directory of the network folder
// extends it; the dungeon manager holds it shared, so it outlives any call. Main thread.

namespace velmora::game {

class InstanceGroups {
public:
    virtual ~InstanceGroups() = default;
    // Server: the peer's party group, 0 without a party.
    virtual int instance_group(int peer) const {
        (void)peer;
        return 0;
    }
    // Client: the own player's party group, 0 without a party.
    virtual int own_instance_group() const { return 0; }
};

}  // namespace velmora::game
