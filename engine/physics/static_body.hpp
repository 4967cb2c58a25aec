#pragma once
// A solid that does not move by itself: walls, the merged collision of a zone, decor that
// blocks. Moving it (or an ancestor) simply places it elsewhere. Main thread, every peer.
#include "engine/physics/collision_object.hpp"

namespace velmora::engine {

class StaticBody : public CollisionObject {
public:
    explicit StaticBody(std::string name = "StaticBody");
};

}  // namespace velmora::engine
