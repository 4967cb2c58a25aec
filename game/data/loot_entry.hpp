#pragma once
// LootEntry: one row of a monster's loot table, an item template and the chance that a
// kill drops a fresh instance of it. Designer data inside unit scenes (or a file of its
// own); read by the loot drop of the killed unit's statistics on the authority.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class LootEntry : public engine::Resource {
public:
    std::shared_ptr<const ItemData> item;  // none: the entry is skipped
    double drop_chance = 10.0;             // percent per kill and set of loot owners
    bool ignore_difficulty = false;

    // The percent chance at a kill whose difficulty multiplies rewards by `multiplier`.
    double effective_chance(double difficulty_reward_multiplier) const {
        return ignore_difficulty ? drop_chance : drop_chance * difficulty_reward_multiplier;
    }
    // One try: a draw in [0, 100) below the effective chance. Always false without an item.
    bool rolls_drop(engine::Random& rng, double difficulty_reward_multiplier) const {
        return item && rng.unit() * 100.0 < effective_chance(difficulty_reward_multiplier);
    }

    // {"item": template path, "drop_chance": percent, "ignore_difficulty": bool}. Bad fields
    // are reported in `warnings` (French) and keep their defaults; nothing for a non-object.
    // Also the form of an entry written inside a unit's loot table, where `packaged_path`
    // is empty.
    static std::shared_ptr<LootEntry> from_variant(const engine::Variant& data, const std::string& packaged_path,
                                                   engine::ResourceCache& cache, std::vector<std::string>& warnings);
    // The "resource_type" that an entry file names to be read as one.
    static constexpr std::string_view RESOURCE_TYPE = "LootEntry";
    static void register_loader(engine::ResourceCache& cache);
};

}  // namespace velmora::game
