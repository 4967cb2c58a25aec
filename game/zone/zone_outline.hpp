#pragma once
// ZoneOutline: the walkable outline a zone designer draws as one polygon under the zone
// limit (the "Contour" object of the "Map_Limit" layer). It is a shape node that keeps the
// polygon as data, in its own coordinates; the zone limit reads the points and places them
// with this node's global transform. It is no physics shape: its parent is not a collision
// object. Built by the zone map reader on every peer, read on the main thread.
#include "engine/physics/shape_node.hpp"
#include "engine/scene/map_shape_receiver.hpp"

namespace velmora::game {

class ZoneOutline : public engine::ShapeNode, public engine::MapShapeReceiver {
public:
    explicit ZoneOutline(std::string name = "ZoneOutline") : engine::ShapeNode(std::move(name)) {}

    // A drawn polygon becomes the outline; any other kind of object leaves it empty.
    void receive_map_shape(const engine::MapShape& shape) override;
};

}  // namespace velmora::game
