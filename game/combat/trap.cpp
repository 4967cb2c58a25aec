/*
 * Runs a laid trap from placement to firing: `setup` stores what it needs, each fixed step ages it
 * and checks on its caster, and an armed trap hands itself to the owning spell caster when a foe
 * comes near. Display copies share the ageing and the drawing but never look for foes.
 */
#include "game/combat/trap.hpp"

#include <cmath>
#include <numbers>

#include "engine/core/node_tree.hpp"
#include "engine/render/painter.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"

namespace velmora::game {

Trap::Trap() : engine::WorldNode("Trap") { set_fixed_update_enabled(true); }

void Trap::setup(const SpellRef& laid, engine::Node* caster_unit, PlayerSpellCaster* owner, int64_t id,
                 const std::string& zone_path, bool display_only) {
    spell = laid;
    caster = caster_unit;
    spell_caster = owner;
    trap_id = id;
    zone = zone_path;
    visual_only = display_only;
    CastWorld* w = CastWorld::of(owner);
    if (w && !w->shows_effects()) hide();
    // Display copies stay out of the group, so code that walks it meets real traps only.
    if (!visual_only) add_to_group(GROUP);
}

void Trap::step(double delta) {
    if (!spell || is_queued_for_deletion()) return;
    _age += delta;
    if (is_visible()) queue_redraw();
    if (visual_only) {
        // With a lifetime of 30 a copy goes once its age passes 31, or on the next step after its
        // caster is freed.
        if (!caster.valid() || _age > spell->trap_lifetime + 1.0) delete_later();
        return;
    }
    PlayerSpellCaster* owner = spell_caster.get();
    CharacterStats* stats = CharacterStats::of(caster.get());
    CasterBody* body = CasterBody::of(caster.get());
    const bool caster_gone = !caster.valid() || (stats && stats->is_dead) || (body && body->caster_is_dead()) ||
                             CastWorld::zone_of(caster.get()) != zone;
    // Without an owner nobody can take the trap back, so it deletes itself; otherwise the removal
    // goes through the owner.
    if (!owner) {
        delete_later();
        return;
    }
    if (caster_gone) {
        owner->remove_trap(this, false);
        return;
    }
    if (!is_armed() || _fired) return;
    CastWorld* w = CastWorld::of(this);
    if (!w) return;
    const auto candidates = w->candidates(!owner->unit_is_enemy(), zone);
    for (const auto& ref : candidates) {
        auto* unit = dynamic_cast<engine::WorldNode*>(ref.get());
        CharacterStats* ts = CharacterStats::of(unit);
        if (!unit || !ts || ts->is_dead) continue;
        if (unit->global_position().distance_to(global_position()) > spell->trap_trigger_radius) continue;
        // Set before the call, so no later step can fire the trap a second time.
        _fired = true;
        owner->trigger_trap(this);
        return;
    }
}

void Trap::draw(engine::Painter& painter) {
    if (!spell) return;
    // Swings between 0.3 and 1.0, so a ring alpha of 0.75 breathes between 0.225 and 0.75.
    const double pulse = 0.65 + 0.35 * std::sin(3.0 * _age);
    const double r = spell->trap_trigger_radius;
    auto alpha = [pulse](engine::Color c, double a) {
        c.a = a * pulse;
        return c;
    };
    // Flattened onto the ground.
    const engine::Transform saved = painter.transform();
    painter.set_transform(saved * engine::Transform::from_parts({}, 0.0, {1.0, 0.6}));
    painter.fill_circle({}, r, alpha(RING_COLOR, 0.12));
    painter.draw_ring({}, r, 2.0, alpha(RING_COLOR, 0.75), 40);
    painter.draw_ring({}, 0.62 * r, 1.5, alpha(RUNE_COLOR, 0.55), 32);
    for (int k = 0; k < 3; ++k) {
        const double angle = 0.8 * _age + k * 2.0 * std::numbers::pi / 3.0;
        const engine::Vec2 d = engine::Vec2::from_angle(angle);
        painter.draw_line(d * (0.62 * r), d * (0.95 * r), alpha(RUNE_COLOR, 0.55), 2.0);
    }
    painter.set_transform(saved);
}

}  // namespace velmora::game
