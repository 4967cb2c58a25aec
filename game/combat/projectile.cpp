/*
 * Moves a missile and settles what each step meets. Setup has to come first: without a spell a
 * step does nothing, and range, zone and caster unit are fixed there as they stand at launch. A
 * step moves the missile, then tests the whole stretch flown, so a fast one cannot jump over a
 * unit. Hits are remembered per missile, and per volley when a shared list is set. The flight ends
 * at its range, at the first hit of a single-target spell, or when the caster is lost.
 */
#include "game/combat/projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/segment.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"

namespace velmora::game {

namespace {

constexpr double DEFAULT_SPEED = 600.0;

}  // namespace

Projectile::Projectile() : engine::WorldNode("Projectile") { set_fixed_update_enabled(true); }

void Projectile::setup(const SpellRef& flown, engine::Vec2 flight_direction, Faction faction,
                       PlayerSpellCaster* launcher) {
    spell = flown;
    // A zero or non-finite direction flies east, since it cannot be normalized.
    direction = flight_direction.length_squared() > 0.0 && flight_direction.is_finite() ? flight_direction.normalized()
                                                                                        : engine::Vec2{1.0, 0.0};
    group = faction;
    caster = launcher;
    set_rotation(direction.angle());
    CharacterStats* stats = launcher ? launcher->unit_stats() : nullptr;
    // Without a launcher or its stats the spell's bare range applies, with no bonus.
    _range = spell ? (launcher && stats ? spell->range_for(stats) : spell->cast_range) : 0.0;
    _caster_unit = launcher ? launcher->unit() : nullptr;
    _zone = launcher ? CastWorld::zone_of(launcher->unit()) : std::string();
}

bool Projectile::already_hit(const engine::NodeRef<engine::Node>& unit) const {
    if (std::find(_already_hit.begin(), _already_hit.end(), unit) != _already_hit.end()) return true;
    // A unit struck by one missile of the volley is passed through by the others.
    return volley_hits && std::find(volley_hits->begin(), volley_hits->end(), unit) != volley_hits->end();
}

void Projectile::end(bool play_sound) {
    if (play_sound && spell) {
        CastWorld* w = CastWorld::of(this);
        if (w && w->shows_effects()) spell->play_impact_sound(global_position());
    }
    delete_later();
}

void Projectile::step(double delta) {
    if (!spell || is_queued_for_deletion()) return;
    // A speed of 0 or less reads as the default: such a projectile would hang for ever.
    const double speed = spell->projectile_speed > 0.0 ? spell->projectile_speed : DEFAULT_SPEED;
    const engine::Vec2 from = global_position();
    const engine::Vec2 to = from + direction * speed * delta;
    set_global_position(to);
    // The last step is not shortened: at speed 600 and 60 steps a second each covers 10, so a
    // range of 95 ends at 100.
    _traveled += speed * delta;
    if (visual_only || group == Faction::NONE) {
        if (_traveled >= _range) end(true);
        return;
    }
    PlayerSpellCaster* launcher = caster.get();
    CastWorld* w = CastWorld::of(this);
    if (!launcher || !w || CastWorld::zone_of(launcher->unit()) != _zone) {
        // Its caster is gone or stands in another zone now: it acts nowhere else.
        delete_later();
        return;
    }
    const auto candidates = w->candidates(group == Faction::ENEMIES, _zone);
    for (const auto& ref : candidates) {
        auto* unit = dynamic_cast<engine::WorldNode*>(ref.get());
        if (!unit || ref == _caster_unit || already_hit(ref)) continue;
        // Dead units neither stop nor absorb a projectile.
        CharacterStats* ts = CharacterStats::of(unit);
        if (ts && ts->is_dead) continue;
        const double radius = spell->projectile_hit_radius;
        if (engine::distance_to_segment(unit->global_position(), from, to) > radius) continue;
        // Resolving an earlier hit in this loop may have removed the caster, so it is tested again
        // for each unit.
        if (!caster.valid()) {
            delete_later();
            return;
        }
        if (volley_hits) volley_hits->push_back(ref);
        _hit_any = true;
        if (w->shows_effects()) spell->play_impact_sound(unit->global_position());
        caster->resolve_projectile_hit(spell, unit->global_position());
        if (!spell->projectile_multi_target) {
            delete_later();
            return;
        }
        _already_hit.push_back(ref);
    }
    // The impact sound at the end of the range is kept for a missile that hit nothing.
    if (_traveled >= _range) end(!_hit_any);
}

}  // namespace velmora::game
