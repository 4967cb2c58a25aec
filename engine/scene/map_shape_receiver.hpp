#pragma once
// The role of a node class that takes the shape its map object was drawn with: a zone
// limit keeps its outline polygon, an area its rectangle. ZoneMap calls it once, after
// the object's fields are set and before the node enters the tree. Main thread.
#include "engine/scene/map_shape.hpp"

namespace velmora::engine {

class MapShapeReceiver {
public:
    virtual ~MapShapeReceiver() = default;
    virtual void receive_map_shape(const MapShape& shape) = 0;
};

}  // namespace velmora::engine
