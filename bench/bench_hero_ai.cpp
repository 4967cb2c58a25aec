// The hero AI's share of a server frame: 500 heroes (250 leaders with two each) among 200
// monsters that fight them, in one 4,000 px zone. One iteration is every hero deciding
// once; the figures are decisions per second and, since a hero decides every 0.15 s, the
// share of a 25 ms server frame its decisions take (goal: under 10 %). The run fails, with a
// line, when the heroes' last decisions cast nothing: their figure would be that of idle heroes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/spell_data.hpp"
#include "game/hero/hero_ai.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/player/player_character.hpp"

using namespace velmora;

namespace {

constexpr double ZONE_SIZE = 4000.0;
constexpr int LEADERS = 250;
constexpr int MONSTERS = 200;
constexpr double FRAME_MS = 25.0;

struct World {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::Random random{41};
    std::vector<game::HeroAI*> heroes;
    std::vector<game::PlayerCharacter*> leaders;

    World() {
        game::UnitGrid::install_pack_of(&game::MonsterAI::pack_of);
        auto bolt = std::make_shared<game::SpellData>();
        bolt->cast_range = 250.0;
        bolt->damage_min = 5.0;
        bolt->damage_max = 8.0;
        bolt->aoe_radius = 40.0;
        auto heal = std::make_shared<game::SpellData>();
        heal->spell_type = game::SpellType::HEAL;
        heal->cast_range = 200.0;
        auto ward = std::make_shared<game::SpellData>();
        ward->spell_type = game::SpellType::BUFF;
        ward->set_stat_amount("armor", 10.0);
        std::vector<game::PlayerCharacter*> all;
        for (int i = 0; i < LEADERS; ++i) {
            auto* l =
                tree.root()->add_child(std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(i + 2)));
            l->add_to_group("player");
            l->add_to_group("allies");
            l->set_position(point());
            leaders.push_back(l);
            for (int slot = 0; slot < 2; ++slot) {
                auto* h = tree.root()->add_child(std::make_unique<game::PlayerCharacter>(
                    "Hero_" + std::to_string(i + 2) + "_" + std::to_string(slot)));
                h->set_meta("hero_owner_peer", i + 2);
                h->set_meta("hero_slot", slot);
                h->add_to_group("hero");
                h->add_to_group("allies");
                h->set_position(l->position() + engine::Vec2{slot ? 45.0 : -45.0, 25.0});
                h->spell_slots = {bolt, heal, ward, nullptr, nullptr, nullptr};
                auto ai = std::make_unique<game::HeroAI>();
                ai->hero = engine::NodeRef<game::PlayerCharacter>(h);
                ai->leader = engine::NodeRef<game::PlayerCharacter>(l);
                ai->slot = slot;
                ai->stance = (i + slot) % 4 == 0   ? "ranged"
                             : (i + slot) % 4 == 1 ? "healer"
                             : (i + slot) % 4 == 2 ? "tank"
                                                   : "melee";
                heroes.push_back(h->add_child(std::move(ai)));
                all.push_back(h);
            }
        }
        for (auto* c : tree.nodes_in_group("allies"))
            if (auto* s = game::CharacterStats::of(c)) s->max_vitality = s->vitality = 1e9;
        for (int i = 0; i < MONSTERS; ++i) {
            auto m = std::make_unique<game::Monster>("Monster_" + std::to_string(i + 1));
            m->add_to_group("enemies");
            m->set_position(leaders[static_cast<size_t>(i) % leaders.size()]->position() + engine::Vec2{80.0, 0.0});
            auto* s = m->add_child(std::make_unique<game::CharacterStats>());
            s->max_vitality = s->vitality = 1e9;
            m->add_child(std::make_unique<game::MonsterAI>())->forced_aggro = true;
            tree.root()->add_child(std::move(m));
        }
        // The monsters pick their foes once, as a fighting frame does.
        tree.process_frame(0.025);
    }
    engine::Vec2 point() { return {random.range_real(0, ZONE_SIZE), random.range_real(0, ZONE_SIZE)}; }

    // Every hero decides once, 0.15 s after the last pass.
    void decide_all() {
        clock.advance_msec(150);
        game::UnitGrid::of(tree).rebuild();
        for (game::HeroAI* ai : heroes) ai->decide();
    }
    // The 0.15 s of cooldowns a server's frames run between two decisions (outside the timing:
    // only the decisions are measured, but without it a hero casts once and then only walks).
    void cool_down() {
        for (game::HeroAI* ai : heroes)
            if (auto* caster = game::PlayerSpellCaster::of(ai->hero.get()))
                for (int slot = 0; slot < game::HeroAI::SPELL_SLOTS; ++slot)
                    caster->set_cooldown(slot, std::max(0.0, caster->cooldown_left(slot) - 0.15));
    }
};

void BM_HeroDecisions(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.decide_all();
        state.PauseTiming();
        world.cool_down();
        state.ResumeTiming();
    }
    const double decisions = static_cast<double>(state.iterations()) * static_cast<double>(world.heroes.size());
    state.counters["decisions_per_s"] = benchmark::Counter(decisions, benchmark::Counter::kIsRate);
    state.SetLabel("500 héros, 200 monstres");
}
BENCHMARK(BM_HeroDecisions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The share of a server frame follows from one pass: every hero decides once per
    // 0.15 s, so a 25 ms frame carries a sixth of the heroes' decisions.
    World world;
    constexpr int passes = 20;
    double ms = 0.0;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        world.decide_all();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        world.cool_down();
    }
    const double per_decision = ms / (passes * static_cast<double>(world.heroes.size()));
    const double per_frame =
        per_decision * static_cast<double>(world.heroes.size()) * FRAME_MS / (game::HeroAI::DECISION_INTERVAL * 1000.0);
    std::printf("décisions de héros : %.0f par seconde, %.3f ms par image de 25 ms (%.1f %%)\n", 1000.0 / per_decision,
                per_frame, 100.0 * per_frame / FRAME_MS);
    // What the last pass decided: casts, walks, stops.
    std::map<std::string, int> actions;
    for (game::HeroAI* ai : world.heroes) {
        const std::string& a = ai->last_action();
        ++actions[a.rfind("cast:", 0) == 0 ? "cast" : a.empty() ? "rien" : a];
    }
    std::printf("dernière décision :");
    for (const auto& [action, count] : actions) std::printf(" %s %d", action.c_str(), count);
    std::printf("\n");
    if (actions["cast"] == 0) {
        std::fprintf(stderr, "Échec : aucun héros n'a lancé de sort à sa dernière décision.\n");
        return 1;
    }
    return bench::run_benchmarks(argc, argv);
}
