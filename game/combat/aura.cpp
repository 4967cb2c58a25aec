/*
 * Keeps a ring on its caster and, unless display-only, turns elapsed time into spell results.
 * setup() fills the handles that the other methods read; until a spell is set, step() and draw()
 * do nothing. Each step() follows the unit first, then either hands a damage tick to the spell
 * caster or buffs units found through CastWorld. draw() and the buff branch share radius(), so the
 * ring shown is the reach applied.
 */
#include "game/combat/aura.hpp"

#include <algorithm>

#include "engine/render/painter.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"

namespace velmora::game {

Aura::Aura() : engine::WorldNode("Aura") { set_fixed_update_enabled(true); }

void Aura::setup(const SpellRef& held, engine::Node* caster_unit, PlayerSpellCaster* owner, bool display_only) {
    spell = held;
    caster = caster_unit;
    spell_caster = owner;
    visual_only = display_only;
    // Places the ring before the first step, so it does not start out at the node's default
    // position.
    if (auto* at = dynamic_cast<engine::WorldNode*>(caster_unit)) set_global_position(at->global_position());
}

double Aura::radius() const {
    if (!spell) return 0.0;
    const CharacterStats* stats = CharacterStats::of(caster.get());
    return spell->aoe_radius * (stats ? SpellData::aoe_size_factor(stats) : 1.0);
}

void Aura::step(double delta) {
    if (!spell || is_queued_for_deletion()) return;
    auto* unit = dynamic_cast<engine::WorldNode*>(caster.get());
    CharacterStats* stats = CharacterStats::of(unit);
    // A unit without statistics keeps its aura; a missing unit or the death flag ends it.
    if (!unit || (stats && stats->is_dead)) {
        delete_later();
        return;
    }
    set_global_position(unit->global_position());
    queue_redraw();
    _clock += delta;
    if (visual_only) return;
    PlayerSpellCaster* owner = spell_caster.get();
    if (spell->spell_type == SpellType::DAMAGE) {
        // The timer starts at 0, so the first step already ticks. An interval of 0.05 is raised to
        // 0.2 below.
        _tick_timer -= delta;
        // A hair of rounding must not push a tick to the next frame.
        if (_tick_timer <= 1e-9 && owner) {
            _tick_timer = std::max(spell->tick_interval, MIN_TICK_INTERVAL);
            owner->damage_tick(spell, global_position(), 1.0);
        }
        return;
    }
    CastWorld* w = CastWorld::of(this);
    if (!w || !stats || !owner) return;
    const bool foes = spell->spell_type == SpellType::DEBUFF;
    // A monster's debuff gives false and scans the allies; a player's debuff gives true and scans
    // the enemies.
    const bool enemy_side = foes ? !owner->unit_is_enemy() : owner->unit_is_enemy();
    const double reach = radius();
    std::erase_if(_noted_at, [](const auto& entry) { return entry.first->node == nullptr; });
    const auto candidates = w->candidates(enemy_side, CastWorld::zone_of(unit));
    for (const auto& ref : candidates) {
        auto* target = dynamic_cast<engine::WorldNode*>(ref.get());
        CharacterStats* ts = CharacterStats::of(target);
        if (!target || !ts || target->global_position().distance_to(global_position()) > reach) continue;
        ts->apply_buff(spell, stats->level, stats->buff_duration_bonus_percent, stats->buff_power_bonus_percent);
        if (!ts->services()) continue;
        // Every frame would flood party scaling with the same pair.
        double& last = _noted_at.try_emplace(ref.life_token(), -1.0e9).first->second;
        if (_clock - last < INTERACTION_NOTE_INTERVAL) continue;
        last = _clock;
        ts->services()->note_interaction(unit, *ts);
    }
}

void Aura::draw(engine::Painter& painter) {
    if (!spell) return;
    const engine::Color color = spell->spell_type == SpellType::DAMAGE   ? DAMAGE_RING_COLOR
                                : spell->spell_type == SpellType::DEBUFF ? DEBUFF_RING_COLOR
                                                                         : RING_COLOR;
    painter.draw_ring({}, radius(), 3.0, color, 48);
}

}  // namespace velmora::game
