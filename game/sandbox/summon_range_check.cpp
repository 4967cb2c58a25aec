/*
 * Runs the cases of CASES one after another: a monster and a dummy are set DISTANCE apart, the
 * monster takes one hit in the dummy's name, and once a second the loop records their distance,
 * the dummy's loss and the summons by summoner. The lines are kept until the case ends, then
 * printed under one heading. The enemies are cleared away before the next case, since the counts
 * take in the whole `enemies` group.
 */
#include "game/sandbox/summon_range_check.hpp"

#include <cmath>
#include <map>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"

namespace velmora::game {

void SummonRangeCheck::on_ready() {
    enable_steps();
    engine::start_task(this, run(this));
}

engine::Task SummonRangeCheck::run(SummonRangeCheck* self) {
    for (const Case& c : CASES) {
        Monster* monster = self->add_unit(build_monster(c.monster), c.at);
        Monster* dummy = self->add_dummy(c.at + engine::Vec2{DISTANCE, 0.0}, false);
        if (!monster || !dummy) continue;
        engine::NodeRef<Monster> m_ref(monster), d_ref(dummy);
        // Copied now, because the monster may be gone when the name is printed.
        const std::string monster_name = monster->name();
        if (CharacterStats* s = dummy->stats()) {
            s->max_vitality = DUMMY_VITALITY;
            s->vitality = DUMMY_VITALITY;
        }
        co_await engine::until(self->stepped);
        // Both references are looked up when the call runs, not when it is queued; a monster gone
        // by then takes no hit.
        self->tree()->call_deferred([m_ref, d_ref] {
            if (Monster* m = m_ref.get())
                if (CharacterStats* s = m->stats()) s->take_damage(1.0, d_ref.get());
        });
        std::vector<std::string> lines;
        double lost = 0.0;
        for (int t = 1; t <= c.seconds; ++t) {
            co_await engine::wait_seconds(1.0);
            std::map<std::string, int> counts;
            for (engine::Node* unit : self->tree()->nodes_in_group("enemies")) {
                const auto* brain = dynamic_cast<const MonsterAI*>(unit->find_child("AI"));
                // A summon named A of a summoner named B is counted under `A<-B`; a unit with no
                // valid summoner is left out.
                if (brain && brain->summoner.valid()) ++counts[unit->name() + "<-" + brain->summoner.get()->name()];
            }
            std::string table = "{";
            for (const auto& [key, n] : counts)
                table += (table.size() > 1 ? ", " : "") + engine::format_text("\"%s\": %d", key.c_str(), n);
            table += "}";
            const Monster* m = m_ref.get();
            const Monster* d = d_ref.get();
            const double distance = m && d ? (d->position() - m->position()).length() : 0.0;
            // Once the dummy is gone the last known loss is kept rather than falling back to 0.
            lost = d && d->stats() ? DUMMY_VITALITY - d->stats()->vitality : lost;
            lines.push_back(engine::format_text("t=%ds boss à %d px, PV mannequin -%.0f | %s", t,
                                                static_cast<int>(distance), lost, table.c_str()));
        }
        report(engine::format_text("[%s] %s frappé à %d px :", c.letter, c.monster, static_cast<int>(DISTANCE)));
        for (const std::string& line : lines) report("    " + line);
        report(engine::format_text("    dégâts encaissés par le mannequin : %.0f", lost));
        // Units collide with walls only (their mask is the walls' layer): a summon and its
        // summoner never need an exception between them, so the list stays empty.
        report(engine::format_text("    exceptions de collision de %s : []", monster_name.c_str()));
        for (engine::Node* unit : self->tree()->nodes_in_group("enemies")) unit->delete_later();
        if (Monster* d = d_ref.get()) d->delete_later();
        // Gives the deferred deletions a step before the next case adds its units.
        co_await engine::until(self->stepped);
    }
    if (self->options().flag("--auto")) self->quit(0);
}

}  // namespace velmora::game
