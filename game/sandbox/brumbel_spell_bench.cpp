/*
 * Tries out one class's spells with a caster and a dummy, and reports what it measures. Each cast
 * starts from a fixed caster position with the dummy at a distance suited to the spell; that
 * distance is kept in _distance, so extras() relies on before_cast() having run for the same
 * spell. Data checks come before the loop, and draw shares and level scaling are reported at the
 * end.
 */
#include "game/sandbox/brumbel_spell_bench.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/monster/monster.hpp"

namespace velmora::game {

BrumbelSpellBench::BrumbelSpellBench()
    : ClassSpellBench("BrumbelSpellBench",
                      {"Spells/Class/Brumbel/BrumbelSpellbook",
                       {"armor", "damage_bonus_percent", "movement_speed_percent", "cooldown_reduction_percent",
                        "life_steal_bonus_percent", "melee_resistance_percent", "ranged_resistance_percent",
                        "damage_dealt_percent"},
                       100000.0,
                       {420.0, 300.0},
                       24,
                       false,
                       " | %d coup(s) = %.0f",
                       false}) {}

// A spell without a positive range uses NEAR. Otherwise the dummy stands at 60 % of the range,
// capped at NEAR: a range of 100 gives 60, or NEAR if that is smaller.
double BrumbelSpellBench::distance_for(const SpellData& spell) {
    return spell.cast_range <= 0.0 ? NEAR : std::min(NEAR, 0.6 * spell.cast_range);
}

void BrumbelSpellBench::before_loop() {
    for (const SpellRef& spell : book()->spells)
        if (spell && spell->icon.empty()) report("ICONE MANQUANTE : " + spell->spell_name);
    const engine::Variant& entry = ClassTable::classes()["brumbel"];
    if (entry.is_object() && entry.contains("starting_spells"))
        for (const auto& path : entry["starting_spells"]) {
            // An entry that is not a string becomes empty and is skipped; only a written path that
            // fails to load is reported.
            const std::string written = path.is_string() ? path.get<std::string>() : std::string();
            if (!written.empty() && !SpellData::load(written)) report("SORT DE DEPART INTROUVABLE : " + written);
        }
}

void BrumbelSpellBench::before_cast(const SpellData& spell) {
    Monster* c = caster();
    Monster* d = dummy();
    // With either fighter absent _distance keeps its earlier value, which does no harm since
    // extras() returns early in the same case.
    if (!c || !d) return;
    c->set_position(CASTER_AT);
    // The learning level with its level-up bonuses, replayed from level 1.
    if (CharacterStats* s = c->stats()) s->sync_level(spell.level_required);
    _distance = distance_for(spell);
    d->set_position(CASTER_AT + engine::Vec2{_distance, 0.0});
}

// The wait grows with the cast time: 1.5 gives 1.9.
double BrumbelSpellBench::wait_after(const SpellData& spell) const { return spell.cast_time + 0.4; }

std::string BrumbelSpellBench::extras(const SpellData&) {
    const Monster* c = caster();
    const Monster* d = dummy();
    if (!c || !d) return {};
    const double now = (d->position() - c->position()).length();
    // Only a gap changed by more than one unit is reported, whether it grew or shrank and
    // whichever of the two moved. Placed at 60 and ending at 90, it prints "60 -> 90".
    if (std::abs(now - _distance) <= 1.0) return {};
    return engine::format_text(" | distance %.0f -> %.0f", _distance, now);
}

double BrumbelSpellBench::put_back(const SpellData& spell) {
    // Only the caster is returned here; the dummy is placed again by the next before_cast().
    if (Monster* c = caster()) c->set_position(CASTER_AT);
    // After a slowing spell the returned delay outlasts the slow, so a 3.0 slow gives 3.2.
    return spell.slow_percent > 0.0 ? spell.slow_duration + 0.2 : 0.05;
}

void BrumbelSpellBench::start_checks() {
    if (SpellRef dirt = named_spell("souillure")) {
        std::vector<int> counts(dirt->tirage.size(), 0);
        for (int i = 0; i < DRAWS; ++i) {
            const std::vector<int32_t> faces = dirt->draw_faces();
            // Only the first face of each draw is counted, and an empty draw or an index outside
            // the table adds to no share.
            if (!faces.empty() && faces[0] >= 0 && static_cast<size_t>(faces[0]) < counts.size()) ++counts[faces[0]];
        }
        std::string shares;
        for (size_t i = 0; i < counts.size(); ++i) {
            if (!shares.empty()) shares += ", ";
            const std::string name = dirt->tirage[i] ? dirt->tirage[i]->spell_name : std::string("?");
            // Dividing by 200 yields a percentage for 20000 draws, where 5000 hits print 25.0, so
            // the divisor must change together with DRAWS.
            shares += engine::format_text("%s %.1f %%", name.c_str(), counts[i] / 200.0);
        }
        report("Souillure : " + shares);
    }
    for (const char* name : {"picole", "stabilisation"}) {
        const SpellRef spell = named_spell(name);
        if (!spell) continue;
        // The speed comes from the first linked spell, or is 0 without one, and is not multiplied
        // by the level ratio below.
        const double speed = !spell->also_cast.empty() && spell->also_cast[0]
                                 ? spell->also_cast[0]->stat_amount("movement_speed_percent")
                                 : 0.0;
        for (int64_t level : {static_cast<int64_t>(spell->level_required), int64_t{60}, int64_t{100}}) {
            // Growth is linear from level 1, where the ratio is 1.0. At 2 % per level, level 60
            // gives 1 + 0.02 * 59 = 2.18.
            const double ratio = 1.0 + spell->scaling_percent_per_level / 100.0 * static_cast<double>(level - 1);
            report(engine::format_text("%s niveau %d : armure %+.0f, résist. %+.1f %%, vitesse %+.1f %% (fixe)",
                                       spell->spell_name.c_str(), static_cast<int>(level),
                                       spell->stat_amount("armor_bonus") * ratio,
                                       spell->stat_amount("melee_resistance_percent") * ratio, speed));
        }
    }
    // Reached even when a named spell is not found, since each check above merely skips itself.
    done();
}

}  // namespace velmora::game
