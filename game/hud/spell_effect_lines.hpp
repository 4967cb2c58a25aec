#pragma once
// SpellEffectLines: the "Effets" list of the spell book's details, worded from a spell's
// data: the trap line, one block for the spell's type (damage and charge, heal, summon,
// buff and debuff), then the fan, doubled ticks, echo, execution, the on-hit and extra
// spells with their own lines nested under a heading, and the ultimate's two lines. Nested
// spells carry the path of the spells already worded above them: a spell met again on its
// own path gets its heading only, and nesting stops at MAX_DEPTH, so data that loops (or a
// passive that adds a spell to itself) never runs the client out of stack; the list also
// stops at MAX_LINES. Texts are French templates translated, then filled. Owned by
// nobody: the spell book builds one per details build. Client main thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/data/passive_system.hpp"
#include "game/data/spell_data.hpp"
#include "game/data/summon_preview.hpp"

namespace velmora::game {

class SpellEffectLines {
public:
    static constexpr int MAX_DEPTH = 6;
    static constexpr size_t MAX_LINES = 200;
    // The limit of traps one caster keeps on the ground.
    static constexpr int TRAPS_ON_GROUND = 5;

    // "base" (no summoner) and "mine" (the leader's statistics) estimates of a summon spell.
    struct SummonEstimates {
        SummonEstimate base;
        SummonEstimate mine;
    };
    using SummonEstimator = std::function<std::optional<SummonEstimates>(const SpellRef& spell)>;

    // `ultimate_key`: the key name of "cast_ultimate"; `estimator` may be empty (no
    // estimate lines).
    SpellEffectLines(std::string ultimate_key, SummonEstimator estimator);

    std::vector<EffectLine> lines(const SpellRef& spell) const;

    // The number format of every window: two decimals at most, no trailing zeros.
    static std::string fmt(double value);
    // The value with its fraction dropped ("whole" in the tables); 0 for a non-finite one.
    static std::string whole(double value);
    // "%s s" with the formatted value.
    static std::string seconds(double value);
    // The translation of a French template filled with the values.
    static std::string tr(std::string_view source, const std::vector<std::string>& values = {});

private:
    void add(const SpellRef& spell, std::vector<const SpellData*>& path, std::vector<EffectLine>& out) const;
    void add_damage(const SpellData& spell, std::vector<EffectLine>& out) const;
    void add_heal(const SpellData& spell, std::vector<EffectLine>& out) const;
    void add_summon(const SpellRef& spell, std::vector<EffectLine>& out) const;
    void add_stats(const SpellData& spell, std::vector<EffectLine>& out) const;
    // A heading, then the nested spell's own lines when its path allows them.
    void add_nested(const std::string& heading, const SpellRef& nested, std::vector<const SpellData*>& path,
                    std::vector<EffectLine>& out) const;

    std::string _ultimate_key;
    SummonEstimator _estimator;
};

}  // namespace velmora::game
