#pragma once
// StateSnapshotSource: an entity whose later changes (an avatar's equipment, title,
// colours, zone; a monster's position, vitals, boss effects) can be packed into one record
// and applied on a peer that starts seeing it after its spawn. The server builds snapshots
// to answer state requests; clients apply what the server sends. Avatars, heroes and
// monsters inherit it beside their node class.
#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class StateSnapshotSource {
public:
    virtual ~StateSnapshotSource() = default;

    // The entity's current state as one record (a monster's carries its node name under
    // "name", which addresses it on the client).
    virtual engine::Variant build_state_snapshot() const = 0;
    // Applies a record built by the same kind on the server. Records come from the network:
    // missing or mistyped keys are ignored, never trusted.
    virtual void apply_state_snapshot(const engine::Variant& snapshot) = 0;

    static StateSnapshotSource* of(engine::Node* node) { return dynamic_cast<StateSnapshotSource*>(node); }
    static const StateSnapshotSource* of(const engine::Node* node) {
        return dynamic_cast<const StateSnapshotSource*>(node);
    }
};

}  // namespace velmora::game
