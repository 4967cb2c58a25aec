/*
 * Prices each level with a cubic formula, reduced for the early levels, and adds those prices up
 * to turn a level and its remainder into one total.
 */
#include "game/data/experience_curve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::game {

int64_t ExperienceCurve::clamp_level(int64_t level) { return std::clamp<int64_t>(level, 1, MAX_LEVEL); }

int64_t ExperienceCurve::xp_for_level(int64_t from_level) {
    const int64_t l = clamp_level(from_level);
    double f = EARLY_FACTOR;
    if (l >= FULL_FROM)
        f = 1.0;
    else if (l > EARLY_UNTIL)
        f = EARLY_FACTOR + (1.0 - EARLY_FACTOR) * double(l - EARLY_UNTIL) / double(FULL_FROM - EARLY_UNTIL);
    const double ld = static_cast<double>(l);
    // Level 1 costs 150 * 1 * 2 * 2 * 0.4 = 240.
    return static_cast<int64_t>(std::llround(double(BASE) * ld * (ld + 1.0) * (ld + 1.0) * f));
}

int64_t ExperienceCurve::cumulative_xp(int64_t at_level, int64_t at_xp) {
    int64_t total = std::max<int64_t>(0, at_xp);
    for (int64_t l = 1; l < clamp_level(at_level); ++l) {
        const int64_t cost = xp_for_level(l);
        // The room left is compared before adding, since overflowing a signed integer is undefined
        // behaviour.
        total = total > std::numeric_limits<int64_t>::max() - cost ? std::numeric_limits<int64_t>::max() : total + cost;
    }
    return total;
}

}  // namespace velmora::game
