#pragma once
// The role of a node class that has remote methods: it hands the multiplayer layer its
// RemoteMethodTable. A class derives from Node (or a subclass) and from RemoteCallable,
// and returns a function-local static table. Read by MultiplayerSession on every peer.
#include "engine/net/remote_method_table.hpp"

namespace velmora::engine {

class RemoteCallable {
public:
    virtual ~RemoteCallable() = default;
    virtual const RemoteMethodTable& remote_methods() const = 0;
};

}  // namespace velmora::engine
