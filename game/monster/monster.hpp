#pragma once
// Monster: the body of every monster and summon. It stands under the "Monsters" root at its
// zone coordinates and names its zone; its "AI" child (MonsterAI) and its statistics
// (CharacterStats) hang below it. Built from a monster scene by the monster spawner on the
// server and on every peer that sees it; the server's copy decides, the others are
// corrected by the state snapshot a client asks for when the monster appears.
#include <string>

#include "engine/core/variant.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/combat_body.hpp"
#include "game/net/state_snapshot_source.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class MonsterAI;
class CharacterStats;

class Monster : public engine::WorldNode, public ZoneEntity, public CombatBody, public StateSnapshotSource {
public:
    explicit Monster(std::string name = "Monster") : engine::WorldNode(std::move(name)) {}

    bool is_dead = false;
    // The family a killer's pet feeds on; empty for none.
    std::string family;
    // Facing (0 east, 2 south, 4 west, 6 north) and whether it walks, as the body last set.
    int last_direction_index = 2;
    bool moving = false;

    // The unit's statistics child, or null.
    CharacterStats* stats() const;
    MonsterAI* ai() const;

    // The state a peer that starts seeing the monster needs beyond its spawn payload:
    // "name", "pos", "dir", "moving", "vitality", "max_vitality", "regen", "since_hit",
    // "regen_delay".
    engine::Variant build_state_snapshot() const override;
    // Clients only: ignored on the authority and on a dead monster.
    void apply_state_snapshot(const engine::Variant& snapshot) override;

    void refresh_visibility() override;

    // Declares the class and its designer fields to the scene registry (start-up).
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
};

}  // namespace velmora::game
