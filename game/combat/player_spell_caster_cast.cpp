// PlayerSpellCaster: resolution by type on the state authority: random draws, echoes,
// also-casts, self damage, delivery modes, damage and heal runs, group buffs, landings
// and charges.
#include "game/combat/player_spell_caster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/math/segment.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_body.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// Separates projectile spells that have something to deliver on impact from the rest; in resolve,
// any other type set to PROJECTILE falls through to the type switch and acts at once.
bool carries_effect(const SpellData& spell) {
    return spell.spell_type == SpellType::DAMAGE || spell.spell_type == SpellType::HEAL || spell.is_stat_spell();
}

}  // namespace

// Each call draws afresh, so every tick of a spell doubles or not on its own. With a chance of 25,
// a draw of 24.9 gives 2.0 and a draw of 25 gives 1.0.
double PlayerSpellCaster::tick_factor_of(const SpellData& spell) const {
    return spell.tick_double_chance > 0.0 && SpellData::random().range_real(0.0, 100.0) < spell.tick_double_chance
               ? 2.0
               : 1.0;
}

// Draw faces, echoes and also-casts all come back through here with a greater depth. The order
// matters: a draw replaces the whole spell, then come the echo roll, the also-casts and the self
// damage, and only then the delivery mode, several of whose cases return before the type switch.
// Set effect_shown when the spell's scene is already on screen.
void PlayerSpellCaster::resolve(const SpellRef& spell, engine::Vec2 point, bool effect_shown, bool allow_echo,
                                int depth) {
    CasterBody* b = body();
    // A NaN or infinite point is refused here, before it can reach a position, a distance test or
    // a message.
    if (!spell || !b || !point.is_finite()) return;
    // Spells can name each other as faces or also-casts, so a cycle would recurse without end.
    // Depth equal to the maximum still resolves; one more is logged and dropped.
    if (depth > MAX_RESOLUTION_DEPTH) {
        engine::log_error(engine::format_text("Sort %s : résolution imbriquée au-delà de %d niveaux, arrêtée",
                                              spell->resource_path.c_str(), MAX_RESOLUTION_DEPTH));
        return;
    }
    // A spell with faces is a mere container: its own type, delivery mode, echo chance, self
    // damage and also-casts are not used, and the faces bring their own.
    if (!spell->tirage.empty()) {
        resolve_draw(spell, point, effect_shown, depth);
        return;
    }
    // Rolled before the delivery switch returns, so traps, auras and projectiles can echo too.
    if (allow_echo && spell->echo_chance > 0.0 && SpellData::random().range_real(0.0, 100.0) < spell->echo_chance)
        engine::start_task(this, run_echo(spell, point, depth));
    // A displacement leaves its also-casts to land, which fires them from the arrival point;
    // firing them here as well would resolve them twice. Placing a trap does not fire them at all.
    if (spell->delivery_mode != DeliveryMode::TRAP && spell->spell_type != SpellType::DISPLACEMENT)
        resolve_also_casts(spell, point, depth);
    // Paid before the caster's death is read below, so a caster killed by the cost no longer
    // moves, charges or summons. An echo passes here again and pays again.
    if (spell->self_damage_percent > 0.0) apply_self_damage(*spell);

    switch (spell->delivery_mode) {
        case DeliveryMode::TRAP: place_trap(spell, point); return;
        case DeliveryMode::AURA: start_aura(spell, false); return;
        case DeliveryMode::PROJECTILE:
            if (carries_effect(*spell)) {
                launch_projectiles(spell, point);
                return;
            }
            break;
        case DeliveryMode::INSTANT: break;
    }
    // Traps, auras and launched projectiles have already returned, so this shows the scene of
    // spells that act directly at the point.
    if (!effect_shown) spawn_effect(spell, point);

    CharacterStats* stats = unit_stats();
    // A dead caster's pending cast still deals, heals and buffs as written, but moves
    // nobody and calls nobody.
    const bool dead = !stats || stats->is_dead || b->caster_is_dead();
    switch (spell->spell_type) {
        case SpellType::DAMAGE: damage_run(spell, point); break;
        case SpellType::HEAL: engine::start_task(this, run_ticks(spell, point, true)); break;
        case SpellType::DISPLACEMENT:
            if (!dead) land(spell, point, depth);
            break;
        case SpellType::SUMMON:
            if (!dead) summon_units(spell, point);
            break;
        case SpellType::CHARGE:
            if (!dead) engine::start_task(this, run_charge(spell, point, true));
            break;
        case SpellType::BUFF:
            // Self-only buffs skip the area search: group_buff gives up on a zero radius, which
            // would leave such a buff without effect.
            if (spell->self_only) {
                if (stats)
                    stats->apply_buff(spell, stats->level, stats->buff_duration_bonus_percent,
                                      stats->buff_power_bonus_percent);
            } else {
                group_buff(spell, point, unit_is_enemy());
            }
            break;
        case SpellType::DEBUFF: group_buff(spell, point, !unit_is_enemy()); break;
    }
}

std::string PlayerSpellCaster::draw_label(const SpellData& spell, const std::vector<int32_t>& faces) {
    std::string label;
    for (int32_t index : faces) {
        if (index < 0 || index >= static_cast<int32_t>(spell.tirage.size()) || !spell.tirage[index]) continue;
        if (!label.empty()) label += "  ";
        label += Loc::t(spell.tirage[index]->spell_name);
    }
    // Must stay the same test as in resolve_draw, or the label would announce a doubling that is
    // not played. Faces {3, 3} qualify; {3, 5} and a lone {3} do not.
    const bool twice =
        faces.size() >= 2 && std::all_of(faces.begin(), faces.end(), [&](int32_t f) { return f == faces[0]; });
    if (twice) label += " ×2 !";
    return label;
}

// The faces are drawn once here and the result is sent out, so whoever receives it can show the
// same draw without rolling again.
void PlayerSpellCaster::resolve_draw(const SpellRef& spell, engine::Vec2 point, bool effect_shown, int depth) {
    if (!effect_shown) spawn_effect(spell, point);
    const std::vector<int32_t> faces = spell->draw_faces();
    if (faces.empty()) return;
    const bool twice =
        faces.size() >= 2 && std::all_of(faces.begin(), faces.end(), [&](int32_t f) { return f == faces[0]; });
    std::vector<int64_t> wire(faces.begin(), faces.end());
    if (CasterBody* b = body()) b->broadcast_tirage(spell, wire, point);
    // The message identifies the spell by its resource path, so a spell without one cannot be
    // sent.
    if (body() && body()->has_ultimate() && !spell->resource_path.empty())
        send_replay("_network_tirage",
                    engine::Variant::array({spell->resource_path, engine::Variant(wire),
                                            engine::Variant::array({point.x, point.y}),
                                            engine::Variant::array({area_stats().x, area_stats().y})}));
    floating_label.emit(draw_label(*spell, faces), DRAW_LABEL_COLOR);
    // When all faces match, each entry is resolved twice: {2, 2} gives four resolutions of face 2,
    // while {2, 4} gives one of each.
    for (int32_t index : faces) {
        const SpellRef& face = spell->tirage[static_cast<size_t>(index)];
        if (!face) continue;
        // A face that costs the caster vitality is centred on the caster instead of the aimed
        // point. The position is read again on each pass, so it follows a caster moved by an
        // earlier face.
        for (int k = 0; k < (twice ? 2 : 1); ++k)
            resolve(face, face->self_damage_percent > 0.0 ? unit_position() : point, false, true, depth + 1);
    }
}

// The spell is taken by value so that it outlives the wait. Body and stats are looked up after the
// wait, because the caster may have died or gone meanwhile; an echo is then dropped, unlike a cast
// already pending.
engine::Task PlayerSpellCaster::run_echo(SpellRef spell, engine::Vec2 point, int depth) {
    co_await engine::wait_seconds(SpellData::ECHO_DELAY);
    CasterBody* b = body();
    CharacterStats* stats = unit_stats();
    if (!b || !stats || stats->is_dead || b->caster_is_dead()) co_return;
    b->broadcast_echo(spell, point);
    if (b->has_ultimate() && !spell->resource_path.empty())
        send_replay("_network_echo",
                    engine::Variant::array({spell->resource_path, spell->class_passive_id,
                                            engine::Variant::array({point.x, point.y}),
                                            engine::Variant::array({area_stats().x, area_stats().y})}));
    // Echoing is turned off for this pass, otherwise a spell with a chance of 100 would echo its
    // own echoes down to the depth limit. Its also-casts may still echo.
    resolve(spell, point, false, false, depth + 1);
}

// Each extra is a full cast with its own scene, echo roll and self damage, one level deeper.
void PlayerSpellCaster::resolve_also_casts(const SpellRef& spell, engine::Vec2 point, int depth) {
    if (!spell) return;
    for (const SpellRef& extra : spell->also_cast)
        if (extra) resolve(extra, point, false, true, depth + 1);
}

void PlayerSpellCaster::apply_self_damage(const SpellData& spell) {
    CharacterStats* stats = unit_stats();
    if (!stats) return;
    const double loss = stats->effective_max_vitality() * spell.self_damage_percent / 100.0;
    // The cap keeps the divisor at 0.05 or more; a reduction of 100 would divide by zero. With
    // 1000 maximum vitality, a cost of 10 percent and a reduction of 50, the loss of 100 is sent
    // as 200.
    const double reduction = std::clamp(stats->armor_damage_reduction_percent(), 0.0, 95.0);
    // Raised by the armour it will go through, so the caster loses exactly the percentage.
    stats->take_damage(loss / (1.0 - reduction / 100.0), nullptr, false, 0.0, false, spell.spell_name, false,
                       SpellData::HIT_NONE);
}

// The point is first brought inside the zone's limits, then adjusted by landing_point from the
// caster's current place.
void PlayerSpellCaster::land(const SpellRef& spell, engine::Vec2 point, int depth) {
    CasterBody* b = body();
    CastWorld* w = world();
    const engine::Vec2 inside = w->clamp_to_limit(unit_zone(), point);
    const engine::Vec2 landing = w->landing_point(unit(), b->caster_position(), inside);
    auto* combat = dynamic_cast<CombatBody*>(unit());
    // The position is written directly when the unit is no CombatBody or when its forced move
    // reports false.
    if (!combat || !combat->server_force_position(landing)) b->set_caster_position(landing);
    // Reads the position back rather than using the aimed point, so the also-casts go off where
    // the caster really stands.
    resolve_also_casts(spell, b->caster_position(), depth);
}

void PlayerSpellCaster::damage_run(const SpellRef& spell, engine::Vec2 point) {
    engine::start_task(this, run_ticks(spell, point, false));
}

// The point is fixed for the whole run, so the area does not follow the caster. With a duration of
// 3 and an interval of 1, ticks fall at 0, 1 and 2; a duration of 3.5 adds one at 3. The small
// tolerance keeps a quotient a rounding error above 3 from adding a fourth tick.
engine::Task PlayerSpellCaster::run_ticks(SpellRef spell, engine::Vec2 point, bool heal) {
    const bool over_time = spell->tick_interval > 0.0 && (heal ? spell->heal_mode == HealMode::OVER_TIME
                                                               : spell->damage_mode == DamageMode::OVER_TIME);
    auto tick = [&](double factor) {
        if (heal)
            heal_tick(spell, point, factor);
        else
            damage_tick(spell, point, factor);
    };
    // The first tick does not wait, so even a zero duration acts once.
    tick(over_time ? tick_factor_of(*spell) : 1.0);
    if (!over_time) co_return;
    // Ticks at 0, i, 2i, ... for every multiple of the interval below the duration.
    const double ticks = std::ceil(spell->duration / spell->tick_interval - 1e-9);
    // The fixed bound ends the run even when the interval is tiny against the duration.
    for (int i = 1; i < ticks && i < 100000; ++i) {
        co_await engine::wait_seconds(spell->tick_interval);
        tick(tick_factor_of(*spell));
    }
}

// One roll serves every target of the tick. A spell with no damage range rolls nothing but still
// goes through apply_to_group, which applies its slow, knockback, poison and on-hit spells.
void PlayerSpellCaster::damage_tick(const SpellRef& spell, engine::Vec2 point, double tick_factor) {
    if (!spell) return;
    Roll roll;
    if (spell->damage_min != 0.0 || spell->damage_max != 0.0) {
        roll.amount = spell->roll_damage(unit_stats());
        // The critical result is kept on the spell itself and must be copied before the next roll
        // replaces it.
        roll.critical = spell->last_roll_critical;
        roll.crit_multiplier = spell->last_roll_crit_multiplier;
    }
    apply_to_group(roll, point, !unit_is_enemy(), false, spell, tick_factor);
}

void PlayerSpellCaster::heal_tick(const SpellRef& spell, engine::Vec2 point, double tick_factor) {
    CharacterStats* stats = unit_stats();
    if (!spell || !stats) return;
    Roll roll;
    // A roll of 100 with a factor of 2, a bonus of 20 percent and a flat 10 gives 200 * 1.2 + 10 =
    // 250, before the caster's multiplier.
    const double rolled = spell->roll_heal(stats) * tick_factor;
    roll.critical = spell->last_roll_critical;
    const double bonus = stats->heal_bonus_percent +
                         (spell->heal_mode == HealMode::OVER_TIME ? stats->heal_over_time_bonus_percent : 0.0);
    // The tick factor doubles the roll, never the flat bonus.
    roll.amount = (rolled * (1.0 + bonus / 100.0) + stats->heal_bonus) * stats->heal_dealt_multiplier();
    if (spell->self_only) {
        stats->heal(roll.amount, unit(), spell->spell_name, roll.critical);
        return;
    }
    // The tick factor is already in the amount, hence 1.0 here.
    apply_to_group(roll, point, unit_is_enemy(), true, spell, 1.0);
}

void PlayerSpellCaster::group_buff(const SpellRef& spell, engine::Vec2 point, bool enemy_side) {
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    if (!spell || !stats || !w || spell->aoe_radius <= 0.0) return;
    // The effect counts as a debuff when it goes to the side the caster is not on. Dead targets
    // are then skipped, while a buff is still applied to them.
    const bool debuff = enemy_side != unit_is_enemy();
    const engine::Vec2 origin = unit_position();
    const auto candidates = w->candidates(enemy_side, unit_zone());
    for (const auto& ref : candidates) {
        auto* target = dynamic_cast<engine::WorldNode*>(ref.get());
        if (!target || !spell->hits_point(target->global_position(), origin, point, stats)) continue;
        CharacterStats* ts = CharacterStats::of(target);
        if (!ts || (debuff && ts->is_dead)) continue;
        ts->apply_buff(spell, stats->level, stats->buff_duration_bonus_percent, stats->buff_power_bonus_percent);
        if (ts->services()) ts->services()->note_interaction(unit(), *ts);
    }
}

// Moves the caster by clock time along a straight line, testing hits on the stretch covered since
// the last frame, so a fast charge cannot jump over a target between two frames.
engine::Task PlayerSpellCaster::run_charge(SpellRef spell, engine::Vec2 point, bool hits) {
    CasterBody* b = body();
    CastWorld* w = world();
    if (!b || !w) co_return;
    const engine::Vec2 start = b->caster_position();
    const std::string zone = unit_zone();
    const engine::Vec2 destination = w->forced_move_target(unit(), start, w->clamp_to_limit(zone, point));
    const double distance = start.distance_to(destination);
    // Written as a negation so that a NaN distance also stops here. It also keeps the direction
    // below from dividing by zero.
    if (!(distance >= 1.0)) co_return;
    const double duration = distance / std::max(spell->charge_speed, 1.0);
    // Extends the lock without ever shortening it: 300 units at speed 600 last 0.5 s and lock for
    // at least 0.55 s.
    b->set_cast_lock_timer(std::max(b->cast_lock_timer(), duration + 0.05));
    const engine::Vec2 direction = (destination - start) / distance;
    std::vector<engine::NodeRef<engine::Node>> already_hit;
    engine::Vec2 previous = start;
    double elapsed = 0.0;
    int64_t last_usec = tree()->clock().ticks_usec();
    while (elapsed < duration) {
        co_await engine::next_frame();
        // Looked up again after each frame, since either may have gone during the wait.
        b = body();
        CharacterStats* stats = unit_stats();
        // A charge acts only in the zone it set out in.
        if (!b || !stats || stats->is_dead || b->caster_is_dead() || unit_zone() != zone) co_return;
        const int64_t now = tree()->clock().ticks_usec();
        elapsed += static_cast<double>(now - last_usec) / 1.0e6;
        last_usec = now;
        // Capped at 1 so a late last frame ends on the destination: 0.52 s into a 0.5 s charge
        // still gives 1.
        const engine::Vec2 at = start + (destination - start) * std::min(elapsed / duration, 1.0);
        b->set_caster_position(at);
        if (hits) charge_hits(spell, previous, at, direction, already_hit);
        previous = at;
    }
}

void PlayerSpellCaster::charge_hits(const SpellRef& spell, engine::Vec2 from, engine::Vec2 to, engine::Vec2 direction,
                                    std::vector<engine::NodeRef<engine::Node>>& already_hit) {
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    if (!stats || !w) return;
    // Listed anew each frame, so a foe who steps into the path mid-charge can be hit; already_hit
    // limits each one to a single hit per charge.
    const auto candidates = w->candidates(!unit_is_enemy(), unit_zone());
    for (const auto& ref : candidates) {
        auto* target = dynamic_cast<engine::WorldNode*>(ref.get());
        if (!target || target == unit()) continue;
        if (std::find(already_hit.begin(), already_hit.end(), ref) != already_hit.end()) continue;
        CharacterStats* ts = CharacterStats::of(target);
        if (!ts || ts->is_dead) continue;
        // The width is the full breadth of the path: 80 reaches 40 to either side.
        if (engine::distance_to_segment(target->global_position(), from, to) > spell->charge_hit_width / 2.0) continue;
        already_hit.push_back(ref);
        // Rolled per target, unlike damage_tick, where the group shares one roll.
        const double rolled = spell->roll_damage(stats);
        const bool critical = spell->last_roll_critical;
        const double multiplier = spell->last_roll_crit_multiplier;
        if (spell->deals_damage()) {
            const double roll = critical ? ts->resist_crit_roll(rolled, multiplier) : rolled;
            const double percent =
                stats->damage_bonus_percent + stats->melee_damage_bonus_percent +
                (spell->damage_mode == DamageMode::OVER_TIME ? stats->dot_damage_bonus_percent : 0.0);
            const double dealt = (roll * (1.0 + percent / 100.0) + stats->damage_bonus) *
                                 stats->damage_dealt_multiplier() * execute_factor(*spell, *ts);
            ts->take_damage(dealt, unit(), false, stats->armor_penetration_percent, false, spell->spell_name, critical,
                            SpellData::HIT_MELEE);
            const double steal = life_steal_of(*spell);
            if (steal > 0.0 && dealt > 0.0) stats->heal(dealt * steal / 100.0);
        }
        // The charge direction is passed on, so a positive knockback throws the target forward
        // along the path instead of away from a point.
        if (!ts->is_dead) apply_on_hit_effects(spell, target, to, direction);
    }
}

}  // namespace velmora::game
