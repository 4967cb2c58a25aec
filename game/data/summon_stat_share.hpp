#pragma once
// SummonStatShare is the one rule by which a summon takes a share of its summoner's
// statistics (no instances, no state): the network manager's summons, the caster's
// offline summons and the spell book's summon estimate all apply it, once, right after the
// summon is built. Pure: it reads and writes statistics through UnitStatsView, wherever
// the caller runs (the authority, or a client's spell book estimate).
#include <array>
#include <string_view>

#include "game/data/unit_stats_view.hpp"

namespace velmora::game {

class SummonStatShare {
public:
    static constexpr double SUMMON_STAT_SHARE = 0.3;
    static constexpr double SUMMON_BASE_VITALITY_REGEN = 1.0;
    // The statistics of which the summon receives the share.
    // clang-format off
    static constexpr std::array<std::string_view, 10> SHARED_STATS = {
        "max_vitality", "max_mana", "vitality_regen", "mana_regen", "damage_bonus", "damage_bonus_percent",
        "heal_bonus", "heal_bonus_percent", "movement_speed_percent", "cooldown_reduction_percent"};
    // clang-format on
    // The shared statistics that the summoner's summon power multiplies as well.
    static constexpr std::array<std::string_view, 5> POWERED_STATS = {
        "max_vitality", "damage_bonus", "damage_bonus_percent", "heal_bonus", "heal_bonus_percent"};

    static void apply(UnitStatsView& summon, const UnitStatsView& summoner, double power_percent = 0.0,
                      bool player_summoner = true);
};

}  // namespace velmora::game
