#pragma once
// What a drunk potion needs of the unit that drinks it. The unit statistics of the combat
// layer implement it on the authority; tests use a plain unit. The node it names carries
// the potion's over-time ticks, so they end when that node leaves the tree or is freed.
#include <vector>

#include "engine/core/node.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PotionDrinker {
public:
    virtual ~PotionDrinker() = default;
    // The drinker's node (it must not outlive this object); none when the drinker has no
    // statistics to act on.
    virtual engine::Node* potion_host() = 0;
    virtual bool is_dead() const = 0;
    virtual void heal(double amount) = 0;
    virtual void restore_mana(double amount) = 0;
    // The spells of the buffs active on the drinker, in the order they were applied.
    virtual std::vector<SpellRef> active_buff_spells() const = 0;
    virtual void remove_buff(const SpellRef& spell) = 0;
    virtual void apply_buff(const SpellRef& spell, int caster_level, double duration_bonus_percent,
                            double power_bonus_percent) = 0;
};

}  // namespace velmora::game
