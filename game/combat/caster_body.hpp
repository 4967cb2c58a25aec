#pragma once
// CasterBody: what a spell caster reads and calls on the unit it sits under (a player's
// avatar, a hero, a monster, a summon, the world boss). The caster finds it on its parent
// when it enters the tree; units that cannot do something answer with the neutral
// defaults below (no ultimate, no jump spots, no passives, no echo broadcast). The body
// classes implement it; the casting code runs on every peer (authority, predicting owner,
// replaying viewer), main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class CharacterStats;

class CasterBody {
public:
    virtual ~CasterBody() = default;

    // --- what every body has -----------------------------------------------------------------
    // The cast origin; displacement and charge spells write it.
    virtual engine::Vec2 caster_position() const = 0;
    virtual void set_caster_position(engine::Vec2 position) = 0;
    // The unit statistics (mana, vitality, death flag, bonuses); null while the body is built.
    virtual CharacterStats* caster_stats() const = 0;
    // The zone path the body stands in ("" when it stands in none).
    virtual std::string caster_zone() const = 0;
    // The body's own death flag (checked by the server besides the statistics' one).
    virtual bool caster_is_dead() const = 0;
    // Facing 0..7 of the Overview's direction index; the cast writes it.
    virtual int last_direction_index() const = 0;
    virtual void set_last_direction_index(int index) = 0;
    // Seconds during which the body keeps its cast animation; the AIs start no cast while
    // it is positive.
    virtual double cast_lock_timer() const = 0;
    virtual void set_cast_lock_timer(double seconds) = 0;
    // The direction index nearest `direction`; a non-finite or zero vector keeps the last facing.
    virtual int get_direction_index(engine::Vec2 direction) const = 0;
    // Plays the animation `prefix` for `index`; seconds of that animation, 0 when it does not exist.
    virtual void set_animation(const std::string& prefix, int index) = 0;
    virtual double get_animation_length(const std::string& prefix, int index) const = 0;
    // Stops walking toward a clicked point.
    virtual void interrupt_movement() = 0;
    // Tells the other peers about a cast (avatar: the cast report; hero and monster: the
    // broadcast). Offline and for a player's avatar on the server it sends nothing.
    virtual void broadcast_spell_cast(int slot, engine::Vec2 point) = 0;
    // The monster side ("enemies" group) or the player side.
    virtual bool caster_is_enemy() const = 0;
    // Where effects, projectiles, traps, auras and local summons are placed.
    virtual engine::Node* effect_parent() const = 0;

    // --- what only avatars and heroes have ----------------------------------------------------
    virtual bool has_ultimate() const { return false; }
    // 0..1.
    virtual double ultimate_charge() const { return 0.0; }
    // Spent mana turns into ultimate charge.
    virtual void add_ultimate_mana(double mana) { (void)mana; }
    // Charge to 0, pushed to the owner.
    virtual void consume_ultimate_charge() {}
    // Server: the owner's client hears the true charge (a refused report's prediction may
    // have spent it there).
    virtual void push_ultimate_charge() {}
    // The replays of random draws and echoes.
    virtual void broadcast_echo(const SpellRef& spell, engine::Vec2 point) {
        (void)spell;
        (void)point;
    }
    virtual void broadcast_tirage(const SpellRef& spell, const std::vector<int64_t>& faces, engine::Vec2 point) {
        (void)spell;
        (void)faces;
        (void)point;
    }
    // A jump spot: the owner's position reports that land on `center` (the server's own
    // landing point) pass the movement check while it lasts.
    virtual void server_allow_jump(engine::Vec2 center, double radius, double seconds, bool from_spell) {
        (void)center;
        (void)radius;
        (void)seconds;
        (void)from_spell;
    }
    // A charge's jump spot: position reports within `tolerance` of the straight line from
    // `from` to `to` pass the movement check while it lasts (the first accepted one closes it).
    virtual void server_allow_charge_line(engine::Vec2 from, engine::Vec2 to, double tolerance, double seconds) {
        (void)from;
        (void)to;
        (void)tolerance;
        (void)seconds;
    }
    // The chosen passive ids; a unit without passives has none.
    virtual std::vector<std::string> caster_passives() const { return {}; }
    // The slot list the body keeps itself (an avatar's bar, a monster brain's spells): the
    // caster reads its slots there, on every peer; null, the caster's own `spells` count.
    virtual const std::vector<SpellRef>* caster_slots() const { return nullptr; }

    static CasterBody* of(engine::Node* node) { return dynamic_cast<CasterBody*>(node); }
};

}  // namespace velmora::game
