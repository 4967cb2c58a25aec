/*
 * Changes the summon in place, in a fixed order: base regeneration, added share, summon power,
 * then full vitals.
 */
#include "game/data/summon_stat_share.hpp"

namespace velmora::game {

void SummonStatShare::apply(UnitStatsView& summon, const UnitStatsView& summoner, double power_percent,
                            bool player_summoner) {
    if (player_summoner) {
        summon.set_stat("vitality_regen", SUMMON_BASE_VITALITY_REGEN);
        summon.set_stat("regen_delay", summoner.stat("regen_delay"));
    }
    // A maximum of 100 with a summoner's 200 becomes 160; 50% power then makes it 240.
    for (std::string_view stat : SHARED_STATS)
        summon.set_stat(stat, summon.stat(stat) + SUMMON_STAT_SHARE * summoner.stat(stat));
    double power = 1.0 + power_percent / 100.0;
    for (std::string_view stat : POWERED_STATS) summon.set_stat(stat, summon.stat(stat) * power);
    // Comes last, so the summon starts full at its final maxima.
    summon.set_stat("vitality", summon.stat("max_vitality"));
    summon.set_stat("mana", summon.stat("max_mana"));
}

}  // namespace velmora::game
