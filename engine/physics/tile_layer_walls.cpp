/*
 * Mirrors one physics layer of a tile layer as a static body: follow() rebuilds the shapes when
 * the layer's serial has changed, and copies the transform every time.
 */
#include "engine/physics/tile_layer_walls.hpp"

#include "engine/scene/tile_layer.hpp"

namespace velmora::engine {

TileLayerWalls::TileLayerWalls(TileLayer& layer, int physics_layer)
    : StaticBody(layer.name() + "_walls"), _layer(&layer), _physics_layer(physics_layer) {}

TileLayer* TileLayerWalls::tile_layer() const { return _layer.get(); }

bool TileLayerWalls::follow() {
    TileLayer* layer = _layer.get();
    if (!layer || !layer->is_inside_tree()) return false;
    // _built covers the first call, when a layer whose serial is 0 would otherwise match the
    // initial _built_serial.
    if (!_built || layer->cells_serial() != _built_serial) rebuild(*layer);
    // With no parent, the local transform is the global one.
    set_local_transform(layer->global_transform());
    return true;
}

void TileLayerWalls::rebuild(const TileLayer& layer) {
    // Recorded before the early return, so a layer that does not collide is not rebuilt at every
    // step.
    _built = true;
    _built_serial = layer.cells_serial();
    clear_shapes();
    const auto& catalog = layer.catalog();
    if (!layer.collides() || !catalog || _physics_layer < 0 ||
        static_cast<size_t>(_physics_layer) >= catalog->physics_layers().size()) {
        // The old shapes are already cleared; zero bits leave nothing to match either.
        set_collision_layer(0);
        set_collision_mask(0);
        return;
    }
    const auto& bits = catalog->physics_layers()[static_cast<size_t>(_physics_layer)];
    set_collision_layer(bits.layer_bits);
    set_collision_mask(bits.mask_bits);
    for (Cell cell : layer.used_cells()) {
        for (Polygon& poly : layer.collision_polygons(cell, _physics_layer)) {
            PhysicsShape shape = PhysicsShape::polygon(std::move(poly));
            if (!shape.is_empty()) add_shape(std::move(shape));
        }
    }
}

}  // namespace velmora::engine
