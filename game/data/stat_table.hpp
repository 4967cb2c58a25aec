#pragma once
// StatTable: the one list of a fighting unit's statistics. Each row names a member of
// UnitStatFields and says how the game reaches it: by name (reads and writes through
// UnitStatsView), by the key under which bonuses add to it (items, sets, gems, passives,
// paragon points and spells), its cap where the total is used, its weight in bonus points,
// its place in the stat block owners receive, and whether unit scenes set it. The item
// bonuses come first, in the order that item records and every loop over bonuses follow;
// the stat block keeps its own order through `block`. Adding a statistic is one row here
// and its member in UnitStatFields. Constant data and pure look-ups; any thread.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "game/data/unit_stat_fields.hpp"

namespace velmora::game {

struct StatRow {
    // The unit's field name: reads, writes, stat block, scene fields.
    std::string_view name;
    // The member holding it: a real or a whole number.
    double UnitStatFields::*real = nullptr;
    int64_t UnitStatFields::*whole = nullptr;
    // Key under which bonuses add to it; empty for none.
    std::string_view bonus;
    // Items roll and store the bonus.
    bool on_items = false;
    // Upper bound of the total where it is used (never of stored totals or items).
    double cap = std::numeric_limits<double>::infinity();
    // Points that buy one unit of the bonus.
    double weight = 0.0;
    // Place in the stat block; -1 for none.
    int block = -1;
    bool scene = false;
    // The current value that follows this maximum when bonuses or scenes change it.
    double UnitStatFields::*pool = nullptr;
    // Range of a whole number.
    int64_t low = 0;
    int64_t high = std::numeric_limits<int64_t>::max();

    constexpr bool capped() const { return cap != std::numeric_limits<double>::infinity(); }
    constexpr StatRow with_cap(double c) const {
        StatRow r = *this;
        r.cap = c;
        return r;
    }
    constexpr StatRow in_scenes() const {
        StatRow r = *this;
        r.scene = true;
        return r;
    }
    constexpr StatRow filling(double UnitStatFields::*current) const {
        StatRow r = *this;
        r.pool = current;
        return r;
    }
};

namespace stat_rows {

using F = UnitStatFields;

// A bonus that items roll, under its own key or the one given.
constexpr StatRow item(std::string_view name, double F::*member, double weight, int block, std::string_view key = {}) {
    StatRow r;
    r.name = name;
    r.real = member;
    r.bonus = key.empty() ? name : key;
    r.on_items = true;
    r.weight = weight;
    r.block = block;
    return r;
}
// A statistic that only spell effects add to, under its own name.
constexpr StatRow spell(std::string_view name, double F::*member, int block = -1) {
    StatRow r;
    r.name = name;
    r.real = member;
    r.bonus = name;
    r.block = block;
    return r;
}
constexpr StatRow real(std::string_view name, double F::*member, int block = -1) {
    StatRow r;
    r.name = name;
    r.real = member;
    r.block = block;
    return r;
}
constexpr StatRow whole(std::string_view name, int64_t F::*member, int block, int64_t low) {
    StatRow r;
    r.name = name;
    r.whole = member;
    r.block = block;
    r.low = low;
    return r;
}

}  // namespace stat_rows

inline constexpr std::array<StatRow, 52> STAT_ROWS = [] {
    using namespace stat_rows;
    StatRow level = whole("level", &F::level, 0, 1).in_scenes();
    level.high = F::MAX_LEVEL;
    return std::array<StatRow, 52>{{
        item("mana_regen", &F::mana_regen, 10.0, 6, "mana_regen_bonus"),
        item("max_vitality", &F::max_vitality, 0.5, 2, "vitality_bonus").in_scenes().filling(&F::vitality),
        item("max_mana", &F::max_mana, 1.3, 3, "mana_bonus").in_scenes().filling(&F::mana),
        item("vitality_regen", &F::vitality_regen, 8.0, 4, "vitality_regen_bonus").in_scenes(),
        item("damage_bonus", &F::damage_bonus, 15.0, 7),
        item("damage_bonus_percent", &F::damage_bonus_percent, 2.0, 8),
        item("heal_bonus", &F::heal_bonus, 15.0, 9),
        item("heal_bonus_percent", &F::heal_bonus_percent, 2.0, 10),
        item("movement_speed_percent", &F::movement_speed_percent, 6.0, 12).with_cap(100.0),
        item("cooldown_reduction_percent", &F::cooldown_reduction_percent, 10.0, 11).with_cap(50.0),
        item("armor", &F::armor, 0.3, 13, "armor_bonus").in_scenes(),
        item("xp_bonus_percent", &F::xp_bonus_percent, 3.0, 14),
        item("crit_chance_bonus", &F::crit_chance_bonus, 15.0, 15).with_cap(75.0),
        item("crit_damage_bonus_percent", &F::crit_damage_bonus_percent, 3.0, 16),
        item("dot_damage_bonus_percent", &F::dot_damage_bonus_percent, 1.8, 17),
        item("poison_damage_bonus_percent", &F::poison_damage_bonus_percent, 1.8, 18),
        item("final_damage_percent", &F::final_damage_percent, 30.0, 19),
        item("aoe_size_percent", &F::aoe_size_percent, 25.0, 21).with_cap(30.0),
        item("melee_damage_bonus_percent", &F::melee_damage_bonus_percent, 1.8, 22),
        item("ranged_damage_bonus_percent", &F::ranged_damage_bonus_percent, 1.8, 23),
        item("armor_penetration_percent", &F::armor_penetration_percent, 15.0, 24).with_cap(50.0),
        item("heal_over_time_bonus_percent", &F::heal_over_time_bonus_percent, 1.8, 25),
        item("final_heal_percent", &F::final_heal_percent, 30.0, 20),
        item("buff_duration_bonus_percent", &F::buff_duration_bonus_percent, 15.0, 26),
        item("buff_power_bonus_percent", &F::buff_power_bonus_percent, 15.0, 27),
        item("life_steal_bonus_percent", &F::life_steal_bonus_percent, 25.0, 28).with_cap(100.0),
        item("damage_reflect_percent", &F::damage_reflect_percent, 15.0, 29).with_cap(100.0),
        item("dot_resistance_percent", &F::dot_resistance_percent, 5.0, 30).with_cap(50.0),
        item("poison_resistance_percent", &F::poison_resistance_percent, 5.0, 31).with_cap(50.0).in_scenes(),
        item("melee_resistance_percent", &F::melee_resistance_percent, 5.0, 32).with_cap(50.0).in_scenes(),
        item("ranged_resistance_percent", &F::ranged_resistance_percent, 5.0, 33).with_cap(50.0).in_scenes(),
        item("slow_resistance_percent", &F::slow_resistance_percent, 5.0, 34).with_cap(50.0),
        item("crit_resistance_percent", &F::crit_resistance_percent, 5.0, 35).with_cap(50.0).in_scenes(),
        item("knockback_resistance_percent", &F::knockback_resistance_percent, 5.0, 36).with_cap(50.0),
        item("spell_range_bonus", &F::spell_range_bonus, 2.0, 37),
        item("slow_duration_bonus_percent", &F::slow_duration_bonus_percent, 2.0, 38),
        item("summon_count_bonus", &F::summon_count_bonus, 100.0, 39),
        item("summon_power_bonus_percent", &F::summon_power_bonus_percent, 15.0, 40),
        // Spell effects add these two after the item bonuses, in this order.
        spell("damage_dealt_percent", &F::damage_dealt_percent),
        spell("invisibility", &F::invisibility, 47),
        level,
        whole("xp", &F::xp, 1, 0),
        whole("xp_reward", &F::xp_reward, -1, 0).in_scenes(),
        real("regen_delay", &F::regen_delay, 5).in_scenes(),
        real("level_vitality_bonus", &F::level_vitality_bonus, 41),
        real("level_damage_bonus_percent", &F::level_damage_bonus_percent, 42),
        real("level_heal_bonus_percent", &F::level_heal_bonus_percent, 43),
        real("equipment_vitality_bonus", &F::equipment_vitality_bonus, 44),
        real("equipment_damage_bonus_percent", &F::equipment_damage_bonus_percent, 45),
        real("equipment_heal_bonus_percent", &F::equipment_heal_bonus_percent, 46),
        real("vitality", &F::vitality),
        real("mana", &F::mana),
    }};
}();

namespace stat_rows {

template <class Keep>
constexpr int count(Keep keep) {
    int n = 0;
    for (const StatRow& r : STAT_ROWS) n += keep(r) ? 1 : 0;
    return n;
}
constexpr bool items_come_first() {
    bool past = false;
    for (const StatRow& r : STAT_ROWS) {
        if (r.on_items && past) return false;
        past = past || !r.on_items;
    }
    return true;
}
constexpr int block_size() {
    return count([](const StatRow& r) { return r.block >= 0; });
}
// The block's places are 0..n-1, each taken once.
constexpr bool block_places_are_distinct() {
    const int n = block_size();
    for (int place = 0; place < n; ++place) {
        int holders = 0;
        for (const StatRow& r : STAT_ROWS) holders += r.block == place ? 1 : 0;
        if (holders != 1) return false;
    }
    return true;
}
constexpr bool one_member_each() {
    for (const StatRow& r : STAT_ROWS)
        if ((r.real == nullptr) == (r.whole == nullptr) || (r.pool && !r.real)) return false;
    return true;
}

}  // namespace stat_rows

static_assert(stat_rows::items_come_first(), "item bonuses lead the table: their position is their index");
static_assert(stat_rows::block_places_are_distinct(), "each place of the stat block belongs to one statistic");
static_assert(stat_rows::one_member_each(), "a statistic lives in exactly one member");

inline constexpr int BONUS_STAT_COUNT = stat_rows::count([](const StatRow& r) { return r.on_items; });

// The item bonus keys: every loop over stats (rolls, records, set bonuses, totals) runs in
// this order.
inline constexpr std::array<std::string_view, BONUS_STAT_COUNT> BONUS_STATS = [] {
    std::array<std::string_view, BONUS_STAT_COUNT> out{};
    for (int i = 0; i < BONUS_STAT_COUNT; ++i) out[i] = STAT_ROWS[i].bonus;
    return out;
}();

struct StatCap {
    std::string_view stat;
    double cap;
};

// Upper bounds applied where a unit's total is used (never to stored totals or items).
inline constexpr auto STAT_CAPS = [] {
    std::array<StatCap, stat_rows::count([](const StatRow& r) { return r.capped(); })> out{};
    size_t n = 0;
    for (const StatRow& r : STAT_ROWS)
        if (r.capped()) out[n++] = {r.name, r.cap};
    return out;
}();

// Rows of the stat block, in its order.
inline constexpr auto STAT_BLOCK_ROWS = [] {
    std::array<int, stat_rows::block_size()> out{};
    for (size_t i = 0; i < STAT_ROWS.size(); ++i)
        if (STAT_ROWS[i].block >= 0) out[static_cast<size_t>(STAT_ROWS[i].block)] = static_cast<int>(i);
    return out;
}();

// The stat block's names, in its order.
inline constexpr auto STAT_BLOCK_NAMES = [] {
    std::array<std::string_view, STAT_BLOCK_ROWS.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = STAT_ROWS[static_cast<size_t>(STAT_BLOCK_ROWS[i])].name;
    return out;
}();

// Position of a bonus key in BONUS_STATS, or -1 for a key that items do not carry.
int bonus_stat_index(std::string_view stat);

class StatTable {
public:
    // The row of a field name, or null.
    static const StatRow* find(std::string_view name);
    // The row that bonuses under this key add to, or null.
    static const StatRow* find_bonus(std::string_view key);
    // The value bounded by the statistic's cap (a name without one keeps its value).
    static double capped(std::string_view name, double value);
    // The statistic under a field name as a real; nothing for a name the table has not.
    static std::optional<double> read(const UnitStatFields& fields, std::string_view name);
    // Writes a field by name; whole numbers are rounded into their range. False (and no
    // change) for an unknown name or a value that is not a finite number.
    static bool write(UnitStatFields& fields, std::string_view name, double value);
};

}  // namespace velmora::game
