// PlayerSpellCaster: group application with the on-hit chain (execute, life steal, slow,
// knockback or pull, poison, on-hit spells), projectiles and effect scenes.
#include "game/combat/player_spell_caster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/effect_opacity.hpp"
#include "game/combat/projectile.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

// The spell's own share and the caster's bonus are added before the cap, so both count against one
// limit. The result is a percentage of the damage dealt.
double PlayerSpellCaster::life_steal_of(const SpellData& spell) const {
    CharacterStats* stats = unit_stats();
    const double bonus = stats ? stats->life_steal_bonus_percent : 0.0;
    return ItemData::capped_stat("life_steal_bonus_percent", spell.life_steal_percent + bonus);
}

// Uses the target's vitality before the present hit lands. With a threshold of 25 and a bonus of
// 50, a target at 250 of 1000 gets 1.5, and one at 251 gets 1.0.
double PlayerSpellCaster::execute_factor(const SpellData& spell, const CharacterStats& target) const {
    const double maximum = target.effective_max_vitality();
    if (spell.execute_threshold_percent <= 0.0 || maximum <= 0.0) return 1.0;
    return target.vitality / maximum * 100.0 <= spell.execute_threshold_percent
               ? 1.0 + spell.execute_bonus_percent / 100.0
               : 1.0;
}

// Applies one shared roll to everyone in the shape. Critical resistance, the melee or ranged bonus
// and the execute factor are worked out per target, so the damage can differ within the group.
void PlayerSpellCaster::apply_to_group(const Roll& roll, engine::Vec2 position, bool enemy_side, bool heal,
                                       const SpellRef& spell, double tick_factor) {
    CharacterStats* stats = unit_stats();
    CastWorld* w = world();
    // A zero radius touches nobody, on the heal side too.
    if (!spell || !stats || !w || spell->aoe_radius <= 0.0) return;
    const engine::Vec2 origin = unit_position();
    const bool over_time = spell->damage_mode == DamageMode::OVER_TIME;
    // Copied: a hit may kill, and a death may change the groups the list came from.
    const auto candidates = w->candidates(enemy_side, unit_zone());
    int touched = 0;
    for (const auto& ref : candidates) {
        auto* target = dynamic_cast<engine::WorldNode*>(ref.get());
        if (!target) continue;
        const engine::Vec2 at = target->global_position();
        if (!spell->hits_point(at, origin, position, stats)) continue;
        CharacterStats* ts = CharacterStats::of(target);
        if (!ts) continue;
        // Healing stops at the on-hit spell: slow, knockback and poison belong to the damage
        // branch.
        if (heal) {
            ts->heal(roll.amount, unit(), spell->spell_name, roll.critical);
            apply_on_hit_spell(spell, *ts);
            continue;
        }
        // Read before the damage, which may kill. A killing blow thus still counts as a touch and
        // steals life, while a hit on someone already dead does neither.
        const bool alive_before = !ts->is_dead;
        if (alive_before) ++touched;
        if (roll.amount > 0.0) {
            const double distance = origin.distance_to(at);
            // Decided by each target's distance from the caster, so one cast can take the melee
            // bonus on a near foe and the ranged bonus on a far one.
            const bool melee = spell->is_melee_at(distance);
            const double rolled = roll.critical ? ts->resist_crit_roll(roll.amount, roll.crit_multiplier) : roll.amount;
            const double percent = stats->damage_bonus_percent + (over_time ? stats->dot_damage_bonus_percent : 0.0) +
                                   (melee ? stats->melee_damage_bonus_percent : stats->ranged_damage_bonus_percent);
            // A roll of 100 with 20 percent and a flat 10 makes 130; a tick factor of 2 makes it
            // 260. Unlike in heal_tick, the flat bonus is doubled too.
            const double dealt = (rolled * (1.0 + percent / 100.0) + stats->damage_bonus) *
                                 stats->damage_dealt_multiplier() * tick_factor * execute_factor(*spell, *ts);
            ts->take_damage(dealt, unit(), over_time, stats->armor_penetration_percent, false, spell->spell_name,
                            roll.critical, spell->hit_kind_at(distance));
            // Taken from the amount passed to take_damage: 200 dealt at 10 percent returns 20.
            const double steal = life_steal_of(*spell);
            if (alive_before && dealt > 0.0 && steal > 0.0) stats->heal(dealt * steal / 100.0);
        }
        // The empty direction tells apply_on_hit_effects to work out the push from the caster or
        // the impact point.
        if (alive_before && !ts->is_dead) apply_on_hit_effects(spell, target, position, {});
    }
    if (heal || touched == 0 || !spell->on_hit_self_spell) return;
    // Scaled by the number of foes touched: n times the usual power.
    const double power = touched * (100.0 + stats->buff_power_bonus_percent) - 100.0;
    // With 3 foes touched and a bonus of 20, power is 3 * 120 - 100 = 260: a bonus of 260 percent
    // means 360 percent of the base, three times the usual 120.
    stats->apply_buff(spell->on_hit_self_spell, stats->level, stats->buff_duration_bonus_percent, power, true);
}

// Shared by the heal branch and by the end of the on-hit chain; a dead target gets nothing.
void PlayerSpellCaster::apply_on_hit_spell(const SpellRef& spell, CharacterStats& target) {
    CharacterStats* stats = unit_stats();
    if (!spell || !spell->on_hit_spell || !stats || target.is_dead) return;
    target.apply_buff(spell->on_hit_spell, stats->level, stats->buff_duration_bonus_percent,
                      stats->buff_power_bonus_percent);
}

// Runs slow, knockback, poison and on-hit spell in that order, on a living target. A non-zero
// push_dir, as given by a charge, overrides the direction worked out from the origin.
void PlayerSpellCaster::apply_on_hit_effects(const SpellRef& spell, engine::Node* target, engine::Vec2 impact,
                                             engine::Vec2 push_dir) {
    CharacterStats* stats = unit_stats();
    CharacterStats* ts = CharacterStats::of(target);
    auto* body_node = dynamic_cast<engine::WorldNode*>(target);
    if (!spell || !stats || !ts || !body_node || ts->is_dead) return;
    // The caster's bonus lengthens the slow, not its strength: 4 s with a bonus of 50 lasts 6 s.
    if (spell->slow_percent > 0.0)
        ts->apply_slow(spell->slow_percent, spell->slow_duration * (1.0 + stats->slow_duration_bonus_percent / 100.0),
                       spell);
    // A positive distance pushes away and a negative one pulls. An infinite or NaN distance is
    // ignored, as it would give an unusable target position.
    if (spell->knockback_distance != 0.0 && std::isfinite(spell->knockback_distance)) {
        const engine::Vec2 at = body_node->global_position();
        const engine::Vec2 origin = spell->knockback_origin == KnockbackOrigin::FROM_CASTER ? unit_position() : impact;
        engine::Vec2 direction = push_dir;
        if (direction.length_squared() <= 0.0) {
            const engine::Vec2 offset = at - origin;
            // A target standing exactly on the origin has no direction of its own, so it goes
            // along positive x rather than dividing by zero.
            direction = offset.length() > 0.0 ? offset / offset.length() : engine::Vec2{1.0, 0.0};
        }
        double length = spell->knockback_distance;
        if (length < 0.0 && push_dir.length_squared() <= 0.0) {
            // A pull stops a little short of its origin and never passes it.
            const double gap = SpellData::random().range_real(ATTRACT_MIN_GAP, ATTRACT_MAX_GAP);
            // With a distance of -200, a target 150 away and a gap of 20, the pull is cut to 130
            // and leaves 20 between them. A target already closer than the gap is not moved.
            length = -std::min(-length, std::max(origin.distance_to(at) - gap, 0.0));
        }
        ts->apply_knockback(world()->clamp_to_limit(CastWorld::zone_of(target), at + direction * length));
    }
    if (ts->is_dead) return;
    // Stacks are separate runs side by side, counted per spell and target for this caster. At the
    // cap a new hit adds no poison and does not extend the ones running.
    if (spell->poison_damage_max > 0.0 && poison_stacks(spell.get(), target) < MAX_POISON_STACKS)
        engine::start_task(this, run_poison(spell, engine::NodeRef<engine::Node>(target)));
    apply_on_hit_spell(spell, *ts);
}

// The key must be built as in run_poison: the spell's address and the target's life token. Using
// find keeps a mere question from adding an entry to the table.
int PlayerSpellCaster::poison_stacks(const SpellData* spell, const engine::Node* target) const {
    if (!target) return 0;
    auto it = _poisons.find({spell, target->life_token().get()});
    return it == _poisons.end() ? 0 : it->second;
}

// Spell and target handle are held by value across the waits, and the target is resolved again at
// every tick because it may be gone by then.
engine::Task PlayerSpellCaster::run_poison(SpellRef spell, engine::NodeRef<engine::Node> target) {
    const auto key =
        std::make_pair(static_cast<const SpellData*>(spell.get()), static_cast<const void*>(target.life_token().get()));
    // Taken before the first wait, so the stack holds its place under the cap from the start of
    // the run.
    ++_poisons[key];
    // Counts down however the poison ends (its last tick, the target's end, this caster's).
    struct Stack {
        // Refers to the caster's own table, so this coroutine's frame must be destroyed while that
        // table still exists.
        std::map<std::pair<const SpellData*, const void*>, int>& table;
        std::pair<const SpellData*, const void*> key;
        // Erasing at zero leaves entries just for running poisons, so an old address cannot be
        // mistaken for a later spell or target.
        ~Stack() {
            auto it = table.find(key);
            if (it != table.end() && --it->second <= 0) table.erase(it);
        }
    } stack{_poisons, key};
    if (CharacterStats* ts = CharacterStats::of(target.get())) ts->note_timed_effect(spell, spell->poison_duration);
    // A zero interval would tick every frame for ever.
    const double interval = std::max(spell->poison_tick_interval, 0.05);
    // Waits before it hurts, unlike run_ticks: a duration of 3 with an interval of 1 hits at 1, 2
    // and 3, not at 0. The tolerance keeps rounding from adding a tick.
    for (double elapsed = 0.0; elapsed < spell->poison_duration - 1e-9;) {
        co_await engine::wait_seconds(interval);
        elapsed += interval;
        CharacterStats* ts = CharacterStats::of(target.get());
        CharacterStats* stats = unit_stats();
        // The caster's death alone does not end the poison; missing caster stats do.
        if (!ts || ts->is_dead || !stats) co_return;
        double amount = SpellData::random().range_real(spell->poison_damage_min, spell->poison_damage_max);
        // The caster's bonuses are read at each tick, so changes during the poison count. A roll
        // of 10 with bonuses of 20 and 30 and a flat 5 gives 20, or 40 on a doubled tick.
        amount = (amount * (1.0 + (stats->damage_bonus_percent + stats->poison_damage_bonus_percent) / 100.0) +
                  stats->damage_bonus) *
                 stats->damage_dealt_multiplier() * tick_factor_of(*spell);
        ts->take_damage(amount, unit(), true, stats->armor_penetration_percent, false, spell->spell_name, false,
                        SpellData::HIT_POISON);
    }
}

// --- projectiles and effects --------------------------------------------------------------------

std::unique_ptr<engine::Node> PlayerSpellCaster::make_projectile_node(const SpellRef& spell) const {
    // The returned root must be a Projectile whatever the scene holds, because both launch methods
    // cast to it without a check.
    if (!spell->effect_scene.empty()) {
        std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(spell->effect_scene);
        if (built && dynamic_cast<Projectile*>(built.get())) return built;
        // A scene whose root is no projectile still flies, carried by a bare one.
        auto carrier = std::make_unique<Projectile>();
        // If the scene fails to build, the bare carrier still flies and can deliver the hit.
        if (built) carrier->add_child(std::move(built));
        return carrier;
    }
    return std::make_unique<Projectile>();
}

void PlayerSpellCaster::launch_projectiles(const SpellRef& spell, engine::Vec2 point) {
    CasterBody* b = body();
    engine::Node* parent = b ? b->effect_parent() : nullptr;
    if (!spell || !parent) return;
    const engine::Vec2 origin = b->caster_position();
    const engine::Vec2 offset = point - origin;
    // Aiming at the caster's own position gives no direction, so the shot goes along positive x.
    const engine::Vec2 aim = offset.length() > 0.0 ? offset / offset.length() : engine::Vec2{1.0, 0.0};
    const bool opposing = spell->spell_type == SpellType::DAMAGE || spell->spell_type == SpellType::DEBUFF;
    const bool enemy_side = opposing ? !unit_is_enemy() : unit_is_enemy();
    std::shared_ptr<Projectile::VolleyHits> volley;
    // One hit record is shared by all projectiles of the volley and freed with the last holder. It
    // stays null for a single projectile or when several may hit the same target.
    if (spell->projectile_count > 1 && spell->projectile_hit_once_per_volley)
        volley = std::make_shared<Projectile::VolleyHits>();
    for (engine::Vec2 direction : spell->projectile_directions(aim)) {
        auto* projectile = static_cast<Projectile*>(parent->add_child(make_projectile_node(spell)));
        projectile->set_global_position(origin);
        projectile->volley_hits = volley;
        projectile->setup(spell, direction, enemy_side ? Projectile::Faction::ENEMIES : Projectile::Faction::ALLIES,
                          this);
        EffectOpacity::apply(projectile, unit());
    }
}

// Launches the same flight for show: no faction to hit and no caster to report to. Without a scene
// there is nothing to see, so nothing is launched, whereas launch_projectiles sends a bare
// projectile.
void PlayerSpellCaster::launch_visual_projectiles(const SpellRef& spell, engine::Vec2 point) {
    CasterBody* b = body();
    engine::Node* parent = b ? b->effect_parent() : nullptr;
    if (!spell || !parent || spell->effect_scene.empty()) return;
    const engine::Vec2 origin = b->caster_position();
    const engine::Vec2 offset = point - origin;
    const engine::Vec2 aim = offset.length() > 0.0 ? offset / offset.length() : engine::Vec2{1.0, 0.0};
    for (engine::Vec2 direction : spell->projectile_directions(aim)) {
        auto* projectile = static_cast<Projectile*>(parent->add_child(make_projectile_node(spell)));
        projectile->set_global_position(origin);
        projectile->visual_only = true;
        projectile->setup(spell, direction, Projectile::Faction::NONE, nullptr);
        EffectOpacity::apply(projectile, unit());
    }
}

// Applies the effect at the impact without going back through resolve, so the echo roll,
// also-casts and self damage paid at launch are not repeated. Damage or healing lands as one tick
// with no doubling.
void PlayerSpellCaster::resolve_projectile_hit(const SpellRef& spell, engine::Vec2 position) {
    if (!spell) return;
    switch (spell->spell_type) {
        case SpellType::DAMAGE: damage_tick(spell, position, 1.0); break;
        case SpellType::HEAL: heal_tick(spell, position, 1.0); break;
        case SpellType::BUFF: group_buff(spell, position, unit_is_enemy()); break;
        case SpellType::DEBUFF: group_buff(spell, position, !unit_is_enemy()); break;
        default: break;
    }
}

// Spells without an area, self-only spells and types with no area effect keep the scene's own
// size.
engine::Vec2 PlayerSpellCaster::area_effect_scale(const SpellData& spell) const {
    if (spell.aoe_radius <= 0.0 || spell.self_only ||
        !(spell.spell_type == SpellType::DAMAGE || spell.spell_type == SpellType::HEAL || spell.is_stat_spell()))
        return {1.0, 1.0};
    return spell.effect_scale_for(unit_stats());
}

void PlayerSpellCaster::spawn_effect(const SpellRef& spell, engine::Vec2 point) {
    CastWorld* w = world();
    CasterBody* b = body();
    if (!spell || !w || !b || !w->shows_effects()) return;
    const engine::Vec2 origin = b->caster_position();
    // Played before the scene is looked at, so a spell with no scene can still be heard. In a
    // world that shows no effects, the sound is skipped as well.
    spell->play_impact_sound(spell->is_directed_shape() ? origin : point);
    engine::Node* parent = b->effect_parent();
    if (spell->effect_scene.empty() || !parent) return;
    std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(spell->effect_scene);
    auto* effect = dynamic_cast<engine::WorldNode*>(built.get());
    // A root that is no WorldNode cannot be placed; the built scene is freed on return.
    if (!effect) return;
    parent->add_child(std::move(built));
    // Directed shapes start at the caster and turn towards the point; others sit on the point. If
    // both coincide, the scene keeps its own rotation.
    if (spell->is_directed_shape()) {
        effect->set_global_position(origin);
        const engine::Vec2 aim = point - origin;
        if (aim.length_squared() > 0.0) effect->set_rotation(aim.angle());
    } else {
        effect->set_global_position(point);
    }
    const engine::Vec2 scale = area_effect_scale(*spell);
    // Multiplies the scene's own scale instead of replacing it: a scene at 0.5 with an area factor
    // of 2 ends at 1.
    effect->set_scale({effect->scale().x * scale.x, effect->scale().y * scale.y});
    EffectOpacity::apply(effect, unit());
    // Bound to the effect: the countdown dies with it.
    tree()->create_timer(std::max(0.0, spell->duration))->timeout.connect(effect, [effect] { effect->delete_later(); });
}

}  // namespace velmora::game
