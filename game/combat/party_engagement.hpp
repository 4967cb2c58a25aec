#pragma once
// PartyEngagement: one remembered engagement of party scaling, a unit and the clock tick of
// its last interaction. A monster's statistics keep one per engaged character, a
// character's one per monster it fights. Written and read by PartyScaling on the server.
#include <cstdint>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"

namespace velmora::game {

struct PartyEngagement {
    engine::NodeRef<engine::Node> unit;
    int64_t tick_msec = 0;
};

}  // namespace velmora::game
