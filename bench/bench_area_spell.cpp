// Resolutions per second of an area damage spell over 50 targets standing in a zone of
// 500 monsters, on a server that hosts 1, 5 or 10 such zones. Group scans read the
// per-zone candidate lists, so the first case's cost should follow the zone's size, not
// the world's. The second case adds a frame before every resolution, so it also pays the
// lists' rebuild (once per frame, over both faction groups of the whole world): what a
// real server pays when it casts once a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/spell_data.hpp"
#include "game/net/zone_entity.hpp"

using namespace velmora;

namespace {

constexpr int MONSTERS_PER_ZONE = 500;
constexpr int TARGETS = 50;

class BenchUnit : public engine::WorldNode, public game::CasterBody, public game::ZoneEntity {
public:
    BenchUnit(std::string name, bool enemy) : engine::WorldNode(std::move(name)), _enemy(enemy) {
        stats = add_child(std::make_unique<game::CharacterStats>());
        stats->max_vitality = 1.0e12;
        stats->vitality = 1.0e12;
        // Only what casting costs: no regeneration or buff ageing in the frames.
        stats->set_update_enabled(false);
        add_to_group(enemy ? "enemies" : "allies");
    }
    engine::Vec2 caster_position() const override { return global_position(); }
    void set_caster_position(engine::Vec2 p) override { set_global_position(p); }
    game::CharacterStats* caster_stats() const override { return stats; }
    std::string caster_zone() const override { return current_zone; }
    bool caster_is_dead() const override { return false; }
    int last_direction_index() const override { return 0; }
    void set_last_direction_index(int) override {}
    double cast_lock_timer() const override { return 0.0; }
    void set_cast_lock_timer(double) override {}
    int get_direction_index(engine::Vec2) const override { return 0; }
    void set_animation(const std::string&, int) override {}
    double get_animation_length(const std::string&, int) const override { return 0.0; }
    void interrupt_movement() override {}
    void broadcast_spell_cast(int, engine::Vec2) override {}
    bool caster_is_enemy() const override { return _enemy; }
    engine::Node* effect_parent() const override { return get_parent(); }

    game::CharacterStats* stats = nullptr;

private:
    bool _enemy;
};

struct World {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    game::PlayerSpellCaster* caster = nullptr;
    game::SpellRef spell;

    explicit World(int zones) {
        auto* players = tree.root()->add_child(std::make_unique<engine::Node>("Players"));
        auto* monsters = tree.root()->add_child(std::make_unique<engine::Node>("Monsters"));
        auto hero = std::make_unique<BenchUnit>("Player_2", false);
        hero->current_zone = "Scenes/zone/z0";
        caster = hero->add_child(std::make_unique<game::PlayerSpellCaster>());
        players->add_child(std::move(hero));
        game::CastWorld::of(caster)->force_online(true);
        // Every zone shares the same coordinates, as hosted zones do: only the zone path
        // keeps the other zones' monsters out of the area.
        for (int z = 0; z < zones; ++z) {
            for (int i = 0; i < MONSTERS_PER_ZONE; ++i) {
                auto m = std::make_unique<BenchUnit>("Monster_" + std::to_string(z * MONSTERS_PER_ZONE + i), true);
                m->current_zone = "Scenes/zone/z" + std::to_string(z);
                const double x = i < TARGETS ? 100.0 + (i % 10) * 5.0 : 400.0 + (i % 40) * 30.0;
                const double y = i < TARGETS ? (i / 10) * 5.0 : 300.0 + (i / 40) * 30.0;
                m->set_position({x, y});
                monsters->add_child(std::move(m));
            }
        }
        auto s = std::make_shared<game::SpellData>();
        s->resource_path = "Spells/Bench/souffle";
        s->spell_name = "Souffle";
        s->damage_min = s->damage_max = 10.0;
        s->aoe_radius = 60.0;
        spell = s;
    }

    // Monsters whose vitality the resolutions took some of.
    int hurt() const {
        const engine::Node* monsters = tree.root()->find_child("Monsters");
        int n = 0;
        for (int i = 0; i < monsters->child_count(); ++i)
            if (auto* u = dynamic_cast<BenchUnit*>(monsters->child(i));
                u && u->stats->vitality < u->stats->max_vitality)
                ++n;
        return n;
    }
};

// Stops the run unless the resolutions hit exactly the 50 targets of the first zone.
void check_hits(benchmark::State& state, const World& world) {
    const int hurt = world.hurt();
    state.counters["targets"] = hurt;
    if (hurt != TARGETS)
        state.SkipWithError(
            ("le sort a touché " + std::to_string(hurt) + " monstres au lieu de " + std::to_string(TARGETS)).c_str());
}

void BM_AreaSpellResolution(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.caster->damage_tick(world.spell, {120.0, 10.0});
    state.SetItemsProcessed(state.iterations());
    check_hits(state, world);
    state.counters["world_monsters"] = static_cast<double>(state.range(0) * MONSTERS_PER_ZONE);
}
BENCHMARK(BM_AreaSpellResolution)->Arg(1)->Arg(5)->Arg(10);

void BM_AreaSpellOncePerFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        world.clock.advance_msec(16);
        world.tree.process_frame(0.016);
        world.caster->damage_tick(world.spell, {120.0, 10.0});
    }
    state.SetItemsProcessed(state.iterations());
    check_hits(state, world);
}
BENCHMARK(BM_AreaSpellOncePerFrame)->Arg(1)->Arg(5)->Arg(10);

}  // namespace

VELMORA_BENCH_MAIN()
