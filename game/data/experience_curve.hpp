#pragma once
// ExperienceCurve: what each level costs in experience, and a character's total over every
// level it went through. Plain numbers, the same on every peer: the unit statistics node
// levels up by it and the ladder ranks hosted characters by it without building one.
#include <cstdint>

#include "game/data/unit_stat_fields.hpp"

namespace velmora::game {

class ExperienceCurve {
public:
    static constexpr int64_t MAX_LEVEL = UnitStatFields::MAX_LEVEL;
    static constexpr int64_t BASE = 150;
    // The first levels cost EARLY_FACTOR of the full curve, rising to all of it by FULL_FROM.
    static constexpr double EARLY_FACTOR = 0.4;
    static constexpr int64_t EARLY_UNTIL = 32;
    static constexpr int64_t FULL_FROM = 65;

    // The level kept within 1..MAX_LEVEL.
    static int64_t clamp_level(int64_t level);
    // The experience from `from_level` (clamped) to the next one.
    static int64_t xp_for_level(int64_t from_level);
    // Experience within `at_level` plus every level's cost from 1 to at_level - 1; never
    // negative, saturating rather than wrapping.
    static int64_t cumulative_xp(int64_t at_level, int64_t at_xp);
};

}  // namespace velmora::game
