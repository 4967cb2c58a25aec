/*
 * Judges reported positions against a reference that moves only when a report is accepted or the
 * server resets it. A report passes by walking within the budget, by landing in an open jump spot,
 * or by the arrival allowance, tried in that order, and a report out of bounds fails before any of
 * them. Refusals run a clock that in time asks the caller to force the avatar back. The caller
 * must then report the placement here, or the old reference stands.
 */
#include "game/player/movement_validation.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::game {

using engine::Vec2;

namespace {
int64_t msec_after(int64_t now_msec, double seconds) {
    // Lifetimes are the server's own constants or callers' small figures; a bad one (NaN,
    // negative) opens nothing rather than reaching the cast.
    if (!std::isfinite(seconds) || seconds <= 0) return now_msec;
    // The cap keeps the product at 1e12 at most, well inside int64_t; 8 seconds from 5000 gives
    // 13000.
    return now_msec + static_cast<int64_t>(std::min(seconds, 1e9) * 1000.0);
}
}  // namespace

void MovementValidation::reset_reference(Vec2 position, int64_t now_msec) {
    _move_ref = position;
    _move_ref_set = true;
    _move_budget = MOVE_BURST;
    _move_last_msec = now_msec;
    _move_violation_since = -1;
}

void MovementValidation::allow_jump(Vec2 center, double radius, double seconds, bool spell, int64_t now_msec,
                                    bool single_use) {
    if (!center.is_finite() || !std::isfinite(radius) || radius <= 0) return;
    _jump_spots.push_back({center, radius, msec_after(now_msec, seconds), spell, single_use});
}

// The correction hold and the travel tickets stay as they were.
void MovementValidation::forced_position(Vec2 position, int64_t now_msec) {
    reset_reference(position, now_msec);
    _arrival_free_until = 0;
    _arrival_single_use = false;
    std::erase_if(_jump_spots, [](const JumpSpot& s) { return !s.spell; });
}

void MovementValidation::grant_travel(const std::string& base_zone, double hold_seconds, int64_t now_msec) {
    _travel_tickets[base_zone] = msec_after(now_msec, TRAVEL_TICKET_SECONDS);
    // The later end wins, so a short hold never cuts a longer one; a second ticket for the same
    // zone replaces the first.
    _move_hold_until = std::max(_move_hold_until, msec_after(now_msec, hold_seconds));
}

void MovementValidation::allow_zone_arrival(int64_t now_msec, double grace_seconds,
                                            const std::optional<Vec2>& spawn_point,
                                            const std::optional<Vec2>& respawn_point,
                                            const std::optional<Vec2>& extra_spot, bool single_use) {
    _arrival_free_until = msec_after(now_msec, grace_seconds);
    _arrival_single_use = single_use;
    if (spawn_point)
        allow_jump(*spawn_point, JUMP_SPOT_RADIUS, grace_seconds, false, now_msec, single_use);
    else
        _move_ref_set = false;
    if (respawn_point) allow_jump(*respawn_point, JUMP_SPOT_RADIUS, grace_seconds, false, now_msec, single_use);
    if (extra_spot) allow_jump(*extra_spot, JUMP_SPOT_RADIUS, grace_seconds, false, now_msec, single_use);
}

bool MovementValidation::spend_ticket(const std::string& base_zone, int64_t now_msec) {
    auto it = _travel_tickets.find(base_zone);
    // A ticket is dead at the very millisecond it ends, while a jump spot still counts then.
    if (it == _travel_tickets.end() || it->second <= now_msec) return false;
    _travel_tickets.erase(it);
    return true;
}

std::optional<size_t> MovementValidation::jump_spot_at(Vec2 position, int64_t now_msec) {
    std::erase_if(_jump_spots, [now_msec](const JumpSpot& s) { return s.until < now_msec; });
    for (size_t i = 0; i < _jump_spots.size(); ++i)
        if (position.distance_to(_jump_spots[i].center) <= _jump_spots[i].radius) return i;
    return std::nullopt;
}

MovementValidation::Verdict MovementValidation::judge(Vec2 position, int64_t now_msec, double max_speed,
                                                      const ZoneFacts& zone) {
    if (!position.is_finite()) return Verdict::refused;
    const bool in_bounds = !zone.in_bounds || zone.in_bounds(position);
    // Without a reference (a zone with no spawn point was just entered) the report becomes
    // it, but only where the zone can be walked.
    if (!_move_ref_set) {
        if (!in_bounds) return Verdict::refused;
        reset_reference(position, now_msec);
        return Verdict::accepted;
    }
    const double dt = std::clamp(static_cast<double>(now_msec - _move_last_msec) / 1000.0, 0.0, MAX_REFILL_SECONDS);
    // Set on refused reports too, so the same elapsed time is not refilled twice.
    _move_last_msec = now_msec;
    const double speed = std::isfinite(max_speed) ? std::max(0.0, max_speed) : 0.0;
    // At speed 200, a report after 0.1 s adds 200 * 1.2 * 0.1 = 24; a budget of 470 would reach
    // 494 and stops at 480.
    _move_budget = std::min(_move_budget + speed * MOVE_TOLERANCE * dt, MOVE_BURST);
    if (!in_bounds) return refuse(now_msec);

    const double distance = position.distance_to(_move_ref);
    bool accepted = false;
    // Walking is tried first so that a step within the budget does not use up a single-use spot.
    if (distance <= _move_budget && (!zone.line_clear || zone.line_clear(_move_ref, position))) {
        _move_budget -= distance;
        accepted = true;
    } else if (auto spot = jump_spot_at(position, now_msec)) {
        if (_jump_spots[*spot].single_use) _jump_spots.erase(_jump_spots.begin() + static_cast<std::ptrdiff_t>(*spot));
        // A jump neither spends nor refills the budget.
        accepted = true;
    } else if ((zone.in_bounds && !zone.in_bounds(_move_ref)) || now_msec < _arrival_free_until) {
        // The allowance closes whether or not the arrival passes.
        _arrival_free_until = 0;
        _arrival_single_use = false;
        // The caller forces the avatar there, which resets the reference.
        if (zone.spawn_point && position.distance_to(*zone.spawn_point) > JUMP_SPOT_RADIUS)
            return Verdict::refused_correct_to_spawn;
        accepted = true;
    }
    if (!accepted) return refuse(now_msec);
    // A forced zone change's allowance is for its one arrival.
    if (_arrival_single_use) {
        _arrival_free_until = 0;
        _arrival_single_use = false;
    }
    _move_ref = position;
    _move_violation_since = -1;
    return Verdict::accepted;
}

MovementValidation::Verdict MovementValidation::refuse(int64_t now_msec) {
    if (_move_violation_since < 0) {
        _move_violation_since = now_msec;
        return Verdict::refused;
    }
    // With a first refusal at 10000, corrections start at 11000, or at 12000 if the hold lasts
    // until then. The clock is not cleared here, so each later refusal asks again until a report
    // is accepted or the reference is reset.
    if (now_msec - _move_violation_since >= MOVE_CORRECTION_DELAY_MSEC && now_msec >= _move_hold_until)
        return Verdict::refused_correct_to_reference;
    return Verdict::refused;
}

}  // namespace velmora::game
