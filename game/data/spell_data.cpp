/*
 * Computes what a spell does from its record and, where given, the caster's statistics: rolls,
 * percentage bonuses, drawn faces, area tests and projectile directions. Areas are sized by the
 * `_for` methods, which hits_point and effect_scale_for both use, so a hit area and its visual
 * scale follow the same bonuses. A null statistics view is accepted throughout and adds no bonus.
 * Rolls and draws share one generator, and a roll leaves its critical result in mutable fields of
 * the shared record, to be read before the next roll overwrites it.
 */
#include "game/data/spell_data.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "engine/core/paths.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// No statistics view reads as 0, so callers can add the result without testing for null.
double stat_of(const UnitStatsView* stats, std::string_view name) { return stats ? stats->stat(name) : 0.0; }

double capped_stat_of(const UnitStatsView* stats, std::string_view name) {
    return stats ? ItemData::capped_stat(name, stats->stat(name)) : 0.0;
}

// The LINE test shared by lines and the two bars of a cross.
bool in_line(Vec2 point, Vec2 start, Vec2 direction, double length, double width) {
    // The direction must be of unit length: the dot product is then the distance along the line
    // and the cross product the distance from its axis. `width` is the full width, so 40 reaches
    // 20 to each side.
    if (length <= 0.0) return false;
    Vec2 offset = point - start;
    double forward = offset.dot(direction);
    if (forward < 0.0 || forward > length) return false;
    return std::abs(offset.cross(direction)) <= width / 2.0;
}

// A direction from origin toward target; none when they coincide.
bool aim_direction(Vec2 origin, Vec2 target, Vec2& direction) {
    Vec2 d = target - origin;
    // Normalising a zero vector gives no usable direction, so points closer than about 1e-9 count
    // as coinciding and the output is left untouched.
    if (d.length_squared() <= 1e-18) return false;
    direction = d.normalized();
    return true;
}

constexpr double DEG = std::numbers::pi / 180.0;

SpellData::SoundPlayer& sound_player() {
    // A local static is built on first use, whatever the order in which other static objects
    // start.
    static SpellData::SoundPlayer player;
    return player;
}

}  // namespace

static_assert(SpellData::STAT_COUNT == BONUS_STAT_COUNT);

double SpellData::stat_amount(std::string_view stat) const {
    if (int i = bonus_stat_index(stat); i >= 0) return stat_amounts[static_cast<size_t>(i)];
    // The extra fields are matched by position, so the order of EXTRA_STAT_FIELDS must stay in
    // step here and in set_stat_amount.
    if (stat == EXTRA_STAT_FIELDS[0]) return damage_dealt_percent;
    if (stat == EXTRA_STAT_FIELDS[1]) return invisibility;
    return 0.0;
}

void SpellData::set_stat_amount(std::string_view stat, double amount) {
    if (int i = bonus_stat_index(stat); i >= 0) {
        stat_amounts[static_cast<size_t>(i)] = amount;
        return;
    }
    if (stat == EXTRA_STAT_FIELDS[0]) damage_dealt_percent = amount;
    if (stat == EXTRA_STAT_FIELDS[1]) invisibility = amount;
}

engine::Random& SpellData::random() {
    static engine::Random generator;
    return generator;
}

namespace {

// The roll that damage and heals share: an amount in [low, high] that may be critical by
// the spell's chance and bonus plus the caster's. Only damage keeps its multiplier, which
// the target's critical resistance reads next.
double roll_between(const SpellData& spell, double low, double high, const UnitStatsView* caster,
                    bool keep_multiplier) {
    engine::Random& rng = SpellData::random();
    double amount = low + (high - low) * rng.unit();
    double chance = spell.crit_chance + capped_stat_of(caster, "crit_chance_bonus");
    double bonus = spell.crit_bonus_percent + stat_of(caster, "crit_damage_bonus_percent");
    // A spell that cannot crit stops before the second draw, so it consumes one number of the
    // generator instead of two; a seeded sequence depends on this.
    bool critical = spell.can_crit && rng.unit() * 100.0 < std::min(chance, 100.0);
    spell.last_roll_critical = critical;
    if (critical) {
        double multiplier = 1.0 + bonus / 100.0;
        // Written on critical damage alone, so the field means something only when the last damage
        // roll was critical. A bonus of 50 gives 1.5, turning 100 into 150.
        if (keep_multiplier) spell.last_roll_crit_multiplier = multiplier;
        amount *= multiplier;
    }
    return amount;
}

}  // namespace

double SpellData::roll_damage(const UnitStatsView* caster) const {
    return roll_between(*this, damage_min, damage_max, caster, true);
}

double SpellData::roll_heal(const UnitStatsView* caster) const {
    return roll_between(*this, heal_min, heal_max, caster, false);
}

double SpellData::damage_bonus_percent_for(const UnitStatsView* stats, int /*hit_count*/,
                                           double target_distance) const {
    double percent = stat_of(stats, "damage_bonus_percent");
    if (damage_mode == DamageMode::OVER_TIME) percent += stat_of(stats, "dot_damage_bonus_percent");
    // Exactly one of the melee and ranged bonuses applies, added to the others rather than
    // multiplied: 10 general and 20 melee make 30.
    percent += is_melee_at(target_distance) ? stat_of(stats, "melee_damage_bonus_percent")
                                            : stat_of(stats, "ranged_damage_bonus_percent");
    return percent;
}

double SpellData::heal_bonus_percent_for(const UnitStatsView* stats, int /*hit_count*/) const {
    double percent = stat_of(stats, "heal_bonus_percent");
    if (heal_mode == HealMode::OVER_TIME) percent += stat_of(stats, "heal_over_time_bonus_percent");
    return percent;
}

bool SpellData::is_melee_at(double distance) const {
    // A charge counts as melee at whatever distance it is measured; for other spells, exactly 150
    // is still melee.
    return spell_type == SpellType::CHARGE || distance <= MELEE_RANGE;
}

int SpellData::hit_kind_at(double distance) const { return is_melee_at(distance) ? HIT_MELEE : HIT_RANGED; }

bool SpellData::deals_damage() const { return damage_min != 0.0 || damage_max != 0.0; }

bool SpellData::is_stat_spell() const { return spell_type == SpellType::BUFF || spell_type == SpellType::DEBUFF; }

std::vector<int32_t> SpellData::draw_faces() const {
    std::vector<int32_t> faces;
    if (tirage.empty()) return faces;
    const size_t count = tirage.size();
    double total = 0.0;
    // A face without a weight of its own counts as 1, so the weight list may be shorter than the
    // face list.
    for (size_t i = 0; i < count; ++i) total += i < tirage_poids.size() ? tirage_poids[i] : 1.0;
    const int reels = std::max(tirage_rouleaux, 1);
    faces.reserve(static_cast<size_t>(reels));
    engine::Random& rng = random();
    for (int r = 0; r < reels; ++r) {
        double pick = rng.unit() * total;
        // The last face is the fallback if rounding, or weights that are all 0, let the loop end
        // without a choice.
        int32_t chosen = static_cast<int32_t>(count - 1);
        for (size_t i = 0; i < count; ++i) {
            // Each weight is taken off the pick until it falls below 0. With weights 1 and 3, a
            // pick of 2 becomes 1, then -2: face 1. Reels draw independently, so a face can
            // repeat.
            pick -= i < tirage_poids.size() ? tirage_poids[i] : 1.0;
            if (pick < 0.0) {
                chosen = static_cast<int32_t>(i);
                break;
            }
        }
        faces.push_back(chosen);
    }
    return faces;
}

double SpellData::aoe_size_factor(const UnitStatsView* stats) {
    if (!stats) return 1.0;
    // The floor keeps an area from shrinking below half its size: -80 % would give 0.2 and is held
    // at 0.5.
    return std::max(0.5, 1.0 + capped_stat_of(stats, "aoe_size_percent") / 100.0);
}

bool SpellData::is_directed_shape() const {
    // A cone of 180 degrees or more is not treated as directed and grows like a circle.
    return aoe_shape == AoeShape::LINE || (aoe_shape == AoeShape::CONE && aoe_cone_angle < 180.0);
}

double SpellData::aoe_radius_for(const UnitStatsView* stats) const {
    if (is_directed_shape()) {
        // Directed shapes lengthen by the flat range bonus instead of the size factor: a line of
        // 300 with a bonus of 50 reaches 350. Spells without a cast range get none, as in
        // range_for.
        double bonus = (stats && cast_range > 0.0) ? stats->stat("spell_range_bonus") : 0.0;
        return aoe_radius + bonus;
    }
    return aoe_radius * aoe_size_factor(stats);
}

double SpellData::aoe_width_for(const UnitStatsView* stats) const { return aoe_width * aoe_size_factor(stats); }

double SpellData::aoe_cone_angle_for(const UnitStatsView* stats) const {
    double k = aoe_size_factor(stats);
    if (aoe_cone_angle >= 180.0 || std::abs(k - 1.0) <= 1e-9) return aoe_cone_angle;
    // The factor is applied to the tangent of the half-angle, so the cone's width at a given
    // distance along its axis grows by k: 60 degrees with k = 1.2 gives about 69.4. The tangent
    // has no finite value at a half-angle of 90, hence the early return for wide cones and the cap
    // at 179.
    double widened = 2.0 * std::atan(std::tan(aoe_cone_angle / 2.0 * DEG) * k) / DEG;
    return std::min(widened, 179.0);
}

Vec2 SpellData::effect_scale_for(const UnitStatsView* stats) const {
    double k = aoe_size_factor(stats);
    if (is_directed_shape()) {
        // x stretches along the aim and y across it, so a range bonus lengthens the effect without
        // widening it. A radius of 0 would divide by zero and keeps scale 1.
        double along = aoe_radius > 0.0 ? aoe_radius_for(stats) / aoe_radius : 1.0;
        return {along, k};
    }
    return {k, k};
}

bool SpellData::hits_point(Vec2 point, Vec2 origin, Vec2 target, const UnitStatsView* stats) const {
    Vec2 direction;
    // Lines and cones start at the origin and need a direction; circles and crosses are centred on
    // the target and work even when both points coincide.
    bool has_direction = aim_direction(origin, target, direction);
    switch (aoe_shape) {
        case AoeShape::CIRCLE: {
            // Without the first test a radius of 0 would still touch a unit standing
            // exactly on the target point.
            const double radius = aoe_radius_for(stats);
            return radius > 0.0 && point.distance_to(target) <= radius;
        }
        case AoeShape::LINE:
            if (!has_direction) return false;
            return in_line(point, origin, direction, aoe_radius_for(stats), aoe_width_for(stats));
        case AoeShape::CONE: {
            double radius = aoe_radius_for(stats);
            if (!has_direction || radius <= 0.0) return false;
            Vec2 offset = point - origin;
            double distance = offset.length();
            if (distance > radius) return false;
            // A point on the cone's apex has no angle to measure and counts as hit.
            if (distance <= 0.001) return true;
            // Rounding can push the cosine slightly past 1, where acos returns NaN and the
            // comparison would miss a unit straight ahead.
            double cosine = std::clamp(offset.dot(direction) / distance, -1.0, 1.0);
            return std::acos(cosine) / DEG <= aoe_cone_angle_for(stats) / 2.0;
        }
        case AoeShape::CROSS: {
            double arm = aoe_radius_for(stats);
            double width = aoe_width_for(stats);
            // The bars follow the world axes whatever the aim. Each starts one arm before the
            // target and runs two arms, since in_line only looks forward.
            for (Vec2 axis : {Vec2{1.0, 0.0}, Vec2{0.0, 1.0}})
                if (in_line(point, target - axis * arm, axis, 2.0 * arm, width)) return true;
            return false;
        }
    }
    return false;
}

std::vector<Vec2> SpellData::projectile_directions(Vec2 aim) const {
    const int n = std::max(1, projectile_count);
    Vec2 forward = aim.normalized();
    std::vector<Vec2> directions;
    directions.reserve(static_cast<size_t>(n));
    if (n == 1 || projectile_spread_angle <= 0.0) {
        directions.assign(static_cast<size_t>(n), forward);
    } else if (projectile_spread_angle >= 360.0) {
        // A full circle is divided by n, not n - 1, otherwise the first and last projectiles would
        // share a direction.
        for (int i = 0; i < n; ++i) directions.push_back(forward.rotated(2.0 * std::numbers::pi * i / n));
    } else {
        double step = projectile_spread_angle / (n - 1);
        // Rounding down to a whole step keeps one projectile exactly on the aim: 3 over 60 degrees
        // fly at -30, 0 and 30, while 4 fly at -40, -20, 0 and 20.
        double first = -std::floor(n / 2.0) * step;
        for (int i = 0; i < n; ++i) directions.push_back(forward.rotated((first + i * step) * DEG));
    }
    return directions;
}

double SpellData::range_for(const UnitStatsView* stats) const {
    // A range of 0 or less is returned as it is, so a range bonus never gives reach to a spell
    // that has none.
    if (cast_range <= 0.0) return cast_range;
    return cast_range + stat_of(stats, "spell_range_bonus");
}

void SpellData::set_sound_player(SoundPlayer player) { sound_player() = std::move(player); }

void SpellData::play_cast_sound(Vec2 world_position) const {
    if (!cast_sound.empty() && sound_player()) sound_player()(cast_sound, world_position, cast_sound_volume_db);
}

void SpellData::play_impact_sound(Vec2 world_position) const {
    if (!impact_sound.empty() && sound_player()) sound_player()(impact_sound, world_position, impact_sound_volume_db);
}

bool SpellData::reaches(std::string_view packaged_path) const {
    auto wanted = engine::normalize_packaged_path(packaged_path);
    if (!wanted) return false;
    // Spells can be reached by several paths; remembering those visited examines each once and
    // ends the walk even on a loop.
    std::unordered_set<const SpellData*> seen;
    // Raw pointers suffice because each record is held by a reference in the one that led to it,
    // starting from this spell.
    std::vector<const SpellData*> pending{this};
    while (!pending.empty()) {
        const SpellData* s = pending.back();
        pending.pop_back();
        if (!s || !seen.insert(s).second) continue;
        if (s->resource_path == *wanted) return true;
        // The list holds pointers to the vectors, which avoids copying them. Casts added by
        // passives are followed too, and empty references are dropped when popped.
        for (const auto& list : {&s->also_cast, &s->tirage, &s->passive_extra_casts})
            for (const auto& next : *list) pending.push_back(next.get());
        pending.push_back(s->on_hit_spell.get());
        pending.push_back(s->on_hit_self_spell.get());
    }
    return false;
}

}  // namespace velmora::game
