/*
 * Finds the process's role by node name directly under the tree root, looking it up afresh on each
 * call.
 */
#include "game/net/peer_role.hpp"

#include "engine/core/node_tree.hpp"

namespace velmora::game {

PeerRole* PeerRole::of(const engine::Node* node) {
    engine::NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<PeerRole*>(tree->root()->find_child(NODE_NAME));
}

}  // namespace velmora::game
