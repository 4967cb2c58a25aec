#pragma once
// The physics of one node tree: a default space for everything, and own spaces given to
// chosen sub-trees (on the dedicated server, one per hosted zone, since every zone sits at
// the same coordinates). A collision object belongs to the space of its nearest ancestor
// that was given one, else to the default space. The app adds one PhysicsWorld under the
// root, named "PhysicsWorld", before any zone; it runs first in every fixed step (lowest
// fixed priority), so bodies moved by their own fixed_update see an up-to-date world and
// the areas report what happened in the previous step. Its step counter is the engine's
// physics frame number. Main thread, every peer.
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/physics/physics_space.hpp"

namespace velmora::engine {

class CollisionObject;
class TileLayer;
class TileLayerWalls;

class PhysicsWorld : public Node {
public:
    static constexpr const char* NODE_NAME = "PhysicsWorld";
    static constexpr int FIXED_PRIORITY = std::numeric_limits<int>::min();

    explicit PhysicsWorld(std::string name = NODE_NAME);
    ~PhysicsWorld() override;

    // The world of the tree `node` is in (the root's child "PhysicsWorld"), or nullptr.
    static PhysicsWorld* of(const Node& node);

    PhysicsSpace& default_space() { return *_default; }
    // Gives `subtree_root` its own space (once; later calls return the same). Objects
    // already inside that sub-tree move into it.
    PhysicsSpace& give_own_space(Node& subtree_root);
    // The sub-tree goes back to the enclosing space, with its objects.
    void remove_own_space(Node& subtree_root);
    bool has_own_space(const Node& subtree_root) const;
    // The space `node` belongs to.
    PhysicsSpace& space_for(const Node& node);
    // Default space included.
    size_t space_count() const { return _own.size() + 1; }

    // Makes the painted tiles of `layer` solid (one wall body per physics layer of its
    // catalog) while the layer is in the tree, collides and has tiles with polygons; the
    // walls follow its edits and transform at every step. Layers already in the tree when
    // the world enters are watched from the start.
    void watch_tile_layer(TileLayer& layer);
    bool is_watching(const TileLayer& layer) const;
    // The wall bodies of a watched layer (empty when not watched).
    std::vector<TileLayerWalls*> walls_of(const TileLayer& layer) const;

    // Fixed steps run so far, and the length of the last one (seconds).
    uint64_t step_count() const { return _step_count; }
    double step_delta() const { return _step_delta; }
    // One step by hand (what fixed_update does).
    void step(double delta);

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void fixed_update(double delta) override;

private:
    struct OwnSpace {
        NodeRef<Node> root;
        std::unique_ptr<PhysicsSpace> space;
    };

    struct WatchedLayer {
        NodeRef<TileLayer> layer;
        std::vector<std::unique_ptr<TileLayerWalls>> walls;
    };

    void adopt_tree(Node& node);
    void follow_tile_layers();
    bool follow(WatchedLayer& watched);
    void release_all();
    void purge_dead();

    std::unique_ptr<PhysicsSpace> _default;
    std::unordered_map<const Node*, OwnSpace> _own;
    std::vector<WatchedLayer> _tile_layers;
    uint64_t _step_count = 0;
    double _step_delta = 0.0;
};

}  // namespace velmora::engine
