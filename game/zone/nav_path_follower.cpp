/*
 * Each call of next_point collects a finished line answer, asks for a new one when its timer runs
 * out or the destination moves, and walks straight on while the latest answer is clear. Otherwise
 * it follows the stored path, which _adopt_path replaces, and moves an index along its waypoints.
 * On a dedicated server the answers come back in later calls through two pending requests;
 * elsewhere they are computed within the call. The geometry uses the actor's body point, so the
 * offset added on entry is taken off a waypoint before it is returned.
 */
#include "game/zone/nav_path_follower.hpp"

#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/world_node.hpp"
#include "game/net/peer_role.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

bool on_dedicated_server(const engine::Node* node) {
    const PeerRole* role = PeerRole::of(node);
    return role && role->is_dedicated_server;
}

// An unset point is near nothing, so a goal that was never set counts as moved.
bool near(Vec2 a, std::optional<Vec2> b, double distance) {
    return b && a.distance_squared_to(*b) <= distance * distance;
}

// The actor's collision shape child's global position minus the actor's; zero without one.
Vec2 body_offset(const engine::Node* actor) {
    const auto* body = dynamic_cast<const engine::WorldNode*>(actor);
    if (!body) return {};
    for (int i = 0; i < body->child_count(); ++i)
        if (const auto* shape = dynamic_cast<const engine::ShapeNode*>(body->child(i)))
            return shape->global_position() - body->global_position();
    return {};
}

// One more path in the current physics frame of `world`, when fewer than `limit` were
// granted in it. Without a physics world there is no frame to count in: always granted.
bool take_path_budget(int limit, const engine::PhysicsWorld* world) {
    if (!world) return true;
    // One count for the whole process, restarted at each new physics frame (or world).
    static std::weak_ptr<engine::detail::NodeLife> last_world;
    static uint64_t last_frame = 0;
    static int granted = 0;
    const auto& token = world->life_token();
    // The step number alone could be the same in two worlds, so the world's token is compared too.
    // With a limit of 2, the third request of a frame is refused and the follower asks again in a
    // later call.
    if (last_world.lock() != token || last_frame != world->step_count()) {
        last_world = token;
        last_frame = world->step_count();
        granted = 0;
    }
    if (granted >= limit) return false;
    ++granted;
    return true;
}

}  // namespace

NavPathFollower::~NavPathFollower() { _cancel_pending(); }

void NavPathFollower::_adopt_path(std::vector<Vec2> path, Vec2 goal) {
    _path = std::move(path);
    _index = 0;
    _goal = goal;
    _repath_timer = REPATH_SECONDS;
    _time_since_repath = 0.0;
    // An empty path starts a wait of 0.6 s, else the empty path would ask for a new search in
    // every frame.
    if (_path.empty()) _no_path_timer = NO_PATH_RETRY_SECONDS;
}

void NavPathFollower::_cancel_pending() {
    if (_pending_path) _pending_path->cancel();
    if (_pending_line) _pending_line->cancel();
    _pending_path.reset();
    _pending_line.reset();
    _pending_nav.reset();
}

void NavPathFollower::reset() {
    _cancel_pending();
    _path.clear();
    _index = 0;
    _goal.reset();
    _repath_timer = 0.0;
    // Starting at the minimum age lets a new goal ask for a path without waiting. _los_clear keeps
    // its old value, but the empty _los_goal forces a new line check before it is used again.
    _time_since_repath = MIN_REPATH_SECONDS;
    _los_timer = 0.0;
    _los_goal.reset();
    _way_ahead_timer = 0.0;
    _no_path_timer = 0.0;
    at_end = false;
}

Vec2 NavPathFollower::next_point(engine::Node* actor, Vec2 destination, double delta) {
    at_end = false;
    ZoneNav* nav = ZoneNav::for_monster(actor);
    const auto* body = dynamic_cast<const engine::WorldNode*>(actor);
    const Vec2 offset = body_offset(actor);
    const Vec2 pos = (body ? body->global_position() : Vec2{}) + offset;
    const Vec2 dest = destination + offset;

    if (!nav || !nav->is_ready() || !body) {
        _path.clear();
        _index = 0;
        return destination;
    }
    const bool async = on_dedicated_server(actor);

    // The mover changed zone: what it asked of the old navigation no longer matters.
    if (_pending_nav.life_token() && _pending_nav != engine::NodeRef<ZoneNav>(nav)) _cancel_pending();

    if (_pending_line && nav->is_request_done(_pending_line)) {
        _los_clear = nav->request_result(_pending_line).clear;
        _pending_line.reset();
    }

    _los_timer -= delta;
    if (!_pending_line && (_los_timer <= 0.0 || !near(dest, _los_goal, GOAL_TOLERANCE))) {
        // The spread gives 0.15 to 0.25 s, so units that started together do not keep checking in
        // the same frame.
        _los_timer = LOS_CHECK_SECONDS * _random.range_real(0.75, 1.25);
        _los_goal = dest;
        if (async) {
            _pending_line = nav->request_line(pos, dest);
            _pending_nav = engine::NodeRef<ZoneNav>(nav);
        } else {
            _los_clear = nav->line_clear(pos, dest);
        }
    }
    // Without a path the mover heads straight on until the answer comes; with one, the previous
    // answer still decides.
    if (_pending_line && _path.empty()) return destination;
    if (_los_clear) {
        _path.clear();
        _index = 0;
        return destination;
    }

    _repath_timer -= delta;
    _time_since_repath += delta;

    _way_ahead_timer -= delta;
    // A path at least 0.2 s old is tested up to its current waypoint; a blocked way runs the timer
    // down to zero, which makes a new path wanted below.
    if (!_path.empty() && _time_since_repath >= FORCED_REPATH_MIN_SECONDS && _repath_timer > 0.0 &&
        _way_ahead_timer <= 0.0) {
        _way_ahead_timer = LOS_CHECK_SECONDS;
        if (!nav->line_clear(pos, _path[_index])) _repath_timer = 0.0;
    }

    _no_path_timer -= delta;

    if (_pending_path && nav->is_request_done(_pending_path)) {
        // The goal is the one the request was made for, not today's destination, so a target that
        // moved during the search still shows as moved.
        const Vec2 goal = _pending_path->to();
        _adopt_path(nav->request_result(_pending_path).path, goal);
        _pending_path.reset();
    }
    if (!_pending_path && !_pending_line) _pending_nav.reset();

    const bool goal_moved = !near(dest, _goal, GOAL_TOLERANCE);
    // The signed casts matter for an empty path: 0 - 1 gives -1 and at_last is true, where an
    // unsigned size would wrap to a huge number.
    const bool at_last = static_cast<int64_t>(_index) >= static_cast<int64_t>(_path.size()) - 1;
    // A goal 60 away from the old one has moved (tolerance 48), but a path 0.3 s old is kept until
    // 0.6 s unless the mover is already on its last waypoint.
    const bool wanted = (_path.empty() && _no_path_timer <= 0.0) || _repath_timer <= 0.0 ||
                        (goal_moved && (_time_since_repath >= MIN_REPATH_SECONDS || at_last));
    if (wanted && !_pending_path) {
        const engine::PhysicsWorld* world = engine::PhysicsWorld::of(*actor);
        if (async) {
            if (take_path_budget(MAX_ASYNC_PATHS_PER_FRAME, world)) {
                _pending_path = nav->request_path(pos, dest);
                _pending_nav = engine::NodeRef<ZoneNav>(nav);
            }
        } else if (take_path_budget(MAX_PATHS_PER_FRAME, world)) {
            _adopt_path(nav->find_path(pos, dest), dest);
        }
    }
    if (_path.empty()) return destination;

    const size_t last = _path.size() - 1;
    // A waypoint within 6 is passed outright; between 6 and 14 it is passed only when the next one
    // is in clear line, so corners are not cut into a wall. The last waypoint is never passed.
    while (_index < last) {
        const double d2 = pos.distance_squared_to(_path[_index]);
        if (d2 > WAYPOINT_RADIUS * WAYPOINT_RADIUS) break;
        if (d2 > WAYPOINT_ARRIVED * WAYPOINT_ARRIVED && !nav->line_clear(pos, _path[_index + 1])) break;
        ++_index;
    }
    // The goal test keeps an old path's end from counting as arrival when the destination has
    // since moved away.
    at_end = _index == last && pos.distance_squared_to(_path[last]) <= WAYPOINT_RADIUS * WAYPOINT_RADIUS &&
             near(dest, _goal, GOAL_TOLERANCE);
    return _path[_index] - offset;
}

}  // namespace velmora::game
