#pragma once
// bot_targets: what the bot's watches aim at among the copies its client is shown. Headless
// client only; it reads the replicated monsters, never the server's state.
#include <functional>
#include <limits>
#include <string>

#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::game {

class NetworkManager;

// The nearest living enemy monster copy standing in `zone` within `reach` of `from`, or null.
// The player side's summons are no prey; `skip` leaves out the ones a watch gave up on.
engine::WorldNode* nearest_monster(NetworkManager& network, const std::string& zone, engine::Vec2 from,
                                   double reach = std::numeric_limits<double>::infinity(),
                                   const std::function<bool(const engine::WorldNode&)>& skip = {});

}  // namespace velmora::game
