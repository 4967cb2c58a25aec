#pragma once
// The walls a tile layer's painted tiles make: for one physics layer of the layer's
// catalog, a static body holding each painted tile's collision polygons, with that
// physics layer's layer and mask bits. It is not a node of the scene (a map saved again
// or walked by the collision merger never meets it): the PhysicsWorld owns it for as
// long as it watches the tile layer, rebuilds its shapes when the cells, the catalog or
// the switches change, keeps it on the layer's transform at every step, and files it in
// the space of the layer's zone. Queries that hit it can tell which layer it stands for.
// Main thread, every peer.
#include "engine/core/node_ref.hpp"
#include "engine/physics/static_body.hpp"

namespace velmora::engine {

class TileLayer;

class TileLayerWalls : public StaticBody {
public:
    TileLayerWalls(TileLayer& layer, int physics_layer);

    TileLayer* tile_layer() const;
    int physics_layer() const { return _physics_layer; }

    // Catches up with the tile layer; false once the layer is gone or out of the tree.
    bool follow();

private:
    void rebuild(const TileLayer& layer);

    NodeRef<TileLayer> _layer;
    int _physics_layer;
    uint64_t _built_serial = 0;
    bool _built = false;
};

}  // namespace velmora::engine
