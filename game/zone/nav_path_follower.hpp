#pragma once
// NavPathFollower: the steering of one walking unit (an avatar, a hero, a monster's AI, a
// pet). Each physics frame the mover hands it its destination and walks towards the point
// it returns: straight on while the straight line is free, else along a path from the
// zone's navigation (ZoneNav), renewed on timers, when the goal moves or when the way
// ahead is blocked. On the dedicated server it never searches itself: it queues path and
// line requests for the navigation's worker and keeps steering while they run. A budget
// shared by every follower of the process caps the paths asked in one physics frame.
//
// Navigation works with the mover's body point (its collision shape child); points given
// and returned are world points of the mover's origin. Owned by its mover, main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::engine {
class Node;
}  // namespace velmora::engine

namespace velmora::game {

class NavPathFollower {
public:
    static constexpr double REPATH_SECONDS = 1.0;
    static constexpr double GOAL_TOLERANCE = 48.0;
    static constexpr double WAYPOINT_RADIUS = 14.0;
    static constexpr double WAYPOINT_ARRIVED = 6.0;
    static constexpr double FORCED_REPATH_MIN_SECONDS = 0.2;
    static constexpr double LOS_CHECK_SECONDS = 0.2;
    static constexpr double MIN_REPATH_SECONDS = 0.6;
    static constexpr int MAX_PATHS_PER_FRAME = 2;
    static constexpr int MAX_ASYNC_PATHS_PER_FRAME = 8;
    static constexpr double NO_PATH_RETRY_SECONDS = MIN_REPATH_SECONDS;

    NavPathFollower() = default;
    ~NavPathFollower();
    NavPathFollower(const NavPathFollower&) = delete;
    NavPathFollower& operator=(const NavPathFollower&) = delete;

    // The point `actor` (a world node) should walk towards this physics frame.
    engine::Vec2 next_point(engine::Node* actor, engine::Vec2 destination, double delta);
    // Forgets the path and cancels what is in flight (a new order, a teleport).
    void reset();
    // Set by next_point: the answer is the final waypoint and the mover has reached it.
    bool at_end = false;

    // --- state, for the mover's checks ---------------------------------------------------
    const std::vector<engine::Vec2>& path() const { return _path; }
    size_t index() const { return _index; }
    const std::shared_ptr<ZoneNav::PathRequest>& pending_path() const { return _pending_path; }
    const std::shared_ptr<ZoneNav::PathRequest>& pending_line() const { return _pending_line; }

    void adopt_path(std::vector<engine::Vec2> path, engine::Vec2 goal);

private:
    void _cancel_pending();

    std::vector<engine::Vec2> _path;
    size_t _index = 0;
    std::optional<engine::Vec2> _goal;
    double _repath_timer = 0.0;
    double _time_since_repath = 0.0;
    double _los_timer = 0.0;
    bool _los_clear = false;
    std::optional<engine::Vec2> _los_goal;
    double _way_ahead_timer = 0.0;
    double _no_path_timer = 0.0;
    std::shared_ptr<ZoneNav::PathRequest> _pending_path;
    std::shared_ptr<ZoneNav::PathRequest> _pending_line;
    engine::NodeRef<ZoneNav> _pending_nav;
    engine::Random _random;
};

}  // namespace velmora::game
