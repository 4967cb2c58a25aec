/*
 * Runs a class's spell book through one coroutine. on_ready() starts run(), which loads the book,
 * builds caster and dummy, then for each filled slot takes a snapshot, casts, waits, takes a
 * second snapshot and reports the difference. The virtual methods are called at fixed points of
 * that loop, so a derived bench changes placement, aim, waiting or extra text without touching the
 * order. Both units are held as node references and looked up again after a wait, because they may
 * be freed while the coroutine is suspended.
 */
#include "game/sandbox/class_spell_bench.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/summon_service.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

using engine::Vec2;

ClassSpellBench::ClassSpellBench(std::string name, Setup setup)
    : SandboxScene(std::move(name)), _setup(std::move(setup)) {}

// Values come out in the order of `watched`, so two snapshots can be compared by index only when
// both were taken with the same list.
std::vector<double> ClassSpellBench::snapshot(const CharacterStats& stats, const std::vector<std::string>& watched) {
    std::vector<double> out;
    out.reserve(watched.size());
    for (const std::string& name : watched) out.push_back(stats.stat(name));
    return out;
}

// Compares index by index up to the shortest of the three lists. A stat going from 12 to 15.5 is
// written as "+3.5".
std::string ClassSpellBench::differences(const std::string& label, const std::vector<std::string>& watched,
                                         const std::vector<double>& before, const std::vector<double>& after,
                                         bool whole) {
    std::string joined;
    for (size_t i = 0; i < watched.size() && i < before.size() && i < after.size(); ++i) {
        const double change = after[i] - before[i];
        // The negated test also skips a NaN change, for instance between two infinite values,
        // since any comparison with NaN is false.
        if (!(std::abs(change) > 0.001)) continue;
        if (!joined.empty()) joined += ", ";
        // With `whole`, a change of 0.4 passes the threshold above yet is printed as "+0".
        joined += engine::format_text(whole ? "%s %+.0f" : "%s %+.1f", watched[i].c_str(), change);
    }
    return joined.empty() ? std::string() : " | " + label + " : " + joined;
}

// Compares bare file names: a resource path `A/B/name.json` is reduced to `name`. The book is
// searched first, so its own entry wins over a file of the same name in the folder.
SpellRef ClassSpellBench::named_spell(const std::string& file_name) const {
    if (_book)
        for (const SpellRef& spell : _book->spells)
            if (spell) {
                const std::string& path = spell->resource_path;
                const size_t slash = path.find_last_of('/');
                std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
                if (stem.ends_with(".json")) stem.resize(stem.size() - 5);
                if (stem == file_name) return spell;
            }
    // Not in the book: the book's folder may still hold it.
    const size_t slash = _setup.book.find_last_of('/');
    // The folder keeps its final slash, so `A/B/Book` gives `A/B/`; a book path without a slash
    // gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : _setup.book.substr(0, slash + 1);
    if (SpellRef found = SpellData::load(folder + file_name)) return found;
    report("SORT INTROUVABLE : " + file_name);
    return nullptr;
}

// Null once the caster is gone, as with the two stats getters below, so callers test the result
// after every wait.
PlayerSpellCaster* ClassSpellBench::spell_caster() const {
    return _caster.valid() ? PlayerSpellCaster::of(_caster.get()) : nullptr;
}
CharacterStats* ClassSpellBench::caster_stats() const { return _caster.valid() ? _caster.get()->stats() : nullptr; }
CharacterStats* ClassSpellBench::dummy_stats() const { return _dummy.valid() ? _dummy.get()->stats() : nullptr; }

// Steps are enabled before the task starts because run() waits on `stepped` before its first cast.
void ClassSpellBench::on_ready() {
    enable_steps();
    engine::start_task(this, run(this));
}

// Leaves 0.8 s after the cast for the effect to land: a cast time of 0.5 s gives a wait of 1.3 s.
// A spell that acts later than that needs an override, or its result is missing from the line.
double ClassSpellBench::wait_after(const SpellData& spell) const { return spell.cast_time + 0.8; }

Vec2 ClassSpellBench::aim(const SpellData&) const { return _dummy.valid() ? _dummy.get()->position() : CASTER_AT; }

// Zero means no pause at all, as run() waits only on a positive value.
double ClassSpellBench::put_back(const SpellData&) { return 0.0; }

// Both the slot cooldowns and the monster's cast lock hold back a cast, so both are cleared. Does
// nothing when the caster is gone.
void ClassSpellBench::ready_caster() {
    PlayerSpellCaster* c = spell_caster();
    if (!c) return;
    for (size_t i = 0; i < c->slots().size(); ++i) c->set_cooldown(static_cast<int>(i), 0.0);
    if (Monster* m = _caster.get()) m->set_cast_lock_timer(0.0);
}

// Looks through both sides, since a summon is recognised by its brain's `summoner` and not by its
// group. Units without an "AI" child are passed over, and dead ones are left out.
std::vector<engine::Node*> ClassSpellBench::living_summons() const {
    std::vector<engine::Node*> out;
    const Monster* owner = _caster.get();
    if (!owner || !tree()) return out;
    for (const char* side : {"enemies", "allies"})
        for (engine::Node* unit : tree()->nodes_in_group(side)) {
            const auto* brain = dynamic_cast<const MonsterAI*>(unit->find_child("AI"));
            const CharacterStats* s = CharacterStats::of(unit);
            if (brain && brain->summoner.get() == owner && s && !s->is_dead) out.push_back(unit);
        }
    return out;
}

// The summon service despawns first, when there is one; whatever living summon is still found in
// the groups is then deleted directly.
void ClassSpellBench::free_summons() {
    NetworkManager* network = NetworkManager::of(this);
    auto* service = network ? dynamic_cast<SummonService*>(network->find_child(SummonService::NODE_NAME)) : nullptr;
    if (service && _caster.valid()) service->despawn_summons_of(_caster.get());
    for (engine::Node* unit : living_summons()) unit->delete_later();
}

void ClassSpellBench::done() {
    if (options().flag("--auto")) quit(0);
}

// The order matters: units are prepared before the first wait, and start_checks() runs only after
// the loop. A missing book or unit ends the scene with status 1.
engine::Task ClassSpellBench::run(ClassSpellBench* self) {
    const Setup& setup = self->_setup;
    self->_book = ClassSpellbook::load(setup.book);
    if (!self->_book) {
        report("LIVRE INTROUVABLE : " + setup.book);
        self->quit(1);
        co_return;
    }
    report(engine::format_text("Livre : %d sorts", static_cast<int>(self->_book->spells.size())));

    Monster* caster = self->add_unit(build_monster("clovvit"), CASTER_AT);
    Monster* dummy = self->add_dummy(setup.dummy_at, false);
    if (!caster || !dummy) {
        self->quit(1);
        co_return;
    }
    // The stand-in casts only when told: its brain goes, and with it the brain's slots.
    if (engine::Node* brain = caster->find_child("AI"))
        std::unique_ptr<engine::Node> gone = caster->remove_child(brain);
    self->_caster = engine::NodeRef<Monster>(caster);
    self->_dummy = engine::NodeRef<Monster>(dummy);
    // The whole list is copied, null entries included, so that a book index is also the slot
    // number given to try_cast().
    if (PlayerSpellCaster* c = caster_of(caster)) c->spells = self->_book->spells;
    // The flat damage bonus is cleared so that it does not add to the spells' own figures; the
    // percentage is cleared only on request.
    if (CharacterStats* s = caster->stats()) {
        s->damage_bonus = 0.0;
        if (setup.zero_damage_percent) s->damage_bonus_percent = 0.0;
        s->max_mana = setup.mana;
        s->mana = setup.mana;
        // Collects the damage taken by the caster, not by the dummy. reset_counts() leaves this
        // list alone, so it grows over the whole run.
        s->took_damage.connect(self, [self](double amount) { self->_records.push_back(amount); });
    }
    if (CharacterStats* s = dummy->stats()) {
        make_dummy_stats(*s);
        s->took_damage.connect(self, [self](double amount) {
            self->_damage += amount;
            ++self->_hits;
        });
    }
    co_await engine::until(self->stepped);
    self->before_loop();

    const std::vector<SpellRef>& spells = self->_book->spells;
    for (size_t i = 0; i < spells.size(); ++i) {
        const SpellRef spell = spells[i];
        if (!spell) {
            report(engine::format_text("SORT INTROUVABLE : case %d du livre", static_cast<int>(i)));
            continue;
        }
        // Called before the snapshots and the counter reset, so whatever a bench changes here is
        // not attributed to the spell.
        self->before_cast(*spell);
        CharacterStats* cs = self->caster_stats();
        CharacterStats* ds = self->dummy_stats();
        if (!cs || !ds) break;
        const auto dummy_before = snapshot(*ds, setup.watched);
        const auto caster_before = snapshot(*cs, setup.watched);
        self->reset_counts();
        self->ready_caster();
        if (PlayerSpellCaster* c = self->spell_caster()) c->try_cast(static_cast<int>(i), self->aim(*spell));
        co_await engine::wait_seconds(self->wait_after(*spell));
        // The pointers from before the wait may be stale, so they are fetched again. Losing either
        // unit leaves the loop, but start_checks() still runs and must cope with null units.
        cs = self->caster_stats();
        ds = self->dummy_stats();
        if (!cs || !ds) break;
        std::string line =
            engine::format_text("L%-2d %-*s", spell->level_required, setup.name_width, spell->spell_name.c_str());
        if (self->_hits > 0) line += engine::format_text(setup.hit_format.c_str(), self->_hits, self->_damage);
        line +=
            differences("cible", setup.watched, dummy_before, snapshot(*ds, setup.watched), setup.whole_differences);
        line +=
            differences("lanceur", setup.watched, caster_before, snapshot(*cs, setup.watched), setup.whole_differences);
        // Extras are gathered while the spell's buffs are still in place, before they are made to
        // expire below.
        line += self->extras(*spell);
        report(line);
        // Every buff runs out at once and gives back what it gave.
        ds->step(9999.0);
        cs->step(9999.0);
        // Refilled after the buffs have run out, so the maximum used is the one without them.
        ds->vitality = ds->effective_max_vitality();
        const double pause = self->put_back(*spell);
        if (pause > 0.0) co_await engine::wait_seconds(pause);
    }
    self->start_checks();
}

}  // namespace velmora::game
