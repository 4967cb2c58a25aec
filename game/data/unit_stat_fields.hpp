#pragma once
// UnitStatFields: the numbers of a fighting unit's statistics, one member each, with their
// defaults: level and experience, vitals, the combat statistics (totals of every source)
// and the shares of them that levels and equipment brought. The unit statistics node of
// the combat layer holds them; StatTable names every member and says how items, spells,
// the stat block and unit scenes reach it. Plain data, wherever its holder runs.
#include <cstdint>

namespace velmora::game {

struct UnitStatFields {
    static constexpr int64_t MAX_LEVEL = 100;

    int64_t level = 1;
    int64_t xp = 0;
    int64_t xp_reward = 0;

    double max_vitality = 100.0;
    double max_mana = 100.0;
    double vitality_regen = 5.0;
    double regen_delay = 0.0;
    double mana_regen = 5.0;

    double damage_bonus = 0.0;
    double damage_bonus_percent = 0.0;
    double heal_bonus = 0.0;
    double heal_bonus_percent = 0.0;
    double cooldown_reduction_percent = 0.0;
    double movement_speed_percent = 0.0;
    double armor = 0.0;
    double xp_bonus_percent = 0.0;
    double crit_chance_bonus = 0.0;
    double crit_damage_bonus_percent = 0.0;
    double dot_damage_bonus_percent = 0.0;
    double poison_damage_bonus_percent = 0.0;
    double melee_damage_bonus_percent = 0.0;
    double ranged_damage_bonus_percent = 0.0;
    double armor_penetration_percent = 0.0;
    double heal_over_time_bonus_percent = 0.0;
    double final_damage_percent = 0.0;
    double final_heal_percent = 0.0;
    double aoe_size_percent = 0.0;
    double buff_duration_bonus_percent = 0.0;
    double buff_power_bonus_percent = 0.0;
    double life_steal_bonus_percent = 0.0;
    double damage_reflect_percent = 0.0;
    double dot_resistance_percent = 0.0;
    double poison_resistance_percent = 0.0;
    double melee_resistance_percent = 0.0;
    double ranged_resistance_percent = 0.0;
    double slow_resistance_percent = 0.0;
    double crit_resistance_percent = 0.0;
    double knockback_resistance_percent = 0.0;
    double spell_range_bonus = 0.0;
    double slow_duration_bonus_percent = 0.0;
    double summon_count_bonus = 0.0;
    double summon_power_bonus_percent = 0.0;

    double level_vitality_bonus = 0.0;
    double level_damage_bonus_percent = 0.0;
    double level_heal_bonus_percent = 0.0;
    double equipment_vitality_bonus = 0.0;
    double equipment_damage_bonus_percent = 0.0;
    double equipment_heal_bonus_percent = 0.0;

    double vitality = 100.0;
    double mana = 100.0;
    double damage_dealt_percent = 0.0;
    double invisibility = 0.0;
};

}  // namespace velmora::game
