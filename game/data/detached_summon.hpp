#pragma once
// What the summon estimate needs of a summon built apart from the world and discarded
// after the estimate: its statistics, whether it has a caster, and its spells. The combat
// layer's builder of unit scenes implements it (never registering, numbering or spawning
// anything); tests use a plain table. Runs where the spell book runs, on the client.
#include <vector>

#include "game/data/spell_data.hpp"
#include "game/data/unit_stats_view.hpp"

namespace velmora::game {

class DetachedSummon {
public:
    virtual ~DetachedSummon() = default;
    // The summon's statistics ("CharacterStats"), none when its scene has none.
    virtual UnitStatsView* stats() = 0;
    // Whether its scene has a spell caster ("SpellCaster").
    virtual bool has_caster() const = 0;
    // The caster's spells in slot order; empty slots are none.
    virtual std::vector<SpellRef> caster_spells() const = 0;
};

}  // namespace velmora::game
