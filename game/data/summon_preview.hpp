#pragma once
// SummonPreview estimates, for the spell book, how much vitality a summon spell's unit has
// and how much damage per second it deals on average, at base and with the summoner's
// statistics (no instances, no state). It works on a detached copy of the summon that a
// builder makes and never puts into the world: no ids, no registrations, no spawns. The
// combat layer installs the builder of its unit scenes; the spell book calls `estimate`
// on the client.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/detached_summon.hpp"
#include "game/data/spell_data.hpp"
#include "game/data/unit_stats_view.hpp"

namespace velmora::game {

// Builds the detached summon of a summon scene path; none when the scene cannot be built.
using SummonBuilder = std::function<std::unique_ptr<DetachedSummon>(const std::string& scene_path)>;

struct SummonEstimate {
    double vitality = 0.0;
    double dps = 0.0;
    bool has_damage = false;
};

class SummonPreview {
public:
    static constexpr double SIM_TIME = 60.0;
    static constexpr double SIM_STEP = 0.05;

    static void set_builder(SummonBuilder builder);
    // Nothing when there is nothing to estimate: no spell, no summon scene, no builder, or
    // a summon without statistics or caster.
    static std::optional<SummonEstimate> estimate(const SpellData* spell, const UnitStatsView* summoner);
    static std::optional<SummonEstimate> estimate(const SpellData* spell, const UnitStatsView* summoner,
                                                  const SummonBuilder& builder);
    // Average damage of one cast of `spell` by a unit of statistics `stats`.
    static double damage_per_cast(const SpellData& spell, const UnitStatsView& stats);
    // Damage per second of a minute of casting `spells` in priority order.
    static double simulate(const std::vector<SpellRef>& spells, const UnitStatsView& stats);
};

}  // namespace velmora::game
