#pragma once
// RelayPace: which of an avatar's viewers one movement relay goes to. A viewer whose own
// avatar has the moving one within its view (VIEW_HALF_WIDTH either way across,
// VIEW_HALF_HEIGHT up and down: a large window at the widest zoom, with room for the body)
// gets every relay; a viewer farther off gets one every FAR_INTERVAL_MS, and every relay
// that changes the facing or starts or ends the walk, so an avatar out of view keeps its
// last known position, turns and stops where it really did. A viewer without an avatar
// of its own gets everything. Server only, main thread; the relay's fan-out calls it.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class EntityVisibility;

class RelayPace {
public:
    static constexpr double VIEW_HALF_WIDTH = 1000.0;
    static constexpr double VIEW_HALF_HEIGHT = 600.0;
    static constexpr int64_t FAR_INTERVAL_MS = 500;

    // Leaves in `viewers` the peers this relay of `avatar` (at `at`, facing and walking as
    // sent) is due to now.
    void keep_due(const engine::Node& avatar, engine::Vec2 at, int facing, bool walking, int64_t now_ms,
                  const EntityVisibility& visibility, std::vector<int>& viewers);
    // Whether a viewer standing at `viewer` has `at` in its view.
    static bool in_view(engine::Vec2 viewer, engine::Vec2 at);
    // Avatars remembered (tests; departed ones go as the table grows).
    size_t sources() const { return _sources.size(); }

private:
    struct Source {
        engine::NodeRef<> avatar;
        int facing = -1;
        bool walking = false;
        int64_t far_sent_ms = 0;
        bool far_sent = false;
    };
    void forget_departed();

    std::unordered_map<const void*, Source> _sources;
    size_t _sweep_at = 64;
};

}  // namespace velmora::game
