/*
 * Memoises summon estimates per spell record, so that asking again with unchanged summoner
 * statistics costs a lookup instead of a simulation. get() finds or creates the entry, compares a
 * snapshot from inputs_of() with the stored one, and calls run() for what is out of date.
 */
#include "game/hud/summon_estimate_cache.hpp"

#include <algorithm>

namespace velmora::game {

// Without a summoner the array is all zeros, as it would be for one whose statistics are all zero;
// Entry::has_summoner tells the two apart.
SummonEstimateCache::Inputs SummonEstimateCache::inputs_of(const UnitStatsView* summoner) {
    Inputs out{};
    if (!summoner) return out;
    size_t i = 0;
    for (std::string_view stat : SummonStatShare::SHARED_STATS) out[i++] = summoner->stat(stat);
    out[i++] = summoner->stat("regen_delay");
    out[i++] = summoner->stat("summon_power_bonus_percent");
    return out;
}

std::optional<SummonEstimate> SummonEstimateCache::run(const SpellData& spell, const UnitStatsView* summoner) {
    ++_runs;
    return _builder ? SummonPreview::estimate(&spell, summoner, _builder) : SummonPreview::estimate(&spell, summoner);
}

std::optional<SpellEffectLines::SummonEstimates> SummonEstimateCache::get(const SpellRef& spell,
                                                                          const UnitStatsView* summoner) {
    if (!spell || spell->summon_scene.empty()) return std::nullopt;
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.spell == spell; });
    if (it == _entries.end()) {
        // The entry inserted first goes, however recently it was read, because a hit does not
        // reorder the list.
        if (_entries.size() >= MAX_ENTRIES) _entries.erase(_entries.begin());
        Entry fresh;
        fresh.spell = spell;
        fresh.base = run(*spell, nullptr);
        _entries.push_back(std::move(fresh));
        it = std::prev(_entries.end());
        // The base alone says whether the summon can be estimated at all.
        if (it->base) {
            it->has_summoner = summoner != nullptr;
            it->inputs = inputs_of(summoner);
            it->mine = summoner ? run(*spell, summoner) : it->base;
        }
    } else if (it->base) {
        // Only "mine" depends on the summoner, so "base" is never run again for a kept entry. A
        // failed base is kept too and spares further attempts.
        const Inputs now = inputs_of(summoner);
        if (it->has_summoner != (summoner != nullptr) || it->inputs != now) {
            it->has_summoner = summoner != nullptr;
            it->inputs = now;
            it->mine = summoner ? run(*spell, summoner) : it->base;
        }
    }
    if (!it->base || !it->mine) return std::nullopt;
    return SpellEffectLines::SummonEstimates{*it->base, *it->mine};
}

}  // namespace velmora::game
