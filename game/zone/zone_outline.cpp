/*
 * Turns a map polygon into the node's shape.
 */
#include "game/zone/zone_outline.hpp"

#include "engine/physics/physics_shape.hpp"

namespace velmora::game {

void ZoneOutline::receive_map_shape(const engine::MapShape& shape) {
    if (shape.kind != engine::MapShape::Kind::Polygon) {
        // Clears any polygon set earlier, so no old outline remains.
        set_shape({});
        return;
    }
    set_shape(engine::PhysicsShape::polygon(shape.points));
}

}  // namespace velmora::game
