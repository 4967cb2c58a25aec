#pragma once
// The points that buy one unit of each bonus stat. One table for the whole game: the item
// filter bar's roll-quality sort and the paragon rules both read it, so a weight changed
// here changes both the same way.
#include <array>
#include <string_view>

#include "game/data/item_data.hpp"

namespace velmora::game {

struct StatWeight {
    std::string_view stat;
    double weight;
};

inline constexpr std::array<StatWeight, BONUS_STAT_COUNT> STAT_WEIGHTS = {{
    {"vitality_bonus", 0.5},
    {"mana_bonus", 1.3},
    {"armor_bonus", 0.3},
    {"vitality_regen_bonus", 8.0},
    {"mana_regen_bonus", 10.0},
    {"damage_bonus", 15.0},
    {"damage_bonus_percent", 2.0},
    {"heal_bonus", 15.0},
    {"heal_bonus_percent", 2.0},
    {"final_damage_percent", 30.0},
    {"aoe_size_percent", 25.0},
    {"melee_damage_bonus_percent", 1.8},
    {"ranged_damage_bonus_percent", 1.8},
    {"dot_damage_bonus_percent", 1.8},
    {"poison_damage_bonus_percent", 1.8},
    {"heal_over_time_bonus_percent", 1.8},
    {"final_heal_percent", 30.0},
    {"crit_damage_bonus_percent", 3.0},
    {"crit_chance_bonus", 15.0},
    {"cooldown_reduction_percent", 10.0},
    {"movement_speed_percent", 6.0},
    {"life_steal_bonus_percent", 25.0},
    {"damage_reflect_percent", 15.0},
    {"dot_resistance_percent", 5.0},
    {"armor_penetration_percent", 15.0},
    {"xp_bonus_percent", 3.0},
    {"buff_duration_bonus_percent", 15.0},
    {"buff_power_bonus_percent", 15.0},
    {"slow_duration_bonus_percent", 2.0},
    {"spell_range_bonus", 2.0},
    {"summon_power_bonus_percent", 15.0},
    {"summon_count_bonus", 100.0},
    {"poison_resistance_percent", 5.0},
    {"melee_resistance_percent", 5.0},
    {"ranged_resistance_percent", 5.0},
    {"slow_resistance_percent", 5.0},
    {"crit_resistance_percent", 5.0},
    {"knockback_resistance_percent", 5.0},
}};

}  // namespace velmora::game
