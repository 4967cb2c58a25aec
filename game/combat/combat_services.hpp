#pragma once
// The subsystems around the unit statistics that are not theirs to run: party scaling,
// the combat report relay, kill rewards and loot, result broadcasts to the zone's viewers,
// zone navigation for forced moves and the traps on a knockback's path. The server (or the
// offline game) installs one implementation on every unit it hosts; a unit without one does
// its own arithmetic and tells nobody. Every method has a neutral default so that an
// implementation overrides only what it serves. Called by CharacterStats, main thread,
// authority side (the broadcasts are sent from there).
#include <functional>
#include <optional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class CharacterStats;

class CombatServices {
public:
    virtual ~CombatServices() = default;

    // Party scaling notes who fights whom; may change the target's maximum vitality.
    virtual void note_interaction(engine::Node* source, CharacterStats& target) {
        (void)source;
        (void)target;
    }
    // A combat report for the dealer's owner ("damage_dealt", "heal_dealt_crit", ...).
    virtual void report_combat_dealt(engine::Node* source, const std::string& kind, double amount,
                                     const std::string& spell_name) {
        (void)source;
        (void)kind;
        (void)amount;
        (void)spell_name;
    }
    // Kill experience then loot, once per death, after `died` ran (killer may be null).
    virtual void grant_kill_rewards(CharacterStats& dead, engine::Node* killer) {
        (void)dead;
        (void)killer;
    }
    // Result broadcasts to the peers that see the unit (online only).
    virtual void broadcast_damage_result(CharacterStats& unit, double amount, double vitality, bool dead,
                                         double max_vitality) {
        (void)unit;
        (void)amount;
        (void)vitality;
        (void)dead;
        (void)max_vitality;
    }
    virtual void broadcast_heal_result(CharacterStats& unit, double amount, double vitality, double max_vitality) {
        (void)unit;
        (void)amount;
        (void)vitality;
        (void)max_vitality;
    }
    virtual void broadcast_restore_mana_result(CharacterStats& unit, double amount, double mana) {
        (void)unit;
        (void)amount;
        (void)mana;
    }
    // A new party scale to every zone viewer but this process (online only).
    virtual void broadcast_party_scale(CharacterStats& unit, double max_vitality, double vitality, double regen) {
        (void)unit;
        (void)max_vitality;
        (void)vitality;
        (void)regen;
    }
    // The last walkable point from `from` toward `to` in the unit's zone; `to` without
    // navigation.
    virtual engine::Vec2 forced_move_target(CharacterStats& unit, engine::Vec2 from, engine::Vec2 to) {
        (void)unit;
        (void)from;
        return to;
    }
    // The first armed enemy trap whose trigger radius the segment crosses: where the unit
    // stops, and how to spring it (called only if the trap and its caster still exist).
    struct TrapStop {
        engine::Vec2 point;
        std::function<void()> trigger;
    };
    virtual std::optional<TrapStop> first_trap_on_path(CharacterStats& unit, engine::Vec2 from, engine::Vec2 to) {
        (void)unit;
        (void)from;
        (void)to;
        return std::nullopt;
    }
};

}  // namespace velmora::game
