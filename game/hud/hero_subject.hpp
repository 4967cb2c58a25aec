#pragma once
// HeroSubject: one own hero as the holder of passives the spell book's "Passifs" page
// reads and asks: its slot, its class, its level and its four passives, refreshed from its
// owner's mirror of it at each query (a mirror with fewer than four passives gives four
// empty ones), and its passive choices sent to the hero manager, which judges them against
// the hero's own level, class and rest. Whether it is rested is the hero avatar's own
// vitality and mana when that avatar is on this client. Made by the spell book on first
// use. Client main thread.
#include <string>
#include <vector>

namespace velmora::engine {
class NodeTree;
}

namespace velmora::game {

class HeroSubject {
public:
    int slot = 0;
    std::vector<std::string> passives = std::vector<std::string>(4);
    std::string class_id;
    int level = 1;

    // Reads the hero of `slot` again from the tree's hero manager and hero avatars.
    void refresh(engine::NodeTree& tree, int hero_slot);
    // Vitality and mana at their maximum; false when the hero's avatar is not here.
    bool rested(engine::NodeTree& tree) const;
    void request_set_passive(engine::NodeTree& tree, int passive_slot, const std::string& passive_id) const;
};

}  // namespace velmora::game
