// The monsters' share of a server frame. The nearest-foe question of 200 fighting monsters
// against 250 or 750 foes, asked the old way (a walk over every foe for every monster) and
// through the per-frame unit grid; then whole frames of 500 awake monsters with their AI
// and bodies among 250 players in 10 zones; and the position sync a peer receives, from
// the size of one sync call as the session sends it and the send rates (15 Hz for monsters
// within the wake radius of the peer's avatar while they move, 1 Hz beyond and while still).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/spell_data.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/zone_entity.hpp"

using namespace velmora;

namespace {

constexpr double ZONE_SIZE = 4000.0;

class Foe : public engine::WorldNode, public game::ZoneEntity {
public:
    Foe() : engine::WorldNode("Joueur") {
        stats = add_child(std::make_unique<game::CharacterStats>());
        add_to_group("allies");
    }
    game::CharacterStats* stats = nullptr;
};

struct World {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::Random random{7};
    std::vector<game::Monster*> monsters;
    std::vector<Foe*> foes;

    World(int monster_count, int foe_count) {
        game::UnitGrid::install_pack_of(&game::MonsterAI::pack_of);
        auto spell = std::make_shared<game::SpellData>();
        spell->cast_range = 60.0;
        for (int i = 0; i < foe_count; ++i) {
            Foe* f = tree.root()->add_child(std::make_unique<Foe>());
            f->set_position(point());
            f->stats->max_vitality = f->stats->vitality = 1e9;
            foes.push_back(f);
        }
        for (int i = 0; i < monster_count; ++i) {
            auto m = std::make_unique<game::Monster>("Monster_" + std::to_string(i + 1));
            m->add_to_group("enemies");
            m->set_position(point());
            auto* s = m->add_child(std::make_unique<game::CharacterStats>());
            s->max_vitality = s->vitality = 1e9;
            auto* ai = m->add_child(std::make_unique<game::MonsterAI>());
            ai->spells = {spell};
            ai->forced_aggro = true;  // fighting: they think every frame
            monsters.push_back(tree.root()->add_child(std::move(m)));
        }
    }
    engine::Vec2 point() { return {random.range_real(0, ZONE_SIZE), random.range_real(0, ZONE_SIZE)}; }
};

// The old question: every monster walks every foe.
void BM_NearestFoeScan(benchmark::State& state) {
    World world(200, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (game::Monster* m : world.monsters) {
            const engine::Vec2 at = m->position();
            engine::Node* best = nullptr;
            double best_d = std::numeric_limits<double>::infinity();
            for (engine::Node* n : world.tree.nodes_in_group("allies")) {
                auto* f = static_cast<Foe*>(n);
                const game::CharacterStats* s = game::CharacterStats::of(f);
                if (!s || s->is_dead || s->is_invisible()) continue;
                const double d = f->position().distance_to(at);
                if (d < best_d) {
                    best_d = d;
                    best = f;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetLabel("200 monstres, une passe par image");
}
BENCHMARK(BM_NearestFoeScan)->Arg(250)->Arg(750)->Unit(benchmark::kMillisecond);

// The grid: filed once a frame, then one radius question per monster.
void BM_NearestFoeGrid(benchmark::State& state) {
    World world(200, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        game::UnitGrid& grid = game::UnitGrid::of(world.tree);
        grid.rebuild();
        for (game::Monster* m : world.monsters)
            benchmark::DoNotOptimize(
                grid.nearest("allies", "", m->position(), 150.0, [](const game::UnitGrid::Unit& u) {
                    return u.stats && !u.stats->is_dead && !u.stats->is_invisible();
                }));
    }
    state.SetLabel("200 monstres, une passe par image");
}
BENCHMARK(BM_NearestFoeGrid)->Arg(250)->Arg(750)->Unit(benchmark::kMillisecond);

// Whole frames: 500 fighting monsters (AI every frame, bodies every physics step) among
// 250 players; goal under 25 % of a 25 ms frame.
void BM_ServerMonsterFrame(benchmark::State& state) {
    World world(500, 250);
    for (auto _ : state) {
        world.clock.advance_msec(25);
        world.tree.process_fixed(0.025);
        world.tree.process_frame(0.025);
    }
    state.SetLabel("500 monstres, 250 joueurs");
}
BENCHMARK(BM_ServerMonsterFrame)->Unit(benchmark::kMillisecond);

// Bytes per peer of monster sync: the encoded call times its rate. Before: the whole
// self-describing frame with double coordinates, 15 Hz for every monster of the zone.
// After: the frame the session sends once the connection knows the route (its id in place
// of path and method, float32 coordinates), 15 Hz within the wake radius and 1 Hz beyond,
// each with the 4-byte length it takes in a WebSocket bundle.
void BM_MonsterSyncBytesPerPeer(benchmark::State& state) {
    const engine::Vec2 at{1234.56789, 2345.6789};
    const std::string whole =
        engine::FrameCodec::encode("/root/NetworkManager/Monsters/Monster_123456", "_network_sync",
                                   engine::Variant::array({engine::Variant::array({at.x, at.y}), 3, true}));
    const engine::Vec2 sent = engine::compact_position(at);
    const std::string routed = engine::FrameCodec::encode_routed(
        1234, engine::Variant::array({engine::Variant::array({sent.x, sent.y}), 3, true}));
    const double packet = static_cast<double>(routed.size() + engine::PacketBundle::length_bytes(routed.size()));
    // 500 awake monsters over 10 zones: 50 share a peer's zone; of those, the ones within
    // the wake radius of its avatar (1,400 px of a 4,000 px zone: about 38 %) move at 15 Hz.
    const double in_zone = 50.0;
    const double near = in_zone * std::min(1.0, M_PI * 1400.0 * 1400.0 / (ZONE_SIZE * ZONE_SIZE));
    for (auto _ : state) benchmark::DoNotOptimize(routed.size());
    const double before = in_zone * 15.0 * static_cast<double>(whole.size()) * 8.0 / 1000.0;
    const double after = (near * 15.0 + (in_zone - near) * 1.0) * packet * 8.0 / 1000.0;
    state.counters["octets_avant"] = static_cast<double>(whole.size());
    state.counters["octets_apres"] = packet;
    state.counters["kbit_s_avant"] = before;
    state.counters["kbit_s_apres"] = after;
}
BENCHMARK(BM_MonsterSyncBytesPerPeer);

}  // namespace

VELMORA_BENCH_MAIN()
