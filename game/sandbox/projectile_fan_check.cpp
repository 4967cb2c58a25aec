/*
 * Stages one boss against four dummies and measures where its multi-projectile spells land. A
 * coroutine started when the scene is ready narrows the boss's spell list, hooks a counter to each
 * dummy's damage signal, then wakes once per fixed step to watch the cooldown of slot 0. Rises of
 * that cooldown give the volley count, the signals give hits and damage, and both meet in the
 * printed table.
 */
#include "game/sandbox/projectile_fan_check.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/screenshot_schedule.hpp"

namespace velmora::game {

void ProjectileFanCheck::on_ready() {
    // Comes before the task, whose loop waits on `stepped`: without steps it would stay suspended
    // at its first wait.
    enable_steps();
    engine::start_task(this, run(this));
}

engine::Task ProjectileFanCheck::run(ProjectileFanCheck* self) {
    Monster* boss = self->add_unit(build_monster(BOSS), ORIGIN);
    MonsterAI* brain = boss ? boss->ai() : nullptr;
    if (!brain) {
        self->quit(1);
        co_return;
    }
    std::vector<SpellRef> kept;
    for (const SpellRef& s : brain->spells)
        if (s && s->projectile_count > 1) kept.push_back(s);
    if (kept.empty()) {
        report("aucun sort à plusieurs projectiles");
        self->quit(1);
        co_return;
    }
    brain->spells = kept;
    const SpellData& fan = *kept.front();
    report(engine::format_text("Sort testé : %s, %d projectiles, éventail %d°, une touche par volée = %s",
                               fan.spell_name.c_str(), fan.projectile_count,
                               static_cast<int>(fan.projectile_spread_angle),
                               fan.projectile_hit_once_per_volley ? "true" : "false"));
    struct Count {
        int hits = 0;
        double damage = 0.0;
    };
    // Shared with the signal handlers, which can still fire once the coroutine has finished and
    // its locals are gone.
    auto counts = std::make_shared<std::vector<Count>>(std::size(TARGETS));
    for (size_t i = 0; i < std::size(TARGETS); ++i) {
        const engine::Vec2 at = ORIGIN + TARGETS[i].offset;
        Monster* dummy = self->add_dummy(at, true);
        // A dummy that could not be built leaves its row at zero, and index i still pairs the
        // other rows with TARGETS.
        if (!dummy) continue;
        make_dummy_stats(*dummy->stats());
        dummy->stats()->took_damage.connect(self, [counts, i](double amount) {
            (*counts)[i].hits += 1;
            (*counts)[i].damage += amount;
        });
        self->marks().label(at + engine::Vec2{-20.0, 14.0}, TARGETS[i].label, 12.0);
    }
    engine::NodeRef<Monster> boss_ref(boss);
    self->tree()->call_deferred([boss_ref, self] {
        if (Monster* m = boss_ref.get())
            if (CharacterStats* s = m->stats()) s->take_damage(1.0, self);
    });
    auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->set_position(ORIGIN + engine::Vec2{150.0, 0.0});
    camera->make_current();
    if (auto shots = self->options().value("shots")) {
        auto* schedule = self->add_child(std::make_unique<ScreenshotSchedule>());
        schedule->start(*shots, {0.42, 0.55, 0.7}, "fan_%d.png", 100.0);
    }
    int volleys = 0;
    double seen = 0.0;
    PlayerSpellCaster* caster = PlayerSpellCaster::of(boss);
    // Resolved again after each wait, since the caster can go away in between; the loop then ends
    // early and the report prints what was counted so far.
    engine::NodeRef<engine::Node> caster_ref(caster);
    const int steps = static_cast<int>(WATCH * 60.0);
    for (int step = 0; step < steps; ++step) {
        co_await engine::until(self->stepped);
        auto* c = dynamic_cast<PlayerSpellCaster*>(caster_ref.get());
        if (!c) break;
        const double left = c->cooldown_left(0);
        // A cooldown falls between casts, so a rise marks a new volley: 0.0 to 1.5 counts one, 1.5
        // to 1.48 none. The 0.05 margin ignores tiny increases.
        if (left > seen + 0.05) ++volleys;
        seen = left;
    }
    report(engine::format_text("Volées tirées : %d", volleys));
    for (size_t i = 0; i < std::size(TARGETS); ++i) {
        const Count& n = (*counts)[i];
        // The divisor is at least 1, so a watch without a volley prints 0.00 per volley when
        // nothing was hit.
        report(engine::format_text("  %-16s %2d coups (%.2f par volée), %6.0f dégâts", TARGETS[i].label, n.hits,
                                   n.hits / static_cast<double>(std::max(1, volleys)), n.damage));
    }
    if (self->options().flag("--auto")) self->quit(0);
}

}  // namespace velmora::game
