#pragma once
// ParagonSystem holds the paragon rules (no instances, no state): the experience curve of
// an account's paragon levels, levelling a stored state, upgrading a state counted on the
// first curve, what points buy in stat value, and the cleaning, validation and reset price
// of a character's allocation. The server's account paragon state and the player
// character's allocation requests use it on the server; the character sheet and HUD read
// the same figures on clients.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

using StatAmounts = std::vector<std::pair<std::string, double>>;
// Bonus stat name → points, in the order the allocation was written.
using ParagonAllocation = std::vector<std::pair<std::string, int64_t>>;

class ParagonSystem {
public:
    static constexpr int64_t XP_BASE = 4'850'000;
    static constexpr double XP_GROWTH = 1.002;
    static constexpr int64_t XP_MAX_COST = 1'000'000'000'000'000'000;
    static constexpr int CURVE_VERSION = 2;
    static constexpr int64_t V1_XP_BASE = 2'975'000;
    static constexpr double V1_XP_GROWTH = 1.03;
    static constexpr int64_t RESET_SIVRES_PER_POINT = 100;
    static constexpr int64_t RESET_MIN_SIVRES = 100;
    static constexpr int64_t MAX_POINTS_PER_STAT = 100;
    static constexpr std::array<std::string_view, 1> WHOLE_STATS = {"summon_count_bonus"};
    // Points of one stat above this in a cleaned allocation are no allocation at all: no
    // real one comes near it, and it keeps every sum far from the integer range.
    static constexpr int64_t MAX_CLEAN_POINTS = 1'000'000;

    static int64_t xp_for_level(int64_t level);
    // Adds experience to a state {"level", "xp", "v"} and returns the levels gained. Sums
    // saturate at the largest 64-bit integer instead of wrapping.
    static int64_t add_xp(engine::Variant& state, int64_t amount);
    // Upgrades a state counted on an older curve; true when it did.
    static bool migrate_state(engine::Variant& state);

    static double weight_of(std::string_view stat);
    static int64_t step_of(std::string_view stat);
    static double value_of(std::string_view stat, int64_t points);
    static int64_t points_to_cap(std::string_view stat);
    static int64_t max_points(std::string_view stat);
    static int64_t spent(const ParagonAllocation& allocation);
    static StatAmounts totals(const ParagonAllocation& allocation);
    static ParagonAllocation cleaned(const engine::Variant& value);
    // The refusal (French, through the translation), empty when the change is allowed.
    static std::string validate(const ParagonAllocation& current, const ParagonAllocation& wanted, int64_t available);
    static int64_t reset_cost(const ParagonAllocation& allocation);
};

}  // namespace velmora::game
