#pragma once
// PotionSystem holds the potion rules (no instances, no state): a drunk potion restores
// vitality or mana at once and over time, or puts its buff on the drinker after removing
// rival potion buffs of the same stats. The player inventory's potion use calls it on the
// authority (the server, or the local process offline); the over-time ticks run as a task
// of the drinker's node.
#include <string>
#include <string_view>

#include "engine/core/resource_cache.hpp"
#include "game/data/item_data.hpp"
#include "game/data/potion_drinker.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PotionSystem {
public:
    static constexpr std::string_view POTION_BUFF_DIR = "Spells/Potions/";

    // Over-time ticks of a potion or a summon's over-time spell: one per whole interval of
    // the duration, a last partial interval counting as one. Computed once so that
    // floating-point sums never add a tick (10 s at 0.1 s is 100 ticks). 0 when either
    // figure is 0 or less.
    static int tick_count(double duration, double interval);
    // True when the packaged path lies inside the potion buff folder.
    static bool is_potion_buff_path(std::string_view path);
    // The potion's buff spell, loaded only from inside the potion buff folder.
    static SpellRef buff_spell_of(const ItemData& potion,
                                  engine::ResourceCache& cache = engine::ResourceCache::shared());
    static void apply(const ItemData* potion, PotionDrinker* drinker,
                      engine::ResourceCache& cache = engine::ResourceCache::shared());
};

}  // namespace velmora::game
