#pragma once
// MonsterSpecies: the species table (data/Resources/monsters/species.json): each species'
// scene path, family, French name, statistics, spells, loot and whether it is a named
// boss. The monster scene generator writes the scenes from it; the game reads the named
// bosses' display names from it. Loaded once, read-only, main thread.
#include <functional>
#include <map>
#include <string>

namespace velmora::game {

class MonsterSpecies {
public:
    static constexpr const char* TABLE_PATH = "Resources/monsters/species";
    // Scene path ("Scenes/monstre/<family>/<id>") of every named boss to its display name.
    static const std::map<std::string, std::string, std::less<>>& boss_names();
};

}  // namespace velmora::game
