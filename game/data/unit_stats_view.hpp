#pragma once
// What the data-side rules (spell rolls and areas, the summon estimate) need of a unit's
// statistics, without knowing the statistics node itself. The combat layer's unit
// statistics implement it; tests use a plain table. Runs wherever the caller runs.
#include <string_view>

namespace velmora::game {

class UnitStatsView {
public:
    virtual ~UnitStatsView() = default;

    // The statistic held under that field name (the unit's own names: `max_vitality`,
    // `armor`, `crit_chance_bonus`, `regen_delay`, ...); 0 for a name the unit has not.
    virtual double stat(std::string_view field) const = 0;
    // Writes a statistic by field name; a name the unit has not is ignored.
    virtual void set_stat(std::string_view field, double value) = 0;
    // The multiplier of everything the unit deals (buffs, party, difficulty, final damage).
    virtual double damage_dealt_multiplier() const = 0;
};

}  // namespace velmora::game
