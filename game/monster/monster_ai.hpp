#pragma once
// MonsterAI: the child "AI" of every monster and summon. Decisions come with the monster
// behaviour; the world reads what it needs to keep a pack together and to know whether a
// unit is busy (summoned, forced onto a target, walking home). Spawn payloads set its
// fields by name (pack membership, aggro range, spells), on every peer.
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class MonsterAI : public engine::Node {
public:
    MonsterAI() : engine::Node("AI") {}

    // The unit that summoned this one, while it exists.
    engine::NodeRef<engine::Node> summoner;
    // The pack this monster walks with; empty when it walks alone.
    std::string pack_id;
    bool pack_follow = false;
    // Where this member stands relative to the pack's first monster.
    engine::Vec2 pack_offset;
    // Distance (px) at which a player draws the monster's attention.
    double aggro_range = 300.0;
    // The monster's spells by slot; an empty slot holds null.
    std::vector<SpellRef> spells;
    bool forced_aggro = false;
    bool returning_home = false;

    // Sets `spells` from packaged spell paths: an empty or unknown path leaves its slot empty.
    void set_spell_paths(const std::vector<std::string>& paths);

    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);
};

}  // namespace velmora::game
