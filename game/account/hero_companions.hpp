#pragma once
// HeroCompanions: what the account services and the world ask of the heroes a leader brings
// along: the claim of a team with its leader's character, the team written into the
// leader's record when it is saved, the team spawned beside its leader, the release when the leader's character is
// released, a transit of the team with its leader to another zone, the note that a leader fights a unit, and on a
// client the heroes the character windows may show. The network manager holds the one the assembly installs; this
// neutral one knows no hero. Main thread.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class HeroCompanions {
public:
    virtual ~HeroCompanions() = default;
    // Server: the hero team of a leader claimed with its character (locks, checks).
    virtual void claim(int peer, const std::string& character_id, const engine::Variant& record,
                       const std::vector<std::string>& hero_ids) {
        (void)peer;
        (void)character_id;
        (void)record;
        (void)hero_ids;
    }
    // Server: the team added to the leader's record before it is written; the heroes saved.
    virtual void save(int peer, engine::Variant& record) {
        (void)peer;
        (void)record;
    }
    // Server: the team spawned beside its leader's new avatar (an end-of-frame spawn step).
    virtual void spawn_team(int peer) { (void)peer; }
    // Server: the leader's character is released; its heroes go with it.
    virtual void release(int peer) { (void)peer; }
    // Server: the leader goes to another zone; its heroes follow.
    virtual void transit(int peer, const std::string& zone) {
        (void)peer;
        (void)zone;
    }
    // Authority: `actor` hit or helped `target` (leaders remember what they fight).
    virtual void note_interaction(engine::Node* actor, engine::Node* target) {
        (void)actor;
        (void)target;
    }
    // Client: the heroes of the own team the character windows may show, in their order.
    virtual std::vector<engine::Node*> hero_subjects() const { return {}; }
    // Server: the heroes' own records captured by the last `save` of this leader, written
    // after the leader's file in the same ordered batch (so a crash between the two never
    // leaves an item in both).
    virtual std::vector<std::pair<std::string, engine::Variant>> take_hero_records(int peer) {
        (void)peer;
        return {};
    }
    // Server: a hero's private-state push (its owner hears it through its mirror).
    virtual void hero_private_state(engine::Node* hero, const engine::Variant& state) {
        (void)hero;
        (void)state;
    }
    // Client: the own hero's slot a character window shows, -1 for the leader; its mirror
    // (identity, stance, order, spell modes, knock-out state, private state) or an empty map.
    virtual engine::Variant hero_mirror(int slot) const {
        (void)slot;
        return engine::Variant::object();
    }
};

}  // namespace velmora::game
