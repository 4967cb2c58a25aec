/*
 * Works out a summon's vitality and average damage per second from a throwaway copy. The installed
 * builder makes the copy, the summoner's share is applied to it, and the spells whose average cast
 * deals damage are played through a fixed-step minute of cooldowns, cast locks and mana. Rolls and
 * critical hits enter as averages, not random draws. The builder is the one thing kept between
 * calls.
 */
#include "game/data/summon_preview.hpp"

#include <algorithm>
#include <cmath>

#include "game/data/potion_system.hpp"
#include "game/data/summon_stat_share.hpp"

namespace velmora::game {

namespace {

// A function-local static is built on first use, so a builder can be installed even during static
// initialisation. It starts empty, and an empty builder makes the estimate return nothing.
SummonBuilder& installed_builder() {
    static SummonBuilder builder;
    return builder;
}

}  // namespace

void SummonPreview::set_builder(SummonBuilder builder) { installed_builder() = std::move(builder); }

std::optional<SummonEstimate> SummonPreview::estimate(const SpellData* spell, const UnitStatsView* summoner) {
    return estimate(spell, summoner, installed_builder());
}

std::optional<SummonEstimate> SummonPreview::estimate(const SpellData* spell, const UnitStatsView* summoner,
                                                      const SummonBuilder& builder) {
    if (!spell || spell->summon_scene.empty() || !builder) return std::nullopt;
    std::unique_ptr<DetachedSummon> summon = builder(spell->summon_scene);
    if (!summon || !summon->stats() || !summon->has_caster()) return std::nullopt;
    UnitStatsView& stats = *summon->stats();
    // The share must be applied before anything is read from the copy, since vitality, damage and
    // mana below all depend on it. Without a summoner the copy keeps its base numbers.
    if (summoner) SummonStatShare::apply(stats, *summoner, summoner->stat("summon_power_bonus_percent"));
    SummonEstimate result;
    result.vitality = stats.stat("max_vitality");
    std::vector<SpellRef> damaging;
    // Spells without damage are left out so they take no cast time or mana in the simulation. The
    // caster's order is kept, because it is the casting priority.
    for (const SpellRef& s : summon->caster_spells())
        if (s && damage_per_cast(*s, stats) > 0.0) damaging.push_back(s);
    if (!damaging.empty()) {
        result.has_damage = true;
        result.dps = simulate(damaging, stats);
    }
    return result;
}

double SummonPreview::damage_per_cast(const SpellData& s, const UnitStatsView& t) {
    if (s.spell_type != SpellType::DAMAGE && s.spell_type != SpellType::CHARGE) return 0.0;
    double multiplier = t.damage_dealt_multiplier();
    double total = 0.0;
    double roll = (s.damage_min + s.damage_max) / 2.0;
    if (s.can_crit) {
        // A malus may push the chance or the bonus below zero; an average critical never
        // takes damage away.
        double chance = std::clamp(s.crit_chance + t.stat("crit_chance_bonus"), 0.0, 100.0);
        double bonus = std::max(0.0, s.crit_bonus_percent + t.stat("crit_damage_bonus_percent"));
        // A roll of 20 with 25% chance and 50% bonus averages 20 * (1 + 0.25 * 0.5) = 22.5.
        roll *= 1.0 + chance / 100.0 * bonus / 100.0;
    }
    // With no roll of its own, a spell gets nothing from the flat damage bonus either.
    if (roll > 0.0) {
        double percent = s.damage_bonus_percent_for(&t, 1, s.cast_range);
        // The percentage is floored before the flat bonus is added, so a malus beyond -100% leaves
        // just the flat part.
        double hit = std::max(0.0, (roll * std::max(0.0, 1.0 + percent / 100.0) + t.stat("damage_bonus")) * multiplier);
        int ticks = 1;
        if (s.spell_type == SpellType::DAMAGE && s.damage_mode == DamageMode::OVER_TIME && s.tick_interval > 0.0)
            ticks = std::max(1, PotionSystem::tick_count(s.duration, s.tick_interval));
        total += hit * ticks;
    }
    if (s.poison_damage_max > 0.0 && s.poison_tick_interval > 0.0) {
        double percent = t.stat("damage_bonus_percent") + t.stat("poison_damage_bonus_percent");
        double tick =
            std::max(0.0, ((s.poison_damage_min + s.poison_damage_max) / 2.0 * std::max(0.0, 1.0 + percent / 100.0) +
                           t.stat("damage_bonus")) *
                              multiplier);
        // The small margin keeps 0.3 s of poison every 0.1 s at three ticks.
        double count = std::floor(s.poison_duration / s.poison_tick_interval + 1e-9);
        total += tick * std::max(0.0, count);
    }
    return total;
}

double SummonPreview::simulate(const std::vector<SpellRef>& spells, const UnitStatsView& stats) {
    std::vector<double> cooldowns(spells.size(), 0.0);
    // Reduction counts up to 50%: at 70%, a 10 s cooldown still lasts 5 s.
    double reduction = 1.0 - std::min(stats.stat("cooldown_reduction_percent"), 50.0) / 100.0;
    double max_mana = stats.stat("max_mana");
    double regen = stats.stat("mana_regen");
    double mana = max_mana;
    double lock = 0.0;
    double dealt = 0.0;
    std::vector<double> per_cast;
    per_cast.reserve(spells.size());
    for (const SpellRef& s : spells) per_cast.push_back(s ? damage_per_cast(*s, stats) : 0.0);
    for (double t = 0.0; t < SIM_TIME; t += SIM_STEP) {
        if (lock <= 0.0) {
            for (size_t i = 0; i < spells.size(); ++i) {
                const SpellRef& s = spells[i];
                // A spell that is cooling down or too expensive is passed over for the next one;
                // mana is not saved up for it.
                if (!s || cooldowns[i] > 0.0 || mana < s->mana_cost) continue;
                mana -= s->mana_cost;
                cooldowns[i] = std::max(s->cooldown * reduction, s->cast_time);
                // The lock lasts at least one step, so even an instant spell allows a single cast
                // per step.
                lock = std::max(s->cast_time, SIM_STEP);
                dealt += per_cast[i];
                break;
            }
        }
        for (double& c : cooldowns) c -= SIM_STEP;
        lock -= SIM_STEP;
        mana = std::min(max_mana, mana + regen * SIM_STEP);
    }
    return dealt / SIM_TIME;
}

}  // namespace velmora::game
