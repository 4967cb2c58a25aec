/*
 * Casts the spells of the Gatimor book from a caster without a brain, with a foe and a friend
 * nearby, and prints damage, healing and stat changes for each. unit() builds the three bodies,
 * run() drives the whole sequence, and the formatting functions turn the collected numbers into
 * text. Spells with a `tirage` are cast several times and summarised, and their face frequencies
 * are measured at the end without casting. Units are looked up through node references after
 * waits, and the loss of a needed one ends the bench with status 1.
 */
#include "game/sandbox/gatimor_spell_bench.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/summon_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/sandbox/class_spell_bench.hpp"
#include "game/sandbox/sandbox_window.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// Each entry brings its own leading space, so no separator is needed: " | ennemi: a -10.0 b +5.0".
// Empty when nothing moved by more than 0.001.
std::string first_differences(const std::string& label, const std::vector<double>& before,
                              const std::vector<double>& after) {
    std::string joined;
    for (size_t i = 0; i < GatimorSpellBench::WATCHED.size() && i < before.size() && i < after.size(); ++i) {
        const double change = after[i] - before[i];
        if (std::abs(change) > 0.001)
            joined += engine::format_text(" %s %+.1f", GatimorSpellBench::WATCHED[i].c_str(), change);
    }
    return joined.empty() ? std::string() : " | " + label + ":" + joined;
}

}  // namespace

// Turns one value per run into text. A single 42 gives " | dégâts 42"; the values 10, 20 and 30
// give " | dégâts moy 20.0 [10..30]".
std::string GatimorSpellBench::value_part(const std::string& label, const std::vector<double>& values) {
    // The part is dropped only if every value is within 0.5 of zero; one larger value keeps the
    // whole list, zeros included, in the mean. Past this point the list is not empty, which the
    // division and the minimum and maximum below rely on.
    if (values.empty() || std::all_of(values.begin(), values.end(), [](double v) { return std::abs(v) <= 0.5; }))
        return {};
    if (values.size() == 1) return engine::format_text(" | %s %.0f", label.c_str(), values[0]);
    double sum = 0.0;
    for (double v : values) sum += v;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return engine::format_text(" | %s moy %.1f [%.0f..%.0f]", label.c_str(), sum / static_cast<double>(values.size()),
                               *low, *high);
}

// Draws directly from the spell data, without any unit or cast, and counts how often each face
// comes up.
std::string GatimorSpellBench::face_line(const SpellData& spell, int draws) {
    const size_t faces = spell.tirage.size();
    // At least one reel, so the share computed below never divides by zero reels.
    const int reels = std::max(1, spell.tirage_rouleaux);
    std::vector<int> counts(faces, 0);
    int triples = 0;
    for (int i = 0; i < draws; ++i) {
        const std::vector<int32_t> drawn = spell.draw_faces();
        // Indices outside the face list are not counted, so with such draws the shares add up to
        // less than 100 %.
        for (int32_t f : drawn)
            if (f >= 0 && static_cast<size_t>(f) < faces) ++counts[static_cast<size_t>(f)];
        // A draw counts when it holds at least two faces and all equal the first.
        if (drawn.size() > 1 && std::all_of(drawn.begin(), drawn.end(), [&](int32_t f) { return f == drawn[0]; }))
            ++triples;
    }
    std::string shares;
    for (size_t i = 0; i < faces; ++i) {
        if (!shares.empty()) shares += ", ";
        const std::string name = spell.tirage[i] ? spell.tirage[i]->spell_name : std::string("?");
        // The base is the number of faces drawn, not of draws: 20000 draws on 3 reels make 60000,
        // so a face seen 15000 times has 25.0 %.
        shares +=
            engine::format_text("%s %.1f %%", name.c_str(), 100.0 * counts[i] / (static_cast<double>(draws) * reels));
    }
    std::string line = engine::format_text("%-24s %s", spell.spell_name.c_str(), shares.c_str());
    // The expected share assumes equally likely, independent faces: the first reel is free and
    // each other one must match it. With 5 faces and 3 reels this is 100 / 5², or 4.0 %.
    if (reels > 1 && faces > 0)
        line += engine::format_text(" | triples %.1f %% (attendu %.1f %%)", 100.0 * triples / draws,
                                    100.0 / std::pow(static_cast<double>(faces), reels - 1));
    return line;
}

void GatimorSpellBench::on_ready() {
    enable_steps();
    engine::start_task(this, run(this));
}

// Builds a motionless body for the bench. Without `foe` it keeps the side it was built with, so
// caster and friend stand together; a foe is moved to the other group before it enters the scene.
Monster* GatimorSpellBench::unit(Vec2 at, bool foe) {
    std::unique_ptr<Monster> body = build_monster("clovvit");
    if (!body) return nullptr;
    // remove_child() hands over ownership, so the brain is destroyed as soon as this statement
    // ends.
    if (engine::Node* brain = body->find_child("AI")) std::unique_ptr<engine::Node> gone = body->remove_child(brain);
    if (foe) {
        body->remove_from_group("enemies");
        body->add_to_group("allies");
    }
    Monster* added = add_unit(std::move(body), at);
    if (CharacterStats* s = added->stats()) {
        // No armour to reduce the damage and no regeneration to blur the healing. Half vitality
        // leaves room for a heal to show.
        s->armor = 0.0;
        s->max_vitality = UNIT_VITALITY;
        s->vitality = UNIT_VITALITY / 2.0;
        s->vitality_regen = 0.0;
    }
    return added;
}

// One long coroutine: each run restores the units, casts, reads stat changes shortly after the
// cast, then waits again before reading damage and healing.
engine::Task GatimorSpellBench::run(GatimorSpellBench* self) {
    SandboxWindow::set_time_scale(TIME_SCALE);
    const auto book = ClassSpellbook::load("Spells/Class/Gatimor/GatimorSpellbook");
    if (!book) {
        report("LIVRE INTROUVABLE : Spells/Class/Gatimor/GatimorSpellbook");
        self->quit(1);
        co_return;
    }
    report(engine::format_text("Livre : %d sorts", static_cast<int>(book->spells.size())));
    Monster* caster = self->unit(CASTER_AT, false);
    Monster* foe = self->unit(FOE_AT, true);
    Monster* mate = self->unit(FRIEND_AT, false);
    if (!caster || !foe || !mate) {
        self->quit(1);
        co_return;
    }
    self->_caster = engine::NodeRef<Monster>(caster);
    self->_foe = engine::NodeRef<Monster>(foe);
    self->_friend = engine::NodeRef<Monster>(mate);
    CharacterStats* cs = caster->stats();
    cs->damage_bonus = 0.0;
    cs->damage_bonus_percent = 0.0;
    cs->max_mana = 1.0e7;
    cs->mana = 1.0e7;
    // Adds up the foe's damage only; the sum is set back to zero before each cast.
    foe->stats()->took_damage.connect(self, [self](double amount) { self->_damage += amount; });
    PlayerSpellCaster* pc = caster_of(caster);
    // The slots mirror the book, so index `i` below serves both as book entry and as slot.
    pc->spells = book->spells;
    co_await engine::until(self->stepped);

    for (size_t i = 0; i < book->spells.size(); ++i) {
        const SpellRef spell = book->spells[i];
        if (!spell) {
            report(engine::format_text("SORT INTROUVABLE : case %d du livre", static_cast<int>(i)));
            continue;
        }
        // A spell with a `tirage` depends on the faces drawn, so one cast would show just one
        // outcome; the others are cast once.
        const int runs = spell->tirage.empty() ? 1 : FACE_RUNS;
        std::vector<double> damage, mate_heal, self_heal;
        std::string diffs, extra;
        for (int run = 0; run < runs; ++run) {
            // Fetched anew for each run, since the waits of the run before may have seen a unit
            // freed.
            Monster* units[] = {self->_caster.get(), self->_foe.get(), self->_friend.get()};
            if (!units[0] || !units[1] || !units[2]) {
                self->quit(1);
                co_return;
            }
            for (Monster* u : units) {
                // Ends the timed effects left by the previous run before vitality is set to half,
                // so that neither carries over into this run's figures.
                u->stats()->step(9999.0);
                u->stats()->vitality = u->stats()->max_vitality / 2.0;
            }
            units[0]->set_position(CASTER_AT);
            units[1]->set_position(FOE_AT);
            self->_damage = 0.0;
            // The same spell is cast again on its next run, so cooldowns and the cast lock must
            // not hold it back.
            for (size_t k = 0; k < pc->spells.size(); ++k) pc->set_cooldown(static_cast<int>(k), 0.0);
            units[0]->set_cast_lock_timer(0.0);
            std::vector<std::vector<double>> before;
            // Kept in the order caster, foe, friend; the indices 0, 1 and 2 used for the
            // differences depend on it.
            for (Monster* u : units) before.push_back(ClassSpellBench::snapshot(*u->stats(), WATCHED));
            // A spell with no range is aimed at the caster's own place, a ranged heal at the
            // friend, and any other ranged spell at the foe.
            Vec2 aim = spell->cast_range > 0.0 ? FOE_AT : CASTER_AT;
            if (spell->spell_type == SpellType::HEAL && spell->cast_range > 0.0) aim = FRIEND_AT;
            pc->try_cast(static_cast<int>(i), aim);
            // Kept short so that the stat changes are read while brief buffs still hold.
            co_await engine::wait_seconds(spell->cast_time + 0.25);
            if (!self->_caster.valid() || !self->_foe.valid() || !self->_friend.valid()) {
                self->quit(1);
                co_return;
            }
            // Only the first run gives the stat changes, so for a spell with a `tirage` they
            // reflect a single draw.
            if (run == 0) {
                diffs = first_differences("ennemi", before[1],
                                          ClassSpellBench::snapshot(*self->_foe.get()->stats(), WATCHED)) +
                        first_differences("allié", before[2],
                                          ClassSpellBench::snapshot(*self->_friend.get()->stats(), WATCHED)) +
                        first_differences("lanceur", before[0],
                                          ClassSpellBench::snapshot(*self->_caster.get()->stats(), WATCHED));
            }
            // A heal over time is waited out in full: a duration of 4 s gives 4.3 s, so the last
            // of it is counted.
            co_await engine::wait_seconds(spell->heal_mode == HealMode::OVER_TIME ? spell->duration + 0.3 : 0.9);
            if (!self->_caster.valid() || !self->_friend.valid()) {
                self->quit(1);
                co_return;
            }
            const CharacterStats* ms = self->_friend.get()->stats();
            const CharacterStats* own = self->_caster.get()->stats();
            damage.push_back(self->_damage);
            // Measured from the half at which the run began: a maximum of 1000 and a final 620
            // give +120. A loss of vitality gives a negative value.
            mate_heal.push_back(ms->vitality - ms->max_vitality / 2.0);
            self_heal.push_back(own->vitality - own->max_vitality / 2.0);
            if (spell->spell_type == SpellType::SUMMON) {
                std::vector<engine::Node*> summons;
                for (const char* side : {"enemies", "allies"})
                    for (engine::Node* u : self->tree()->nodes_in_group(side)) {
                        // The brain's `summoner` tells the caster's own summons from the bench
                        // units, which have no brain.
                        const auto* brain = dynamic_cast<const MonsterAI*>(u->find_child("AI"));
                        const CharacterStats* s = CharacterStats::of(u);
                        if (brain && brain->summoner.get() == self->_caster.get() && s && !s->is_dead)
                            summons.push_back(u);
                    }
                extra = engine::format_text(" | invocations : %d", static_cast<int>(summons.size()));
                for (engine::Node* u : summons) {
                    std::string groups;
                    for (const char* g : {"enemies", "allies", "player"})
                        if (u->is_in_group(g)) groups += (groups.empty() ? "" : ",") + std::string(g);
                    const PlayerSpellCaster* sc = PlayerSpellCaster::of(u);
                    // Read before the summon is deleted below. Its stats need no check, as the
                    // filter above kept only units that have them.
                    extra += engine::format_text(" (%s, groupes %s, %d sort(s), PV %.0f)", u->name().c_str(),
                                                 groups.c_str(), sc ? static_cast<int>(sc->slots().size()) : 0,
                                                 CharacterStats::of(u)->max_vitality);
                    u->delete_later();
                }
                NetworkManager* network = NetworkManager::of(self);
                if (auto* service =
                        network ? dynamic_cast<SummonService*>(network->find_child(SummonService::NODE_NAME)) : nullptr)
                    service->despawn_summons_of(self->_caster.get());
                const double moved = (self->_caster.get()->position() - CASTER_AT).length();
                if (moved > 1.0) extra = engine::format_text(" | lanceur déplacé de %.0f px", moved);
            }
        }
        std::string line = engine::format_text("L%-2d %-24s", spell->level_required, spell->spell_name.c_str());
        if (runs > 1) line += engine::format_text(" (x%d)", runs);
        line += value_part("dégâts", damage) + value_part("soin allié", mate_heal) +
                value_part("soin lanceur", self_heal) + diffs + extra;
        report(line);
        // A pause before the next spell, beyond the waits of the runs themselves.
        co_await engine::wait_seconds(1.0);
    }

    report("--- fréquence des faces (20 000 tirages) ---");
    for (const SpellRef& spell : book->spells)
        if (spell && !spell->tirage.empty()) report(face_line(*spell, DRAWS));
    report("DONE");
    // Quits with status 0 without asking for any option, once every line is printed.
    self->quit(0);
}

}  // namespace velmora::game
