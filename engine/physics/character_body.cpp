/*
 * Turns a velocity into a chain of sweeps against the physics space. move_and_slide feeds the
 * motion to move_and_collide, which pushes the body out of overlaps, sweeps it and reports the
 * contact; the unspent remainder is flattened along the wall and swept again. Queries read the
 * placed pieces, so a change of position must be followed by refresh_placement before the next
 * one.
 */
#include "engine/physics/character_body.hpp"

#include <cmath>

#include "engine/physics/physics_space.hpp"

namespace velmora::engine {

CharacterBody::CharacterBody(std::string name) : CollisionObject(Kind::Character, std::move(name)) {}

void CharacterBody::set_velocity(Vec2 v) {
    if (v.is_finite()) _velocity = v;
}

void CharacterBody::set_safe_margin(double px) {
    if (std::isfinite(px) && px >= 0.0) _safe_margin = std::min(px, 16.0);
}

const KinematicCollision* CharacterBody::slide_collision(int i) const {
    return i >= 0 && i < slide_collision_count() ? &_slides[static_cast<size_t>(i)] : nullptr;
}

// Needs a space, which the caller checks. A push out of one wall may press the body into another,
// hence up to four passes.
void CharacterBody::recover() {
    QueryFilter filter{collision_mask(), true, false, {this}};
    for (int i = 0; i < 4; ++i) {
        refresh_placement();
        const auto overlap = space()->deepest_overlap(world_pieces(), filter);
        if (overlap.depth <= 0.0) return;
        // Half the margin is added to leave a small gap: depth 2 with margin 0.08 moves the body
        // 2.04.
        set_global_position(global_position() + overlap.normal * (overlap.depth + _safe_margin * 0.5));
    }
    refresh_placement();
}

std::optional<KinematicCollision> CharacterBody::move_and_collide(Vec2 motion, bool test_only) {
    if (!motion.is_finite()) return std::nullopt;
    const double length = motion.length();
    if (length > PhysicsSpace::MAX_MOTION) motion = motion * (PhysicsSpace::MAX_MOTION / length);
    if (!space()) {
        if (!test_only) set_global_position(global_position() + motion);
        return std::nullopt;
    }
    if (!test_only) recover();
    refresh_placement();
    const QueryFilter filter{collision_mask(), true, false, {this}};
    const auto sweep = space()->sweep(world_pieces(), motion, filter, _safe_margin);
    // safe is the fraction of the motion that is free: motion (10, 0) with safe 0.6 gives travel
    // (6, 0) and remainder (4, 0).
    const Vec2 travel = motion * sweep.safe;
    if (!test_only && travel != Vec2{}) {
        set_global_position(global_position() + travel);
        refresh_placement();
    }
    if (!sweep.hit) return std::nullopt;
    return KinematicCollision{
        NodeRef<CollisionObject>(sweep.object), sweep.shape, sweep.point, sweep.normal, travel, motion - travel};
}

bool CharacterBody::move_and_slide(double delta) {
    // Cleared before delta is checked, so a refused step does not leave the contacts of an earlier
    // one.
    _slides.clear();
    _last_motion = {};
    if (!std::isfinite(delta) || delta <= 0.0) return false;
    const Vec2 start = global_position();
    Vec2 motion = _velocity * delta;
    std::vector<Vec2> normals;
    for (int i = 0; i < _max_slides && motion.length_squared() > 1e-12; ++i) {
        auto hit = move_and_collide(motion);
        if (!hit) break;
        const Vec2 n = hit->normal;
        _slides.push_back(*hit);
        // Removes the part along the normal: remainder (3, 4) against normal (0, -1) becomes (3,
        // 0).
        motion = hit->remainder - n * hit->remainder.dot(n);
        if (_velocity.dot(n) < 0.0) _velocity -= n * _velocity.dot(n);
        // Sliding along this wall must not lead back into an earlier one (an inner
        // corner): the body stays in the corner.
        for (const Vec2& earlier : normals) {
            if (motion.dot(earlier) < -1e-9) {
                motion = {};
                break;
            }
        }
        normals.push_back(n);
    }
    // Measured from positions, so it includes any push out of an overlap.
    _last_motion = global_position() - start;
    return !_slides.empty();
}

}  // namespace velmora::engine
