/*
 * Gives the class spell bench its Gribbel settings and waiting times, then runs checks that need
 * more than one cast or a change of roles. The checks form one task that uses the bench's own
 * caster and dummy, so each check starts from the stats the one before has left. Blows are
 * measured through the bench's damage records: a longer list means that a hit has landed. Results
 * are printed for a reader to compare, not judged by the code.
 */
#include "game/sandbox/gribbel_spell_bench.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/item_data.hpp"
#include "game/monster/monster.hpp"

namespace velmora::game {

// The braces fill the bench setup by position, so the order of the values matters; the point is
// where put_back returns the dummy.
GribbelSpellBench::GribbelSpellBench()
    : ClassSpellBench("GribbelSpellBench",
                      {"Spells/Class/Gribbel/GribbelSpellbook",
                       {"armor", "damage_bonus", "damage_bonus_percent", "movement_speed_percent",
                        "cooldown_reduction_percent", "crit_chance_bonus", "xp_bonus_percent", "damage_dealt_percent"},
                       100000.0,
                       {450.0, 300.0},
                       22,
                       true,
                       " | dégâts %d coup(s) = %.0f",
                       false}) {}

// A spell that deals damage over time is given its whole duration plus a margin for the last tick:
// a 1 s cast lasting 4 s waits 5.3 s.
double GribbelSpellBench::wait_after(const SpellData& spell) const {
    if (spell.damage_mode == DamageMode::OVER_TIME) return spell.cast_time + spell.duration + 0.3;
    return spell.cast_time + 0.8;
}

double GribbelSpellBench::put_back(const SpellData&) {
    if (Monster* d = dummy()) d->set_position(setup().dummy_at);
    return 0.0;
}

void GribbelSpellBench::start_checks() { engine::start_task(this, checks(this)); }

engine::Task GribbelSpellBench::checks(GribbelSpellBench* self) {
    CharacterStats* cs = self->caster_stats();
    if (!cs) {
        self->quit(1);
        co_return;
    }
    // 1. Experience bonus.
    const SpellRef potion = SpellData::load("Spells/Potions/buff_xp_supreme");
    if (!potion) report("SORT INTROUVABLE : Spells/Potions/buff_xp_supreme");
    const SpellRef greed = self->named_spell("cupidite");
    // Read before any buff goes on. Both buffs then stay on the same stats, so the last figure
    // printed holds base, potion and `cupidite` together.
    const double base = cs->xp_bonus_percent;
    if (potion) cs->apply_buff(potion, 1);
    const double with_potion = cs->xp_bonus_percent;
    if (greed) cs->apply_buff(greed, 60);
    report(engine::format_text("XP : base %+.0f %%, + potion Suprême = %+.0f %%, + Cupidité = %+.0f %%", base,
                               with_potion, cs->xp_bonus_percent));

    // 2. Cooldown rule: the caps bound reductions from above only, so a malus lengthens.
    const double cursed = 1.5 * (1.0 - ItemData::capped_stat("cooldown_reduction_percent", -30.0) / 100.0);
    const double plain = 1.5 * (1.0 - ItemData::capped_stat("cooldown_reduction_percent", 0.0) / 100.0);
    report(
        engine::format_text("Corruption : un sort à 1,5 s de recharge passe à %.2f s (avant %.2f s)", cursed, plain));

    // 3. Damage-dealt debuffs: the dummy, on the player side, hits the caster.
    Monster* hitter = self->dummy();
    Monster* target = self->caster();
    const SpellRef blow = SpellData::load("Spells/Monsters/Clovvits/clovvit_coup_de_nabbet");
    const SpellRef clumsy = self->named_spell("maladresse");
    const SpellRef mass = self->named_spell("maladresse_de_masse");
    // Only a missing body or blow ends the check here; a missing debuff just loses its own round
    // in the loop.
    if (!hitter || !target || !blow) {
        if (!blow) report("SORT INTROUVABLE : Spells/Monsters/Clovvits/clovvit_coup_de_nabbet");
        self->done();
        co_return;
    }
    // A very long step lets timed buffs, such as those of the experience check, run out before
    // damage is measured.
    target->stats()->step(9999.0);
    hitter->set_position(target->position() + engine::Vec2{40.0, 0.0});
    CharacterStats* ts = target->stats();
    ts->max_vitality = DUMMY_VITALITY;
    ts->vitality = DUMMY_VITALITY;
    ts->armor = 0.0;
    CharacterStats* hs = hitter->stats();
    hs->damage_bonus = NABBET_BONUS;
    // Edits a copy, because the loaded spell is shared. Equal bounds and no critical hits make the
    // blow constant, so that a change between rounds comes from the debuffs.
    auto fixed = std::make_shared<SpellData>(*blow);
    fixed->damage_min = 25.0;
    fixed->damage_max = 25.0;
    fixed->can_crit = false;
    PlayerSpellCaster* hc = caster_of(hitter);
    hc->spells = {fixed};

    // The null entry is the round without a debuff. Nothing is removed between rounds, so the
    // third one measures both debuffs at once.
    const SpellRef debuffs[] = {nullptr, clumsy, mass};
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !debuffs[k]) continue;
        if (debuffs[k]) hs->apply_buff(debuffs[k], hs->level);
        // Clears what the previous round's cast left behind, which could otherwise make try_cast
        // refuse.
        hc->set_cooldown(0, 0.0);
        hitter->set_cast_lock_timer(0.0);
        // Must be taken before the cast, or a blow that lands at once would go unnoticed and the
        // wait would run its full length.
        const size_t seen = self->damage_records().size();
        hc->try_cast(0, target->position());
        for (int step = 0; step < HIT_WAIT_STEPS && self->damage_records().size() == seen; ++step)
            co_await engine::until(self->stepped);
        if (self->damage_records().size() == seen) {
            report(engine::format_text("Coup de Nabbet : aucun dégât après %d pas", HIT_WAIT_STEPS));
            continue;
        }
        const double last = self->damage_records().back();
        if (k == 0)
            report(engine::format_text("Coup de Nabbet avant : %.1f (attendu 25 + 100 = 125)", last));
        else if (k == 1)
            report(engine::format_text("Coup de Nabbet après Maladresse : %.1f (dégâts infligés %+.1f %%)", last,
                                       hs->damage_dealt_percent));
        else
            report(engine::format_text(
                "Coup de Nabbet après Maladresse + Maladresse de Masse : %.1f (dégâts infligés %+.1f %%)", last,
                hs->damage_dealt_percent));
    }
    self->done();
}

}  // namespace velmora::game
