#pragma once
// MovementValidation: the server's judgement of where a player's client says its avatar
// stands. It owns the validation state of one avatar: the last accepted position (the
// reference), a leaky-bucket distance budget, the jump spots where any in-bounds report
// passes (dashes, arrivals, respawns, teleports), the arrival grace after a zone change, the
// hold that delays corrections, and the travel tickets the server granted for zone changes.
// It knows nothing of nodes or the network: the avatar (PlayerCharacter) asks it with the
// time, the maximum walking speed and what the zone says (outline, walls, spawn point), and
// carries out its verdict (apply, drop, or force the avatar back). Server only, main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::game {

class MovementValidation {
public:
    // Refill per second of the budget, as a factor of the maximum speed: a little above
    // what an honest client covers, so reports that bunch up on the wire still pass.
    static constexpr double MOVE_TOLERANCE = 1.2;
    static constexpr double MOVE_BURST = 480.0;
    static constexpr int64_t MOVE_CORRECTION_DELAY_MSEC = 1000;
    static constexpr double MOVE_BOUNDS_MARGIN = 12.0;
    static constexpr double JUMP_SPOT_RADIUS = 260.0;
    static constexpr double ARRIVAL_GRACE = 8.0;
    static constexpr double TRAVEL_TICKET_SECONDS = 120.0;
    // A pause longer than this refills the budget as if it lasted this long.
    static constexpr double MAX_REFILL_SECONDS = 2.0;

    struct JumpSpot {
        engine::Vec2 center;
        double radius = 0;
        int64_t until = 0;
        // Opened by a displacement or charge cast: survives a forced position.
        bool spell = false;
        // Opened by a forced zone change: gone at the first report it lets through.
        bool single_use = false;
    };

    // What the judge needs of the zone the server holds for the avatar.
    struct ZoneFacts {
        // Within MOVE_BOUNDS_MARGIN of the walkable outline (always true without one).
        std::function<bool(engine::Vec2)> in_bounds;
        // The straight way between two points is walkable (true while the navigation is
        // not built).
        std::function<bool(engine::Vec2, engine::Vec2)> line_clear;
        std::optional<engine::Vec2> spawn_point;
    };

    enum class Verdict {
        accepted,
        refused,
        // Refused, and the avatar goes back to the reference (refusals lasted a second).
        refused_correct_to_reference,
        // Refused: an arrival far from the allowed points; the avatar goes to the spawn point.
        refused_correct_to_spawn,
    };

    Verdict judge(engine::Vec2 position, int64_t now_msec, double max_speed, const ZoneFacts& zone);

    // Reference := position, budget full, last report := now, violation clock cleared.
    void reset_reference(engine::Vec2 position, int64_t now_msec);
    void allow_jump(engine::Vec2 center, double radius, double seconds, bool spell, int64_t now_msec,
                    bool single_use = false);
    // The server placed the avatar: new reference, no grace, only the spell spots kept.
    void forced_position(engine::Vec2 position, int64_t now_msec);
    // A ticket for the base zone (always TRAVEL_TICKET_SECONDS) and a hold of corrections.
    void grant_travel(const std::string& base_zone, double hold_seconds, int64_t now_msec);
    // The arrival allowance of a zone change: grace, and spots at the zone's spawn point,
    // the respawn point when it lies in that zone, and the extra spot. Without a spawn
    // point the reference is dropped and the next in-bounds report becomes it.
    void allow_zone_arrival(int64_t now_msec, double grace_seconds, const std::optional<engine::Vec2>& spawn_point,
                            const std::optional<engine::Vec2>& respawn_point,
                            const std::optional<engine::Vec2>& extra_spot, bool single_use = false);
    // Spends a live ticket for the base zone; false when there is none.
    bool spend_ticket(const std::string& base_zone, int64_t now_msec);
    void drop_tickets() { _travel_tickets.clear(); }
    // The owner reported a zone that was not refused.
    void clear_hold_and_violation() {
        _move_hold_until = 0;
        _move_violation_since = -1;
    }
    void unset_reference() { _move_ref_set = false; }

    bool reference_set() const { return _move_ref_set; }
    engine::Vec2 reference() const { return _move_ref; }
    double budget() const { return _move_budget; }
    int64_t violation_since() const { return _move_violation_since; }
    int64_t hold_until() const { return _move_hold_until; }
    int64_t arrival_free_until() const { return _arrival_free_until; }
    const std::vector<JumpSpot>& jump_spots() const { return _jump_spots; }
    const std::map<std::string, int64_t>& travel_tickets() const { return _travel_tickets; }

private:
    // Prunes expired spots; the index of the spot holding the point, if any.
    std::optional<size_t> jump_spot_at(engine::Vec2 position, int64_t now_msec);
    Verdict refuse(int64_t now_msec);

    engine::Vec2 _move_ref;
    bool _move_ref_set = false;
    double _move_budget = MOVE_BURST;
    int64_t _move_last_msec = 0;
    int64_t _move_violation_since = -1;
    int64_t _move_hold_until = 0;
    std::vector<JumpSpot> _jump_spots;
    int64_t _arrival_free_until = 0;
    // The grace was opened by a forced zone change: the first arrival closes it.
    bool _arrival_single_use = false;
    std::map<std::string, int64_t> _travel_tickets;
};

}  // namespace velmora::game
