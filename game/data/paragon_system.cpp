/*
 * Computes paragon levels from experience and turns a character's points into stat values. The
 * account side works on a JSON state: an older one is first converted to the current curve by
 * replaying its whole experience through the ordinary levelling. The character side works on
 * allocations: cleaning turns JSON into a list, validation compares the wanted list with the
 * current one, and totals gives the bonuses. Sums and prices stop at the largest 64-bit integer.
 */
#include "game/data/paragon_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "game/data/item_data.hpp"
#include "game/data/json_value.hpp"
#include "game/data/stat_table.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

int64_t saturating_add(int64_t a, int64_t b) {
    // Compares against the remaining room before adding, since signed overflow is undefined.
    if (b > 0 && a > INT64_TOP - b) return INT64_TOP;
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

// Half away from zero, as a 64-bit integer; the callers keep the value within 10^18.
int64_t rounded(double v) { return static_cast<int64_t>(std::round(v)); }

// A missing member, a wrong type and a number out of range all give the fallback.
int64_t state_int(const engine::Variant& state, std::string_view key, int64_t fallback) {
    const engine::Variant* v = JsonValue::member(state, key);
    if (!v) return fallback;
    return JsonValue::to_int64(*v).value_or(fallback);
}

int64_t v1_cost(int64_t level) {
    double cost = static_cast<double>(ParagonSystem::V1_XP_BASE) *
                  std::pow(ParagonSystem::V1_XP_GROWTH, static_cast<double>(level));
    // The cap applies while the cost is still a double; a huge level makes the power infinite,
    // which could not be converted to an integer.
    return rounded(std::min(static_cast<double>(ParagonSystem::XP_MAX_COST), cost));
}

bool is_whole(std::string_view stat) {
    return std::find(ParagonSystem::WHOLE_STATS.begin(), ParagonSystem::WHOLE_STATS.end(), stat) !=
           ParagonSystem::WHOLE_STATS.end();
}

int64_t points_in(const ParagonAllocation& allocation, std::string_view stat) {
    for (const auto& [name, points] : allocation)
        if (name == stat) return points;
    return 0;
}

std::string refusal(std::string_view source, std::vector<std::string> values = {}) {
    // Translates before filling, so the lookup uses the fixed text and not one with numbers in it.
    return Loc::fill(Loc::t(source), values);
}

}  // namespace

int64_t ParagonSystem::xp_for_level(int64_t level) {
    // Level 0 costs 4,850,000 and level 1 costs 4,859,700; a negative level is priced as level 0.
    double cost = static_cast<double>(XP_BASE) * std::pow(XP_GROWTH, static_cast<double>(std::max<int64_t>(0, level)));
    return rounded(std::min(static_cast<double>(XP_MAX_COST), cost));
}

int64_t ParagonSystem::add_xp(engine::Variant& state, int64_t amount) {
    if (!state.is_object()) state = engine::Variant::object();
    // A negative level from a damaged or hostile file would count up through every level
    // below zero at the price of level 0: billions of turns for one call.
    int64_t level = std::max<int64_t>(0, state_int(state, "level", 0));
    int64_t xp = saturating_add(state_int(state, "xp", 0), std::max<int64_t>(0, amount));
    int64_t gained = 0;
    // From level 0 with 10,000,000 experience, two costs come off, leaving level 2 and 290,300.
    // Costs grow, so even the largest integer ends after some 11,000 turns.
    while (level < INT64_TOP) {
        int64_t cost = xp_for_level(level);
        if (xp < cost) break;
        xp -= cost;
        ++level;
        ++gained;
    }
    state["level"] = level;
    state["xp"] = xp;
    return gained;
}

bool ParagonSystem::migrate_state(engine::Variant& state) {
    if (!state.is_object()) state = engine::Variant::object();
    // A state without a version counts as the first curve.
    if (state_int(state, "v", 1) >= CURVE_VERSION) return false;
    int64_t old_level = std::max<int64_t>(0, state_int(state, "level", 0));
    int64_t total = std::max<int64_t>(0, state_int(state, "xp", 0));
    // Past about level 855 of the old curve the sum no longer fits; once it is saturated
    // no further level can change it.
    for (int64_t p = 0; p < old_level && total < INT64_TOP; ++p) total = saturating_add(total, v1_cost(p));
    state["level"] = 0;
    state["xp"] = 0;
    add_xp(state, total);
    // The current curve starts dearer, so a replay can land lower: old level 1 holds 2,975,000,
    // less than level 0 costs now. The old level is then kept, with no experience towards the
    // next.
    if (state_int(state, "level", 0) < old_level) {
        state["level"] = old_level;
        state["xp"] = 0;
    }
    // Without this mark the next call would price the new levels on the old curve.
    state["v"] = CURVE_VERSION;
    return true;
}

double ParagonSystem::weight_of(std::string_view stat) {
    const StatRow* row = StatTable::find_bonus(stat);
    // A stat with no item row weighs 1, so one point buys one unit.
    return row && row->on_items ? row->weight : 1.0;
}

int64_t ParagonSystem::step_of(std::string_view stat) {
    // The smallest number of points that buys a whole unit: a weight of 2.5 gives steps of 3.
    return is_whole(stat) ? static_cast<int64_t>(std::ceil(weight_of(stat))) : 1;
}

double ParagonSystem::value_of(std::string_view stat, int64_t points) {
    if (points <= 0) return 0.0;
    double value = static_cast<double>(points) / weight_of(stat);
    // Whole stats drop the fraction: 7 points at weight 2.5 make 2.8, which counts as 2.
    return is_whole(stat) ? std::floor(value) : value;
}

int64_t ParagonSystem::points_to_cap(std::string_view stat) {
    // The small subtraction absorbs rounding noise: a product of 30.000000001 needs 30 points, not
    // 31. A stat without a cap gives -1.
    for (const StatCap& c : STAT_CAPS)
        if (c.stat == stat) return static_cast<int64_t>(std::ceil(c.cap * weight_of(stat) - 0.0001));
    return -1;
}

int64_t ParagonSystem::max_points(std::string_view stat) {
    int64_t to_cap = points_to_cap(stat);
    return to_cap >= 0 ? std::min(MAX_POINTS_PER_STAT, to_cap) : MAX_POINTS_PER_STAT;
}

int64_t ParagonSystem::spent(const ParagonAllocation& allocation) {
    int64_t sum = 0;
    for (const auto& entry : allocation) sum = saturating_add(sum, entry.second);
    return sum;
}

StatAmounts ParagonSystem::totals(const ParagonAllocation& allocation) {
    StatAmounts out;
    for (const auto& [stat, points] : allocation) {
        double value = value_of(stat, points);
        // Leaves out stats whose points do not yet buy a whole unit.
        if (value != 0.0) out.emplace_back(stat, value);
    }
    return out;
}

ParagonAllocation ParagonSystem::cleaned(const engine::Variant& value) {
    ParagonAllocation out;
    if (!value.is_object()) return out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (bonus_stat_index(it.key()) < 0) continue;
        const engine::Variant& v = it.value();
        int64_t points = 0;
        if (v.is_number_integer()) {
            // Unsigned values above the 64-bit range read as nothing.
            auto n = JsonValue::to_int64(v);
            if (!n) continue;
            points = *n;
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            // Bounds the value before the cast. The extra 1 lets 1,000,000.5 through to be cut to
            // 1,000,000, while 1,000,001 is refused below.
            if (!std::isfinite(d) || std::abs(d) > static_cast<double>(MAX_CLEAN_POINTS) + 1.0) continue;
            points = static_cast<int64_t>(std::trunc(d));
        } else {
            continue;
        }
        // An entry out of range is dropped, not lowered to the limit.
        if (points <= 0 || points > MAX_CLEAN_POINTS) continue;
        out.emplace_back(it.key(), points);
    }
    return out;
}

std::string ParagonSystem::validate(const ParagonAllocation& current, const ParagonAllocation& wanted,
                                    int64_t available) {
    // `wanted` is the complete new allocation, not the difference, so a stat missing from it
    // counts as points taken back.
    for (const auto& [stat, points] : current)
        if (points_in(wanted, stat) < points)
            return refusal("Un point de parangon attribué ne se retire qu'en réinitialisant tous les points.");
    for (const auto& [stat, n] : wanted) {
        int64_t step = step_of(stat);
        if (is_whole(stat) && step > 0 && n % step != 0)
            return refusal("Cette statistique se monte par paliers de %d points.", {std::to_string(step)});
        // Points already above the maximum may stay but not grow: with 120 held and a maximum of
        // 100, 120 passes and 121 is refused.
        if (n > max_points(stat) && n > points_in(current, stat)) {
            if (n > MAX_POINTS_PER_STAT)
                return refusal("Au plus %d points de parangon par statistique.", {std::to_string(MAX_POINTS_PER_STAT)});
            return refusal("Plafond de la statistique déjà atteint par tes points de parangon.");
        }
    }
    if (spent(wanted) > available) {
        int64_t left = std::max<int64_t>(0, saturating_add(available, -spent(current)));
        return refusal("Pas assez de points de parangon (%d disponible(s)).", {std::to_string(left)});
    }
    return {};
}

int64_t ParagonSystem::reset_cost(const ParagonAllocation& allocation) {
    int64_t points = spent(allocation);
    // Compares by division so the product cannot overflow; 35 points cost 3,500, and an empty
    // allocation still costs the minimum.
    int64_t price = points > INT64_TOP / RESET_SIVRES_PER_POINT ? INT64_TOP : points * RESET_SIVRES_PER_POINT;
    return std::max(RESET_MIN_SIVRES, price);
}

}  // namespace velmora::game
