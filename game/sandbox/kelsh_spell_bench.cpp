/*
 * Sets up the class spell bench for the Kelsh book, adds what moved, was summoned or was slowed to
 * each spell's line, and then plays out scenes of several casts. The scenes run in one task, in
 * the order traps, push into a trap, invisibility, double, then a computed damage table. They
 * share the caster, the dummy and, for the last two scenes with units, a hunter monster, so each
 * scene has to reset the counts and positions it depends on. A scene whose spells are not found is
 * skipped. Expected values are printed beside the measured ones for a reader to compare.
 */
#include "game/sandbox/kelsh_spell_bench.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/trap.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// Casts `spell` from the caster's slots at `point`, adding it to the slots when the book
// lacks it; false when there is no caster.
bool cast_spell(PlayerSpellCaster* caster, Monster* body, const SpellRef& spell, Vec2 point) {
    if (!caster || !body || !spell) return false;
    // Looks for the same spell reference, not for equal contents, so a separately loaded copy
    // would get a slot of its own.
    auto at = std::find(caster->spells.begin(), caster->spells.end(), spell);
    // Insertion may move the whole list, which makes older iterators invalid; the one it returns
    // is kept to work out the slot.
    if (at == caster->spells.end()) at = caster->spells.insert(caster->spells.end(), spell);
    const int slot = static_cast<int>(at - caster->spells.begin());
    // Runs after the insertion so that a new slot is covered too. With the cast lock also cleared,
    // casts can follow each other without waiting for recharge.
    for (size_t i = 0; i < caster->spells.size(); ++i) caster->set_cooldown(static_cast<int>(i), 0.0);
    body->set_cast_lock_timer(0.0);
    return caster->try_cast(slot, point);
}

const char* truth(bool value) { return value ? "true" : "false"; }

}  // namespace

// The dummy's place is the constant that put_back and the checks also use, so moving it shifts
// them together; the distances written in the printed texts stay fixed.
KelshSpellBench::KelshSpellBench()
    : ClassSpellBench("KelshSpellBench",
                      {"Spells/Class/Kelsh/KelshSpellbook",
                       {"armor", "damage_bonus_percent", "movement_speed_percent", "cooldown_reduction_percent",
                        "crit_chance_bonus", "life_steal_bonus_percent", "damage_dealt_percent", "invisibility"},
                       100000.0,
                       DUMMY_AT,
                       24,
                       false,
                       " | dégâts %d coup(s) = %.0f",
                       true}) {}

// Adds up the phases in which damage can still come: a 1 s cast with 4 s of damage waits 5.3 s,
// and 6 s of poison makes that 11.5 s. The limit for stat spells comes last, so it overrides the
// rest.
double KelshSpellBench::wait_after(const SpellData& spell) const {
    double wait =
        spell.damage_mode == DamageMode::OVER_TIME ? spell.cast_time + spell.duration + 0.3 : spell.cast_time + 0.9;
    if (spell.poison_damage_max > 0.0) wait += spell.poison_duration + 0.2;
    if (spell.is_stat_spell()) wait = std::min(wait, spell.cast_time + 0.5);
    return wait;
}

// Keeps the starting point from which extras measures how far the spell moved the dummy.
void KelshSpellBench::before_cast(const SpellData&) {
    if (const Monster* d = dummy()) _dummy_at_cast = d->position();
}

// Has to be called before put_back, which undoes the moves and frees the summons reported here.
// The caster is compared with its fixed place, and shifts of 1 px or less are left out.
std::string KelshSpellBench::extras(const SpellData& spell) {
    std::string out;
    if (const Monster* d = dummy()) {
        const double moved = (d->position() - _dummy_at_cast).length();
        if (moved > 1.0) out += engine::format_text(" | cible déplacée de %.0f px", moved);
    }
    if (const Monster* c = caster()) {
        const double moved = (c->position() - CASTER_AT).length();
        if (moved > 1.0) out += engine::format_text(" | lanceur déplacé de %.0f px", moved);
    }
    if (spell.spell_type == SpellType::SUMMON)
        out += engine::format_text(" | invocations vivantes : %d", static_cast<int>(living_summons().size()));
    if (spell.deals_damage())
        if (const CharacterStats* ds = dummy_stats(); ds && ds->movement_speed_percent < 0.0)
            out += engine::format_text(" | ralenti à %.0f %%", ds->movement_speed_percent);
    return out;
}

void KelshSpellBench::clear_traps() {
    if (PlayerSpellCaster* c = spell_caster())
        for (Trap* trap : c->active_traps()) c->remove_trap(trap, false);
}

// A trap already queued for deletion may still be in the list, so it is left out of the count.
int KelshSpellBench::live_traps() const {
    int count = 0;
    if (PlayerSpellCaster* c = spell_caster())
        for (const Trap* trap : c->active_traps())
            if (!trap->is_queued_for_deletion()) ++count;
    return count;
}

// Kelsh spells can move both bodies and leave traps or summons behind, so all of these are reset
// before the next spell can be affected.
double KelshSpellBench::put_back(const SpellData&) {
    if (Monster* d = dummy()) d->set_position(DUMMY_AT);
    if (Monster* c = caster()) c->set_position(CASTER_AT);
    clear_traps();
    free_summons();
    return 3.2;
}

// The double is recognised only when the caller passes it; otherwise it goes by its node name.
std::string KelshSpellBench::name_of(const engine::Node* unit, const engine::Node* the_double) const {
    if (!unit) return "personne";
    if (unit == dummy()) return "le mannequin";
    if (the_double && unit == the_double) return "le Double";
    return unit->name();
}

// Averages one cast, then divides by time and mana. Damage 10 to 14 each 0.5 s for 3 s gives 12 ×
// 6 = 72; poison 2 to 4 each second for 6 s adds 18, so 90. With a 5 s cooldown and 30 mana that
// is 18 per second and 3 per mana. The floor drops an unfinished tick.
std::string KelshSpellBench::sustained_line(const SpellData& s) {
    double a = (s.damage_min + s.damage_max) / 2.0;
    if (s.damage_mode == DamageMode::OVER_TIME && s.tick_interval > 0.0) a *= std::floor(s.duration / s.tick_interval);
    if (s.poison_damage_max > 0.0 && s.poison_tick_interval > 0.0)
        a += (s.poison_damage_min + s.poison_damage_max) / 2.0 * std::floor(s.poison_duration / s.poison_tick_interval);
    // An empty line tells the caller that the spell has no damage to list; written this way, the
    // test also catches a NaN.
    if (!(a > 0.0)) return {};
    // The 0.5 s minimum, like the minimum of 1 mana below, avoids a division by zero for instant
    // or free spells.
    const double period = std::max({s.cooldown, s.cast_time, 0.5});
    return engine::format_text("%-24s %5.1f dégâts/lancer, %5.1f DPS, %4.2f dégâts/mana", s.spell_name.c_str(), a,
                               a / period, a / std::max(s.mana_cost, 1.0));
}

void KelshSpellBench::start_checks() { engine::start_task(this, checks(this)); }

engine::Task KelshSpellBench::checks(KelshSpellBench* self) {
    const SpellRef trap = self->named_spell("piege_sournois");
    const SpellRef push = self->named_spell("coup_sournois");
    const SpellRef hide = self->named_spell("invisibilite");
    const SpellRef twin = self->named_spell("double");

    if (trap) {
        report("--- pièges ---");
        self->reset_counts();
        cast_spell(self->spell_caster(), self->caster(), trap, {300.0, 420.0});
        co_await engine::wait_seconds(1.0);
        report(engine::format_text(
            "Piège posé à 120 px : %d piège(s) actif(s), %d coup(s) encaissé(s) (attendu 1 piège, 0 coup)",
            self->live_traps(), self->hits()));
        // Puts the dummy 10 px from the trap's centre, so that entering it sets it off.
        if (Monster* d = self->dummy()) d->set_position({300.0, 410.0});
        co_await engine::wait_seconds(0.5);
        report(
            engine::format_text("Le mannequin entre dans le piège : %d piège(s) actif(s), %d coup(s) = %.0f (attendu 0 "
                                "piège, 1 coup %d-%d)",
                                self->live_traps(), self->hits(), self->damage(), static_cast<int>(trap->damage_min),
                                static_cast<int>(trap->damage_max)));
        if (Monster* d = self->dummy()) d->set_position(DUMMY_AT);
        // Lays traps 30 px apart, from x 100 to 280, with the dummy back at its place. Each wait
        // outlasts the cast, so that one trap is down before the next is cast.
        for (int k = 0; k < 7; ++k) {
            cast_spell(self->spell_caster(), self->caster(), trap, {100.0 + 30.0 * k, 100.0});
            co_await engine::wait_seconds(trap->cast_time + 0.05);
        }
        report(engine::format_text("7 pièges posés à la suite : %d actifs (limite %d)", self->live_traps(),
                                   PlayerSpellCaster::MAX_ACTIVE_TRAPS));
        self->clear_traps();
    }

    if (trap && push) {
        report("--- poussée dans un piège (Coup Sournois) ---");
        self->reset_counts();
        // The trap lies on the dummy's path, short of the 530 it would reach when pushed freely,
        // so the x printed below shows whether the trap stopped it.
        cast_spell(self->spell_caster(), self->caster(), trap, {470.0, 300.0});
        co_await engine::wait_seconds(1.0);
        const int before = self->hits();
        cast_spell(self->spell_caster(), self->caster(), push, DUMMY_AT);
        co_await engine::wait_seconds(1.2);
        const double x = self->dummy() ? self->dummy()->position().x : 0.0;
        report(engine::format_text(
            "Mannequin poussé vers le piège : arrêté à x = %.0f (piège à 470, sans piège il irait à 530), %d piège(s) "
            "restant(s), %d coup(s) = %.0f (Coup Sournois + piège)",
            x, self->live_traps(), self->hits() - before, self->damage()));
        if (Monster* d = self->dummy()) d->set_position(DUMMY_AT);
        self->clear_traps();
    }

    // The hunter: a rabbit with its brain and no spells, so that it only picks targets.
    Monster* hunter = self->add_unit(build_monster("clovvit"), {380.0, 380.0});
    MonsterAI* brain = hunter ? hunter->ai() : nullptr;
    if (brain) brain->spells.clear();
    // The hunter could be freed while the task is suspended, so it is held by a reference that can
    // be tested, and its brain is fetched again after each wait before use.
    engine::NodeRef<Monster> hunter_ref(hunter);
    co_await engine::until(self->stepped);
    brain = hunter_ref.valid() ? hunter_ref.get()->ai() : nullptr;
    if (hide && brain && self->dummy_stats()) {
        report("--- invisibilité ---");
        report("Cible du monstre avant : " + self->name_of(brain->find_target(), nullptr));
        CharacterStats* ds = self->dummy_stats();
        ds->apply_buff(hide, 3);
        report(engine::format_text("Mannequin invisible (%s) : cible du monstre = %s", truth(ds->is_invisible()),
                                   self->name_of(brain->find_target(), nullptr).c_str()));
        // Checks whether a forced target holds against invisibility. The focus is not taken back
        // here, so the last line of this scene is read with it still set.
        brain->set_focus(self->dummy());
        report("Aggro forcée sur le mannequin invisible : cible = " + self->name_of(brain->find_target(), nullptr));
        // Steps the stats just past the buff's duration, which ends the invisibility without
        // waiting for it in real time.
        ds->step(hide->buff_duration + 0.1);
        report(engine::format_text("Fin de l'invisibilité (%s) : cible = %s", truth(ds->is_invisible()),
                                   self->name_of(brain->find_target(), nullptr).c_str()));
    }

    if (twin && self->caster()) {
        report("--- double ---");
        Monster* c = self->caster();
        // The caster changes camp before the cast, and the line below prints whether the double
        // belongs to the allies as well.
        c->remove_from_group("enemies");
        c->add_to_group("allies");
        c->set_position({600.0, 380.0});
        cast_spell(self->spell_caster(), c, twin, {420.0, 380.0});
        co_await engine::wait_seconds(1.0);
        const std::vector<engine::Node*> summons = self->living_summons();
        // The double lives for a limited time and the scene waits several times, so it is held by
        // a reference; without a summon it is null and the later steps are skipped.
        engine::NodeRef<engine::Node> the_double(summons.empty() ? nullptr : summons.front());
        engine::Node* d0 = the_double.get();
        const CharacterStats* ts = d0 ? CharacterStats::of(d0) : nullptr;
        report(engine::format_text("Double invoqué : %s, PV %.0f, dans le camp %s", truth(d0 != nullptr),
                                   ts ? ts->max_vitality : 0.0, d0 && d0->is_in_group("allies") ? "allies" : "?"));
        brain = hunter_ref.valid() ? hunter_ref.get()->ai() : nullptr;
        auto* twin_body = dynamic_cast<engine::WorldNode*>(the_double.get());
        if (twin_body && brain && self->dummy()) {
            const Vec2 hp = hunter_ref.get()->position();
            report(engine::format_text("Cible du monstre (Double à %.0f px, mannequin à %.0f px) : %s",
                                       (twin_body->position() - hp).length(), (self->dummy()->position() - hp).length(),
                                       self->name_of(brain->find_target(), twin_body).c_str()));
            self->reset_counts();
            Monster* d = self->dummy();
            // The dummy changes camp only after the hunter's choice is printed, since that choice
            // is between the double and a dummy still among the allies. It then stands 30 px from
            // the double as an enemy to strike.
            d->remove_from_group("allies");
            d->add_to_group("enemies");
            d->set_position(twin_body->position() + Vec2{30.0, 0.0});
            co_await engine::wait_seconds(4.0);
            report(engine::format_text("Le Double frappe un ennemi collé à lui pendant 4 s : %.0f dégâts",
                                       self->damage()));
            // By now 1 s and 4 s have passed since the cast, hence the 5 added to the printed
            // time; the double should have outlived its duration by then.
            co_await engine::wait_seconds(twin->summon_duration);
            report(engine::format_text("Après %.0f s : Double encore là = %s", twin->summon_duration + 5.0,
                                       truth(the_double.valid() && !the_double.get()->is_queued_for_deletion())));
        }
    }

    report("--- DPS soutenu (niveau d'apprentissage, sans aucun bonus) ---");
    // Works from the book's data alone, so the stats and slots changed by the scenes above have no
    // effect on these figures.
    for (const SpellRef& spell : self->book()->spells)
        if (spell)
            if (std::string line = sustained_line(*spell); !line.empty()) report(line);
    self->done();
}

}  // namespace velmora::game
