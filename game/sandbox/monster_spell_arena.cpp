/*
 * Runs a set of monster fights side by side for a fixed time and prints what was measured. Command
 * words and designer fields settle the arenas, then on_ready stages each one as a record holding
 * its dummy and its monsters. From there two sources write into the shared _records: stat signals
 * add up damage and regained vitality as they happen, while the fixed-step tick reads cooldowns,
 * debuffs and summons. A one-shot timer ends the measure by calling finish, which turns the
 * records into text once. Callbacks find their record by index, so records must keep their places
 * once staged.
 */
#include "game/sandbox/monster_spell_arena.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/screenshot_schedule.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

// A list of names from a designer field; false (with the reason) when it is no list.
bool read_names(const engine::Variant& v, std::vector<std::string>& out, std::string& error) {
    // The check comes before the clear, so a value that is no list leaves the previous names
    // untouched. Inside a list, entries that are not strings or are empty are dropped without an
    // error: ["a", 3, ""] gives just "a".
    if (!v.is_array()) {
        error = "liste de noms attendue";
        return false;
    }
    out.clear();
    for (const auto& name : v)
        if (name.is_string() && !name.get<std::string>().empty()) out.push_back(name.get<std::string>());
    return true;
}

// Starts from an explicit array so that an empty list is still written as a list, which read_names
// accepts.
engine::Variant names_of(const std::vector<std::string>& names) {
    engine::Variant list = engine::Variant::array();
    for (const std::string& n : names) list.push_back(n);
    return list;
}

// One light hit from its dummy at the end of the frame wakes a monster; it then fights
// its nearest foe.
void wake(Node* scene, Monster* monster, Node* dummy) {
    // The call runs later, when either node may be gone, so it holds references that are looked up
    // again then instead of raw pointers. The dummy is passed as the source of the hit, which
    // makes it the monster's foe.
    engine::NodeRef<Monster> ref(monster);
    engine::NodeRef<Node> foe(dummy);
    if (scene->tree())
        scene->tree()->call_deferred([ref, foe] {
            if (Monster* m = ref.get())
                if (CharacterStats* s = m->stats()) s->take_damage(1.0, foe.get());
        });
}

}  // namespace

// Reads shot_times and only_mode, so the designer fields must already be loaded; on_ready then
// uses the results, so it must come after. Of the options read here, fixed screenshot times shut
// out --duration=, --focus= and --times=, while --auto, --shots= and --only= still count.
void MonsterSpellArena::set_options(const std::vector<std::string>& words) {
    SandboxScene::set_options(words);
    const SandboxOptions& o = options();
    _auto_quit = o.flag("--auto");
    // Fixed screenshot times come with a fixed measuring time and no focus.
    const bool fixed = !shot_times.empty();
    if (auto text = o.value("duration"); text && !fixed) {
        // Zero is refused by the second test because the reports divide by the duration. A valid
        // number above MAX_DURATION is capped to it, not refused.
        if (auto s = SandboxOptions::number(*text, 0.0, 1.0e300); s && *s > 0.0)
            _duration = std::min(*s, MAX_DURATION);
        else
            engine::log_error("Arène : --duration= attend un nombre de secondes positif ; " +
                              engine::format_text("%.0f s gardées.", _duration));
    }
    if (auto f = o.value("focus"); f && !fixed) _focus = *f;
    if (auto s = o.value("shots")) _shots = *s;
    if (auto t = o.value("times"); t && !fixed) {
        if (auto list = SandboxOptions::times(*t))
            _times = *list;
        else
            engine::log_error(
                "Arène : --times= attend des secondes positives séparées par des virgules ; "
                "horaires par défaut gardés.");
    }
    if (fixed) _times = shot_times;
    // Without an only_mode the option is ignored. _only_given is kept apart from the list, so a
    // given option that matches no arena still narrows the choice, possibly to nothing.
    if (auto only = o.value("only"); only && !only_mode.empty()) {
        _only = SandboxOptions::split(*only, ',');
        _only_given = true;
    }
}

// Fills rows from left to right. With the default fields, index 5 is column 1 of row 1: 380 + 760
// by 380 + 640, so (1140, 1020). The lower bound of 1 protects the modulo and the division, since
// per_row is public and can be set without passing through its field's clamp.
Vec2 MonsterSpellArena::origin_of(size_t index) const {
    const size_t row = static_cast<size_t>(std::max(1, per_row));
    return first_origin +
           Vec2{static_cast<double>(index % row) * spacing.x, static_cast<double>(index / row) * spacing.y};
}

// In "replace" the configured arenas are dropped and each given name becomes an arena with that
// one monster. Otherwise the list is filtered in its own order: with arenas A, B, C, --only=C and
// a focus on A, the result is A, C. The focus arena is kept so that the camera has something to
// look at.
std::vector<std::pair<std::string, std::vector<std::string>>> MonsterSpellArena::chosen_arenas() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> all = arenas;
    if (all.empty())
        for (const std::string& name : monsters) all.push_back({name, {name}});
    if (!_only_given) return all;
    if (only_mode == "replace") {
        all.clear();
        for (const std::string& name : _only) all.push_back({name, {name}});
        return all;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;
    for (auto& arena : all)
        if (arena.first == _focus || std::find(_only.begin(), _only.end(), arena.first) != _only.end())
            kept.push_back(arena);
    return kept;
}

// The resistance table is printed first, then the arenas are staged, and only then does the
// measuring timer start, so building the scene takes nothing from the measured time.
void MonsterSpellArena::on_ready() {
    if (!weakness_table.empty()) report(weakness_report());
    const auto chosen = chosen_arenas();
    _records.clear();
    _records.reserve(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) stage(i, chosen[i].first, chosen[i].second);

    auto* camera = add_child(std::make_unique<engine::ViewCamera>("Camera"));
    if (_focus.empty()) {
        camera->set_position(overview_center);
        camera->set_zoom({overview_zoom, overview_zoom});
    } else {
        // Starts from the fallback, which stays when the focus names none of the chosen arenas.
        // With the default fields, a focus on arena 0 looks at (380 + 60, 380 - 20) = (440, 360).
        Vec2 at = focus_miss;
        for (size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i].first == _focus) at = origin_of(i) + focus_offset;
        camera->set_position(at);
        camera->set_zoom({focus_zoom, focus_zoom});
    }
    camera->make_current();

    // The schedule and the measuring timer start in the same frame.
    if (!_shots.empty()) {
        auto* schedule = add_child(std::make_unique<ScreenshotSchedule>());
        schedule->start(_shots, _times, shot_pattern, shot_factor);
    }
    auto* timer = add_child(std::make_unique<engine::Timer>("Measure"));
    timer->set_one_shot(true);
    timer->set_wait_time(_duration);
    timer->timeout.connect(this, [this] { finish(); });
    timer->start();
    enable_steps();
}

// Builds one record in a fixed order: the dummy first, because prepare hands it to wake as the foe
// of each monster, then the members, then the tree form's ally and the label. The index must be
// the place the new record takes in _records, since the signal callbacks use it.
void MonsterSpellArena::stage(size_t index, const std::string& name, const std::vector<std::string>& names) {
    Record& record = _records.emplace_back();
    record.name = name;
    record.origin = origin_of(index);
    const auto offset = dummy_offsets.find(name);
    record.dummy_at = record.origin + (offset == dummy_offsets.end() ? DUMMY_OFFSET : offset->second);
    record.pinned = std::find(pinned.begin(), pinned.end(), name) != pinned.end();
    Monster* dummy = add_dummy(record.dummy_at, true);
    record.dummy = engine::NodeRef<Monster>(dummy);
    if (CharacterStats* s = dummy ? dummy->stats() : nullptr) {
        make_dummy_stats(*s);
        // Taken after make_dummy_stats, so the later follow-up compares with the dummy's final
        // starting value and not with its scene's.
        record.heal_base = record.heal_lowest = s->heal_bonus_percent;
        // A single infinite or NaN amount would spoil the running total for the rest of the
        // measure, so such amounts are left out.
        s->took_damage.connect(this, [this, index](double amount) {
            if (std::isfinite(amount)) _records[index].damage += amount;
        });
    }
    const size_t n = names.size();
    // The members get their final count before any is prepared. prepare works out a member's slot
    // from its address in this vector and its callback keeps that slot, so the vector must not be
    // resized or reordered afterwards.
    record.members.resize(n);
    int64_t level = 0;
    double bonus = 0.0;
    for (size_t j = 0; j < n; ++j) {
        Member& member = record.members[j];
        member.name = names[j];
        // Two a row, the rows centred on the origin: a lone monster stands on it.
        const Vec2 at = record.origin + Vec2{-70.0 * static_cast<double>(j % 2),
                                             80.0 * static_cast<double>(j / 2) - 40.0 * static_cast<double>(n / 2)};
        // The tree and rabbit forms measure the monsters at their scene's vitality.
        prepare(index, member, at, form.empty());
        // The label shows the level and bonus of the first member only, whatever the others have.
        // Both stay 0 when that monster could not be built.
        if (j == 0)
            if (Monster* m = member.monster.get())
                if (CharacterStats* s = m->stats()) {
                    level = s->level;
                    bonus = s->damage_bonus;
                }
    }
    if (form == FORM_TREE && name == ally_arena) add_ally(index);
    // The bonus is clamped before the cast because converting a double outside the integer's range
    // is undefined; a bonus that is not finite is shown as 0.
    const std::string text =
        form == FORM_RABBIT
            ? engine::format_text(
                  "%s\nniv %lld, +%lld", name.c_str(), static_cast<long long>(level),
                  std::isfinite(bonus) ? static_cast<long long>(std::clamp(bonus, -1.0e15, 1.0e15)) : 0LL)
            : engine::format_text("%s\nniv %lld", name.c_str(), static_cast<long long>(level));
    marks().label(record.origin + label_offset, text, 18.0);
}

// Does nothing when the ally's scene cannot be built; its report values then stay at 0 and print
// no marker. The brain is taken out before the body enters the scene, and the owning pointer
// destroys it at once.
void MonsterSpellArena::add_ally(size_t index) {
    Record& record = _records[index];
    std::unique_ptr<Monster> body = build_monster(ally);
    if (!body) return;
    // It stays on the healer's side and stands still, so only the healer's spells change it.
    if (Node* brain = body->find_child("AI")) std::unique_ptr<Node> gone = body->remove_child(brain);
    Monster* added = add_unit(std::move(body), record.origin + ALLY_OFFSET);
    record.ally = engine::NodeRef<Monster>(added);
    CharacterStats* s = added ? added->stats() : nullptr;
    if (!s) return;
    // Set after it entered: entering fills vitality to the maximum.
    s->max_vitality = ALLY_VITALITY;
    // Starting at 1500 of 4000 leaves room for 2500 points of healing to show. Regeneration is
    // turned off so that it is not counted as the healer's work.
    s->vitality = ALLY_INJURED;
    s->vitality_regen = 0.0;
    record.ally_last_vitality = s->vitality;
    // Adds up the rises alone. From 1500, the values 1700, 1650, 1750 count 200 + 100 = 300; the
    // loss of 50 only moves the point the next rise is measured from.
    s->vitality_changed.connect(this, [this, index](double vitality, double) {
        Record& r = _records[index];
        if (vitality > r.ally_last_vitality) r.ally_heal += vitality - r.ally_last_vitality;
        r.ally_last_vitality = vitality;
    });
}

// Called once per tick. With a base of 0, readings of -30 at 5 s, -50 at 6 s, -20 at 8 s and 0 at
// 9 s give a lowest of -50, reached at 6 s and over at 9 s. Staying at the same lowest value does
// not move its time, and a partial recovery does not end the malus: the base must be reached
// again.
void MonsterSpellArena::track_heal_malus(Record& r, double heal_bonus_percent, double now) {
    if (!std::isfinite(heal_bonus_percent)) return;
    if (heal_bonus_percent < r.heal_lowest) {
        r.heal_lowest = heal_bonus_percent;
        r.heal_low_at = now;
    } else if (r.heal_low_at >= 0.0 && r.heal_back_at < 0.0 && heal_bonus_percent >= r.heal_base) {
        r.heal_back_at = now;
    }
}

// Shared by the first staging and by respawns. The member must be an element of this record's
// members vector, and the record's dummy must already be set.
void MonsterSpellArena::prepare(size_t index, Member& member, Vec2 at, bool count_rises) {
    Monster* monster = add_unit(build_monster(member.name), at);
    member.monster = engine::NodeRef<Monster>(monster);
    member.caster = engine::NodeRef<Node>(monster ? PlayerSpellCaster::of(monster) : nullptr);
    // A replacement starts with no cooldown history. Otherwise the old monster's last readings
    // could hide the new one's first cast.
    member.last_cooldowns.clear();
    Record& record = _records[index];
    // Marks the name as unusable, so respawn_dead does not try to build it again at every tick.
    if (!monster) {
        member.missing = true;
        return;
    }
    record.staged = true;
    wake(this, monster, record.dummy.get());
    CharacterStats* stats = monster->stats();
    if (!stats || !count_rises) return;
    // Room to regain vitality: any rise is a heal or a life steal.
    stats->vitality_regen = 0.0;
    // Half vitality, for example 400 of 800, lets a monster gain as well as lose. The starting
    // value is stored before the signal is connected, so this set-up change is not itself counted
    // as a gain.
    stats->vitality = stats->max_vitality / 2.0;
    member.last_vitality = stats->vitality;
    // The callback keeps the member's position, not its address, and looks it up again through
    // _records at each change.
    const size_t slot = static_cast<size_t>(&member - record.members.data());
    stats->vitality_changed.connect(this, [this, index, slot](double vitality, double) {
        Member& m = _records[index].members[slot];
        if (vitality > m.last_vitality) _records[index].stolen += vitality - m.last_vitality;
        m.last_vitality = vitality;
    });
}

// A member is replaced when its node is gone or its stats say it is dead. The new one appears on
// the arena's origin, whatever place the first one had, and the respawn is counted only if the new
// monster was really made.
void MonsterSpellArena::respawn_dead(size_t index) {
    Record& r = _records[index];
    for (Member& member : r.members) {
        Monster* m = member.monster.get();
        const CharacterStats* s = m ? m->stats() : nullptr;
        if (member.missing || (m && s && !s->is_dead)) continue;
        // The fresh one keeps its scene's vitality: its rises are no heal to count.
        prepare(index, member, r.origin, false);
        if (member.monster.valid()) count_cast(r, RESPAWN_NAME);
    }
}

// A plain search is used instead of a map so that the report lists spells in the order they were
// first seen. Respawns go through the same list under their own name.
void MonsterSpellArena::count_cast(Record& record, const std::string& spell_name) {
    for (auto& [name, count] : record.casts)
        if (name == spell_name) {
            ++count;
            return;
        }
    record.casts.emplace_back(spell_name, 1);
}

void MonsterSpellArena::fixed_update(double delta) {
    SandboxScene::fixed_update(delta);
    tick();
}

// Respawns come first, so a replacement's cooldowns are already read in the same tick. Pinned
// dummies are put back next, undoing whatever moved them since the last step.
void MonsterSpellArena::tick() {
    for (size_t index = 0; index < _records.size(); ++index) {
        if (respawn) respawn_dead(index);
        Record& r = _records[index];
        if (r.pinned)
            if (Monster* d = r.dummy.get()) d->set_position(r.dummy_at);
        for (Member& member : r.members) {
            auto* caster = dynamic_cast<PlayerSpellCaster*>(member.caster.get());
            if (!caster) continue;
            const std::vector<SpellRef>& slots = caster->slots();
            for (size_t i = 0; i < slots.size(); ++i) {
                const int slot = static_cast<int>(i);
                // A cooldown normally falls, so a rise above the last reading means a new cast.
                // Readings of 0, 3.0, 2.9, 0, 3.0 count two casts. CAST_RISE keeps tiny
                // differences from counting. The last reading is updated even for an empty slot,
                // and a slot not seen before starts at 0.
                const double left = caster->cooldown_left(slot);
                double& seen = member.last_cooldowns[slot];
                if (slots[i] && left > seen + CAST_RISE) count_cast(r, slots[i]->spell_name);
                seen = left;
            }
        }
        if (form == FORM_RABBIT) {
            // No track record here: only how far the dummy's healing fell and when it came back.
            if (const CharacterStats* d = r.dummy.valid() ? r.dummy.get()->stats() : nullptr)
                track_heal_malus(r, d->heal_bonus_percent,
                                 tree() ? static_cast<double>(tree()->clock().ticks_msec()) / 1000.0 : 0.0);
            continue;
        }
        if (Monster* a = r.ally.get())
            if (const CharacterStats* s = a->stats()) r.ally_armor = std::max(r.ally_armor, s->armor);
        if (const CharacterStats* d = r.dummy.valid() ? r.dummy.get()->stats() : nullptr) {
            // These minima start at 0, so they record only values below zero; a bonus on the dummy
            // leaves no trace. markers_of relies on this and takes 0 as nothing seen.
            r.min_speed = std::min(r.min_speed, d->movement_speed_percent);
            r.min_armor = std::min(r.min_armor, d->armor);
            if (track_damage_debuff && form != FORM_TREE) r.min_dmg = std::min(r.min_dmg, d->damage_bonus_percent);
        }
        // Holds each member whose node still exists, even one already dead, so summons that
        // outlive their master's death still count while its body remains.
        std::vector<const Node*> living;
        for (const Member& member : r.members)
            if (Monster* m = member.monster.get()) {
                living.push_back(m);
                if (const CharacterStats* s = m->stats(); s && track_rage)
                    r.rage = std::max(r.rage, s->damage_bonus_percent);
            }
        if (living.empty() || !tree()) continue;
        int alive = 0;
        // A summon is tied to its arena through the summoner its AI remembers, not through its
        // position, so arenas close together do not mix their counts. The record keeps the highest
        // number alive at once: 2, then 3, then 1 gives 3, not 6.
        for (Node* unit : tree()->nodes_in_group("enemies")) {
            const auto* ai = dynamic_cast<const MonsterAI*>(unit->find_child("AI"));
            const CharacterStats* s = CharacterStats::of(unit);
            if (ai && s && !s->is_dead && std::find(living.begin(), living.end(), ai->summoner.get()) != living.end())
                ++alive;
        }
        r.max_summons = std::max(r.max_summons, alive);
    }
}

std::string MonsterSpellArena::markers_of(const Record& r) const {
    std::vector<std::string> marks;
    if (r.min_speed < 0.0) marks.push_back(engine::format_text("vitesse mannequin min %+.0f %%", r.min_speed));
    if (r.min_armor < 0.0) marks.push_back(engine::format_text("armure mannequin min %+.0f", r.min_armor));
    if (r.max_summons > 0) marks.push_back(engine::format_text("invocations vivantes max %d", r.max_summons));
    // The tree form reports the ally and words the damage buff as rage. The other branch adds
    // regained vitality and the dummy's damage loss, which the tree form does not collect.
    if (form == FORM_TREE) {
        if (r.ally_heal > 0.0 || r.ally_armor > 0.0)
            marks.push_back(engine::format_text("allié soigné de %.0f, armure max %.0f", r.ally_heal, r.ally_armor));
        if (r.rage > 0.0) marks.push_back(engine::format_text("rage +%.0f %% dégâts", r.rage));
    } else {
        if (r.stolen > 0.0) marks.push_back(engine::format_text("%s %.0f", stolen_text.c_str(), r.stolen));
        if (r.min_dmg < 0.0) marks.push_back(engine::format_text("dégâts mannequin min %+.0f %%", r.min_dmg));
        if (r.rage > 0.0) marks.push_back(engine::format_text("buff +%.0f %% dégâts", r.rage));
    }
    std::string joined;
    for (const std::string& m : marks) joined += (joined.empty() ? "" : ", ") + m;
    return joined;
}

namespace {

// Gives the casts in stored order, such as "A x3, B x1", or an empty text when none was counted.
std::string casts_of(const MonsterSpellArena::Record& r) {
    std::string casts;
    for (const auto& [name, count] : r.casts) {
        if (!casts.empty()) casts += ", ";
        casts += engine::format_text("%s x%d", name.c_str(), count);
    }
    return casts;
}

}  // namespace

std::string MonsterSpellArena::rabbit_report() const {
    std::string out = engine::format_text("===== DPS mesuré sur %.0f s (avant armure) =====\n", _duration);
    for (const Record& r : _records) {
        if (!r.staged) continue;
        out +=
            engine::format_text("%-18s %6.0f dps   | %s\n", r.name.c_str(), r.damage / _duration, casts_of(r).c_str());
        // Printed only when the healing bonus really fell below its base. The time runs from the
        // first moment at the lowest value to the return to the base; -1.0 means that no return
        // was seen.
        if (r.heal_lowest < r.heal_base)
            out += engine::format_text("    malus soins : %+.0f %% -> %+.0f %%, retour à la normale après %.1f s\n",
                                       r.heal_base, r.heal_lowest,
                                       r.heal_back_at >= 0.0 ? r.heal_back_at - r.heal_low_at : -1.0);
    }
    return out;
}

std::string MonsterSpellArena::report_text() const {
    if (form == FORM_RABBIT) return rabbit_report();
    std::string out = engine::format_text(
        form == FORM_TREE
            ? "===== %s : %.0f s de combat (dégâts avant armure, sans le bonus fixe des monstres) =====\n"
            : "===== %s : %.0f s de combat (dégâts avant armure, bonus fixe des monstres compris) =====\n",
        heading.c_str(), _duration);
    for (const Record& r : _records) {
        if (!r.staged) continue;
        const std::string casts = casts_of(r);
        // The rate is the total divided by the set duration: 6400 damage over 32 s prints 200. The
        // same name_width pads the empty name of the marker line below, which keeps it under the
        // figures.
        out += engine::format_text("%-*s %6.0f dps | %s\n", name_width, r.name.c_str(), r.damage / _duration,
                                   casts.c_str());
        const std::string marks = markers_of(r);
        if (!marks.empty()) out += engine::format_text("%-*s        -> %s\n", name_width, "", marks.c_str());
    }
    return out;
}

std::string MonsterSpellArena::weakness_report() const {
    std::string out =
        "===== Faiblesses des Quellith (1000 de dégâts après armure ; critique = jet x2 avant résistance) =====";
    for (const std::string& name : weakness_table) {
        // Read from the stored scene, never added: no statistics of the tree touch it.
        std::unique_ptr<Monster> boss = build_monster(name);
        // A boss that cannot be built, or has no stats, is left out of the table. The built one is
        // owned by this loop turn and destroyed at its end.
        const CharacterStats* s = boss ? boss->stats() : nullptr;
        if (!s) continue;
        // Each factor is applied to a hit of 1000, so a factor of 0.75 prints 750. The critical
        // column passes the already doubled roll, 2000, along with its multiplier of 2.
        out += engine::format_text(
            "\n%-20s mêlée %.0f, distance %.0f, poison %.0f, critique x2 (2000) -> %.0f | PV %.0f, armure %.0f",
            name.c_str(), 1000.0 * s->resistance_factor("melee_resistance_percent"),
            1000.0 * s->resistance_factor("ranged_resistance_percent"),
            1000.0 * s->resistance_factor("poison_resistance_percent"), s->resist_crit_roll(2000.0, 2.0),
            s->max_vitality, s->armor);
    }
    return out;
}

// The flag keeps the report to a single printing. Output is flushed before quitting so that the
// whole text is out by then; without --auto the scene stays open after the report.
void MonsterSpellArena::finish() {
    if (_reported) return;
    _reported = true;
    const std::string text = report_text();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (_auto_quit) quit(0);
}

void MonsterSpellArena::register_class(engine::ClassRegistry& registry) {
    using A = MonsterSpellArena;
    // Builds the getter and setter of a vector field from a member pointer. A vector that is not
    // finite is ignored and the old value stays, which keeps bad positions out of the layout and
    // the camera.
    auto vec_field = [](Vec2 A::*member) {
        return std::pair{[member](const A& a) { return a.*member; },
                         [member](A& a, Vec2 v) {
                             if (v.is_finite()) a.*member = v;
                         }};
    };
    auto [oc_get, oc_set] = vec_field(&A::overview_center);
    auto [sp_get, sp_set] = vec_field(&A::spacing);
    auto [fo_get, fo_set] = vec_field(&A::focus_offset);
    auto [fm_get, fm_set] = vec_field(&A::focus_miss);
    auto [lo_get, lo_set] = vec_field(&A::label_offset);
    auto [fr_get, fr_set] = vec_field(&A::first_origin);
    registry.add_class<A>("MonsterSpellArena", "WorldNode")
        .field(
            "monsters", [](const A& a) { return names_of(a.monsters); },
            [](A& a, engine::Variant v, std::string& error) { return read_names(v, a.monsters, error); })
        .field(
            "arenas",
            [](const A& a) {
                engine::Variant list = engine::Variant::array();
                for (const auto& [name, names] : a.arenas)
                    list.push_back({{"name", name}, {"monsters", names_of(names)}});
                return list;
            },
            [](A& a, engine::Variant v, std::string& error) {
                if (!v.is_array()) {
                    error = "liste d'arènes attendue";
                    return false;
                }
                a.arenas.clear();
                for (const auto& entry : v) {
                    std::vector<std::string> names;
                    // The tests run from left to right, so a key is read only after it is known to
                    // exist, and read_names comes last to fill the names. Its own message is
                    // replaced by one that describes the whole entry.
                    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
                        !entry.contains("monsters") || !read_names(entry["monsters"], names, error)) {
                        error = "arène : nom et liste de monstres attendus";
                        return false;
                    }
                    a.arenas.push_back({entry["name"].get<std::string>(), names});
                }
                return true;
            })
        .field(
            "heading", [](const A& a) { return a.heading; }, [](A& a, std::string v) { a.heading = std::move(v); })
        .field(
            "duration", [](const A& a) { return a._duration; },
            [](A& a, double v) {
                // Keeps _duration above zero and finite, which the divisions in both reports need.
                // Refused values leave the current duration in place.
                if (std::isfinite(v) && v > 0.0) a._duration = std::min(v, MAX_DURATION);
            })
        .field(
            "per_row", [](const A& a) { return a.per_row; }, [](A& a, int v) { a.per_row = std::clamp(v, 1, 16); })
        .field("spacing", sp_get, sp_set)
        .field("first_origin", fr_get, fr_set)
        .field(
            "form", [](const A& a) { return a.form; },
            [](A& a, std::string v, std::string& error) {
                if (v != "" && v != FORM_TREE && v != FORM_RABBIT) {
                    error = "form : « tree » ou « rabbit » attendu";
                    return false;
                }
                a.form = std::move(v);
                return true;
            })
        .field(
            "ally_arena", [](const A& a) { return a.ally_arena; },
            [](A& a, std::string v) { a.ally_arena = std::move(v); })
        .field(
            "ally", [](const A& a) { return a.ally; }, [](A& a, std::string v) { a.ally = std::move(v); })
        .field("overview_center", oc_get, oc_set)
        .field(
            "overview_zoom", [](const A& a) { return a.overview_zoom; },
            [](A& a, double v) {
                if (std::isfinite(v) && v > 0.0) a.overview_zoom = v;
            })
        .field("focus_offset", fo_get, fo_set)
        .field(
            "focus_zoom", [](const A& a) { return a.focus_zoom; },
            [](A& a, double v) {
                if (std::isfinite(v) && v > 0.0) a.focus_zoom = v;
            })
        .field("focus_miss", fm_get, fm_set)
        .field("label_offset", lo_get, lo_set)
        .field(
            "name_width", [](const A& a) { return a.name_width; },
            [](A& a, int v) { a.name_width = std::clamp(v, 1, 64); })
        .field(
            "track_damage_debuff", [](const A& a) { return a.track_damage_debuff; },
            [](A& a, bool v) { a.track_damage_debuff = v; })
        .field(
            "track_rage", [](const A& a) { return a.track_rage; }, [](A& a, bool v) { a.track_rage = v; })
        .field(
            "stolen_text", [](const A& a) { return a.stolen_text; },
            [](A& a, std::string v) { a.stolen_text = std::move(v); })
        .field(
            "only_mode", [](const A& a) { return a.only_mode; },
            [](A& a, std::string v, std::string& error) {
                if (v != "" && v != "filter" && v != "replace") {
                    error = "only_mode : « filter » ou « replace » attendu";
                    return false;
                }
                a.only_mode = std::move(v);
                return true;
            })
        .field(
            "respawn", [](const A& a) { return a.respawn; }, [](A& a, bool v) { a.respawn = v; })
        .field(
            "dummy_offsets",
            [](const A& a) {
                engine::Variant map = engine::Variant::object();
                for (const auto& [name, at] : a.dummy_offsets) map[name] = {at.x, at.y};
                return map;
            },
            [](A& a, engine::Variant v, std::string& error) {
                if (!v.is_object()) {
                    error = "table nom -> décalage attendue";
                    return false;
                }
                a.dummy_offsets.clear();
                for (const auto& [name, at] : v.items()) {
                    // An entry that is not a pair of numbers is skipped without an error, so its
                    // arena falls back to DUMMY_OFFSET.
                    if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number()) continue;
                    const Vec2 p{at[0].get<double>(), at[1].get<double>()};
                    if (p.is_finite()) a.dummy_offsets[name] = p;
                }
                return true;
            })
        .field(
            "pinned", [](const A& a) { return names_of(a.pinned); },
            [](A& a, engine::Variant v, std::string& error) { return read_names(v, a.pinned, error); })
        .field(
            "weakness_table", [](const A& a) { return names_of(a.weakness_table); },
            [](A& a, engine::Variant v, std::string& error) { return read_names(v, a.weakness_table, error); })
        .field(
            "shot_times",
            [](const A& a) {
                engine::Variant list = engine::Variant::array();
                for (double t : a.shot_times) list.push_back(t);
                return list;
            },
            [](A& a, engine::Variant v, std::string& error) {
                if (!v.is_array()) {
                    error = "liste de secondes attendue";
                    return false;
                }
                a.shot_times.clear();
                // Times that are not numbers, not positive or too long are dropped, then the rest
                // are sorted: [5, -1, 2] becomes [2, 5]. If none is left the list is empty, and
                // set_options reads the time and focus options as usual.
                for (const auto& t : v)
                    if (t.is_number() && t.get<double>() > 0.0 && t.get<double>() <= SandboxOptions::MAX_SECONDS)
                        a.shot_times.push_back(t.get<double>());
                std::sort(a.shot_times.begin(), a.shot_times.end());
                return true;
            })
        .field(
            "shot_pattern", [](const A& a) { return a.shot_pattern; },
            [](A& a, std::string v, std::string& error) {
                // One whole-number conversion and nothing else a printf would read.
                const size_t at = v.find('%');
                // In "arena_%03d.png" the percent sign is at 6, the digits at 7 and 8 are skipped,
                // and the letter found at 9 must be d. Without a percent sign the position stays
                // npos, so the loop does not run and the next test refuses the pattern.
                size_t end = at == std::string::npos ? at : at + 1;
                while (end < v.size() && std::isdigit(static_cast<unsigned char>(v[end]))) ++end;
                // The pattern is used as a format with one number, so "%s", a second percent sign
                // as in "%d_%d", or none at all is refused. A slash is refused too, which keeps
                // the pattern a plain file name.
                if (at == std::string::npos || end >= v.size() || v[end] != 'd' ||
                    v.find('%', end) != std::string::npos || v.find('/') != std::string::npos) {
                    error = "motif de capture : un seul %d attendu";
                    return false;
                }
                a.shot_pattern = std::move(v);
                return true;
            })
        .field(
            "shot_factor", [](const A& a) { return a.shot_factor; },
            [](A& a, double v) {
                if (std::isfinite(v) && v > 0.0 && v <= 1000.0) a.shot_factor = v;
            });
}

}  // namespace velmora::game
