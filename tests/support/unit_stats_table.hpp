#pragma once
// A unit's statistics as a plain table, for the data rules that read a caster's or a
// summon's statistics (spell rolls and areas, summon estimates, the summon stat share).
#include <map>
#include <string>
#include <string_view>

#include "game/data/unit_stats_view.hpp"

namespace velmora::test {

class UnitStatsTable : public game::UnitStatsView {
public:
    UnitStatsTable() = default;
    UnitStatsTable(std::initializer_list<std::pair<const std::string, double>> stats) : values(stats) {}

    double stat(std::string_view field) const override {
        auto it = values.find(field);
        return it == values.end() ? 0.0 : it->second;
    }
    void set_stat(std::string_view field, double value) override { values[std::string(field)] = value; }
    double damage_dealt_multiplier() const override { return multiplier; }

    std::map<std::string, double, std::less<>> values;
    double multiplier = 1.0;
};

}  // namespace velmora::test
