#pragma once
// Bestiary: the monster table (data/Monsters/bestiary.json): each family's
// colour and spell folder, each member's id, French name, kind, tier and whether it is a
// named boss. tools/monstergen writes the scenes and spells from it and tools/artgen draws
// their art; the game reads the named bosses' display names from it. Loaded once,
// read-only, main thread.
#include <functional>
#include <map>
#include <string>

namespace velmora::game {

class Bestiary {
public:
    static constexpr const char* TABLE_PATH = "Monsters/bestiary";
    // Scene path ("Scenes/monstre/<member>") of every named boss to its display name.
    static const std::map<std::string, std::string, std::less<>>& boss_names();
};

}  // namespace velmora::game
