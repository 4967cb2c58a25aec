// HeroAI: where the hero walks: walk, stop and approach, the leader's walking direction,
// the formation point, safe points and clear lines of walk, the retreat of ranged and
// healer heroes, the healer's spot and the leash.
#include "game/hero/hero_ai.hpp"

#include <cmath>

#include "engine/core/node_tree.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {
// A null node, or one that is not a WorldNode, yields the zero vector, which looks like a real
// position. Callers therefore test their target for null before they measure distances.
Vec2 pos_of(const Node* n) {
    if (const auto* w = dynamic_cast<const engine::WorldNode*>(n)) return w->position();
    return {};
}
// A destination this close to the walk's current one keeps its path.
constexpr double REPATH_DISTANCE = 24.0;
}  // namespace

// A walk under way keeps its path when the destination shifts by at most REPATH_DISTANCE. With a
// destination of (100, 0), a new point (110, 0) only replaces target_position, while (130, 0) is
// 30 away and calls walk_to.
void HeroAI::move_to(Vec2 point) {
    PlayerCharacter* h = body();
    // A NaN point would fail both distance comparisons below and end up as the target_position of
    // a moving walk.
    if (!h || !point.is_finite()) return;
    if (h->position().distance_to(point) <= WALK_STOP) return stop();
    AvatarWalker& walk = h->walker();
    if (!walk.moving || walk.target_position.distance_to(point) > REPATH_DISTANCE)
        walk.walk_to(point);
    else
        walk.target_position = point;
    _last_action = "walk";
}

void HeroAI::stop() {
    if (PlayerCharacter* h = body()) h->walker().stop();
    // The label only fills an empty _last_action, so a walk or cast already noted is not
    // overwritten when the hero also halts.
    if (_last_action.empty()) _last_action = "stop";
}

void HeroAI::approach(Node* target, double stop_range) {
    if (!target || !body()) return;
    const Vec2 tp = pos_of(target);
    if (body()->position().distance_to(tp) > stop_range)
        move_to(tp);
    else
        stop();
}

// _last_leader_pos advances only when a step counts, so short moves add up until they reach
// FACING_MIN_STEP. Jitter smaller than that does not swing the formation around.
void HeroAI::update_facing() {
    PlayerCharacter* l = leader.get();
    if (!l) return;
    const Vec2 lp = l->position();
    if (!_last_leader_pos) {
        _last_leader_pos = lp;
        const int index = static_cast<CasterBody&>(*l).last_direction_index();
        // Before any movement is known, the leader's direction index gives the heading in steps of
        // 45 degrees: index 2 becomes about (0, 1). An index outside 0 to 7 leaves _facing as it
        // was.
        if (index >= 0 && index < 8) _facing = Vec2{std::cos(index * M_PI / 4.0), std::sin(index * M_PI / 4.0)};
        return;
    }
    const Vec2 moved = lp - *_last_leader_pos;
    if (moved.length() >= FACING_MIN_STEP) {
        _facing = moved.normalized();
        _last_leader_pos = lp;
    }
}

Vec2 HeroAI::formation_point() {
    PlayerCharacter* l = leader.get();
    if (!l) return body() ? body()->position() : Vec2{};
    // The map and navigation queries in safe_point run again only when the leader has moved or
    // _facing has changed.
    if (_formation_cache && _formation_key == std::make_pair(l->position(), _facing)) return *_formation_cache;
    const Vec2 left = _facing.rotated(-M_PI / 2.0);
    const Vec2 side = slot % 2 == 0 ? left : -left;
    const Vec2 point = l->position() - _facing * FORMATION_BACK + side * FORMATION_SIDE;
    _formation_cache = safe_point(point, l->position());
    _formation_key = {l->position(), _facing};
    return *_formation_cache;
}

void HeroAI::follow_formation() {
    PlayerCharacter* h = body();
    const Vec2 p = formation_point();
    const double d = h->position().distance_to(p);
    // Two thresholds prevent stop-and-go: a standing hero sets off beyond FORMATION_TOLERANCE, but
    // a walking one continues until it is within 6 units.
    if (d > FORMATION_TOLERANCE || (h->walker().moving && d > 6.0))
        move_to(p);
    else
        stop();
}

// Tries the clamped point, then 75, 50 and 25 percent of the way to it from the origin. If no line
// is clear the clamped point is returned anyway, so the result is a best effort and not proof of a
// clear walk.
Vec2 HeroAI::safe_point(Vec2 point, std::optional<Vec2> origin) const {
    const std::string zone = body() ? body()->current_zone : std::string();
    const Vec2 from = origin.value_or(body() ? body()->position() : Vec2{});
    const Vec2 clamped = MapLimit::clamp_position(tree(), point, zone);
    if (line_ok(from, clamped)) return clamped;
    for (double t : {0.75, 0.5, 0.25}) {
        const Vec2 p = from.lerp(clamped, t);
        if (line_ok(from, p)) return p;
    }
    return clamped;
}

bool HeroAI::line_ok(Vec2 from, Vec2 to) const {
    const std::string zone = body() ? body()->current_zone : std::string();
    if (!MapLimit::is_within_bounds(tree(), to, zone)) return false;
    ZoneNav* nav = ZoneNav::for_zone(tree(), zone);
    // Without ready navigation data only the map bounds decide; otherwise no point would pass
    // until the data had loaded.
    if (!nav || !nav->is_ready()) return true;
    return nav->line_clear(from, to);
}

// Returns true only when a retreat step was started. _retreat_since_msec holds the start of the
// current retreat, with -1 for none; it outlives single calls so that the whole flight can be
// timed.
bool HeroAI::try_retreat(const std::vector<Foe>& engaged) {
    const int64_t now = now_msec();
    if (now < _retreat_pause_until_msec) return false;
    PlayerCharacter* h = body();
    const Vec2 here = h->position();
    Vec2 centre;
    int threats = 0;
    for (const Foe& f : engaged)
        if (f.position.distance_to(here) < DANGER_DISTANCE) {
            centre = centre + f.position;
            ++threats;
        }
    if (threats == 0) {
        _retreat_since_msec = -1;
        return false;
    }
    if (_retreat_since_msec < 0) _retreat_since_msec = now;
    // A retreat that lasts longer than RETREAT_MAX_MSEC is given up and barred for
    // RETREAT_PAUSE_MSEC, so a foe that keeps pace cannot make the hero run without end.
    if (now - _retreat_since_msec > RETREAT_MAX_MSEC) {
        _retreat_since_msec = -1;
        _retreat_pause_until_msec = now + RETREAT_PAUSE_MSEC;
        return false;
    }
    centre = centre / threats;
    Vec2 away = here - centre;
    // When the threats' centre coincides with the hero there is no direction to normalise, so it
    // backs away against _facing.
    away = away.length_squared() < 1e-9 ? -_facing : away.normalized();
    const PlayerCharacter* l = leader.get();
    const bool bend = l && l->position().distance_to(here) > 0.6 * LEASH_RETURN;
    // Straight away comes first, then turns to alternate sides, from 0.6 radians (about 34
    // degrees) up to 1.8 (about 103).
    for (double turn : {0.0, 0.6, -0.6, 1.2, -1.2, 1.8, -1.8}) {
        Vec2 dir = away.rotated(turn);
        // Far from the leader, the escape bends towards it at half weight: away (1, 0) with the
        // leader along (0, 1) gives about (0.89, 0.45).
        if (bend) dir = (dir + (l->position() - here).normalized() * 0.5).normalized();
        const Vec2 end = here + dir * RETREAT_STEP;
        if (line_ok(here, end)) {
            h->walker().walk_to(end);
            _last_action = "walk";
            return true;
        }
    }
    _retreat_since_msec = -1;
    return false;
}

// Puts the healer on the leader's far side from the enemies' centre. The leader must exist
// whenever engaged is not empty.
Vec2 HeroAI::healer_spot(const std::vector<Foe>& engaged, double heal_range) {
    if (engaged.empty()) return formation_point();
    const Vec2 lp = leader->position();
    Vec2 centre;
    for (const Foe& f : engaged) centre = centre + f.position;
    centre = centre / static_cast<double>(engaged.size());
    Vec2 away = lp - centre;
    away = away.length_squared() < 1e-9 ? -_facing : away.normalized();
    // std::clamp needs its lower bound not to exceed the upper one, so FORMATION_BACK must stay at
    // or below half of LEASH_RETURN.
    const double dist = heal_range > 0.0
                            ? std::clamp(heal_range * HEALER_RANGE_FRACTION, FORMATION_BACK, 0.5 * LEASH_RETURN)
                            : 1.5 * FORMATION_BACK;
    // About 20 degrees to either side by slot parity, so neighbouring slots do not share one spot.
    const Vec2 side = away.rotated(slot % 2 == 0 ? 0.35 : -0.35);
    return safe_point(lp + side * dist, lp);
}

void HeroAI::leash_teleport() {
    PlayerCharacter* h = body();
    PlayerCharacter* l = leader.get();
    if (!h || !l) return;
    Vec2 p = formation_point();
    // A formation point that lies too far from the leader is replaced by one straight behind it,
    // since the teleport is meant to end close by.
    if (p.distance_to(l->position()) > 2.0 * TELEPORT_OFFSET) p = l->position() - _facing * TELEPORT_OFFSET;
    p = MapLimit::clamp_position(tree(), p, h->current_zone);
    if (ZoneNav* nav = ZoneNav::for_zone(tree(), h->current_zone); nav && nav->is_ready())
        p = nav->landing_point(l->position(), p);
    h->set_position(p);
    // The walk and its follower still describe a route from the old place, so both are cleared
    // after the jump.
    h->walker().stop();
    h->walker().follower.reset();
    if (const NetworkManager* nm = NetworkManager::of(this); nm && nm->is_host()) h->server_reset_move_ref(p);
    // The zone's peers see the hero where it landed now, not at its next report.
    h->transform_sync().server_report(p, static_cast<CasterBody&>(*h).last_direction_index(), false, 0);
    _returning = false;
    // The held place has been left, so a hold order ends here; other orders stay in force.
    if (_order == "hold") clear_order();
    _last_action = "teleport";
}

}  // namespace velmora::game
