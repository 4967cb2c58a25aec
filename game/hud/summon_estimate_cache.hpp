#pragma once
// SummonEstimateCache: the spell book's summon estimates ("base", without a summoner, and
// "mine", with the leader's statistics), each kept with the inputs it was made from: the
// spell record (a passive variant is its own record) and the summoner statistics that the
// stat share reads. An estimate builds and simulates a summon for a minute of casting, so
// it reruns only when those inputs change; at most MAX_ENTRIES spells are kept. Owned by
// the spell book window; client main thread.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "game/data/summon_preview.hpp"
#include "game/data/summon_stat_share.hpp"
#include "game/hud/spell_effect_lines.hpp"

namespace velmora::game {

class SummonEstimateCache {
public:
    static constexpr size_t MAX_ENTRIES = 16;

    // An empty builder uses the one the game installed for the summon preview.
    explicit SummonEstimateCache(SummonBuilder builder = {}) : _builder(std::move(builder)) {}

    // Nothing when the spell's summon cannot be estimated.
    std::optional<SpellEffectLines::SummonEstimates> get(const SpellRef& spell, const UnitStatsView* summoner);
    // How many estimates were computed (each call of the preview counts one).
    int runs() const { return _runs; }

private:
    // What the stat share reads of the summoner, in a fixed order.
    static constexpr size_t INPUT_COUNT = SummonStatShare::SHARED_STATS.size() + 2;
    using Inputs = std::array<double, INPUT_COUNT>;
    static Inputs inputs_of(const UnitStatsView* summoner);
    std::optional<SummonEstimate> run(const SpellData& spell, const UnitStatsView* summoner);

    struct Entry {
        // Held so the record cannot be freed and its address reused by another spell.
        SpellRef spell;
        std::optional<SummonEstimate> base;
        bool has_summoner = false;
        Inputs inputs{};
        std::optional<SummonEstimate> mine;
    };
    SummonBuilder _builder;
    std::vector<Entry> _entries;
    int _runs = 0;
};

}  // namespace velmora::game
