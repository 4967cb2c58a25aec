// The monsters' share of a server frame. The nearest-foe question of 200 fighting monsters
// against 250 or 750 foes, asked the old way (a walk over every foe for every monster) and
// through the per-frame unit grid; then whole frames of 500 awake monsters with their AI
// and bodies among 250 players in 10 zones; and the position sync a peer receives, from
// the size of one sync call as the session sends it and the send rates (15 Hz for monsters
// within the wake radius of the peer's avatar while they move, 1 Hz beyond and while still);
// then the same figure counted: a dedicated server hosting the packaged world, its most
// crowded zone's spawners full and awake, and one player standing there, whose transport
// tallies the monsters' sync packets it really carried over 20 s of play.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/counting_transport.hpp"
#include "bench/support/game_data.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/spell_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/monster_spawner.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/save/save_manager.hpp"
#include "tests/support/loopback_game.hpp"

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

constexpr int FRAME_MS = 25;  // testing::pump's frame
constexpr int MEASURED_FRAMES = 40 * 20;

// The hosted open zone whose spawners keep the most monsters, and those spawners.
std::string most_crowded_zone(game::NetworkManager& nm, std::vector<game::MonsterSpawner*>& spawners) {
    std::string best;
    int best_room = 0;
    for (const std::string& listed : nm.zones().zone_listing()) {
        const std::string zone = game::DungeonManager::zone_path(listed);
        engine::Node* root = nm.zones().hosted_zone_root(zone);
        if (!root || game::DungeonManager::is_dungeon_zone(zone) || game::DungeonManager::is_arena_zone(zone)) continue;
        std::vector<game::MonsterSpawner*> found;
        std::function<void(engine::Node*)> find = [&](engine::Node* n) {
            if (auto* s = dynamic_cast<game::MonsterSpawner*>(n)) found.push_back(s);
            for (int i = 0; i < n->child_count(); ++i) find(n->child(i));
        };
        find(root);
        int room = 0;
        for (auto* s : found) room += s->max_monsters;
        if (room > best_room) {
            best_room = room;
            best = zone;
            spawners = std::move(found);
        }
    }
    return best;
}

// The monster sync one watching player receives, counted from what its transport carried,
// beside the figure computed from one sync frame's size and the rates for the same scene.
// range(0): 0 the monsters as their AI leaves them (mostly standing, now and then wandering),
// 1 every one of them hunting the watcher (walking until it bites: the computed figure's case).
void BM_MonsterSyncCarriedToAWatcher(benchmark::State& state) {
    const bool hunting = state.range(0) == 1;
    namespace fs = std::filesystem;
    const fs::path user = bench::prepare_game_data("monster-sync");
    engine::set_log_console(false);

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory loopback(network);
    bench::CountingFactory counted(loopback);
    const int port = 47861;
    testing::GamePeer server(clock, loopback, {"--test-client", "--port=" + std::to_string(port)});
    game::NetworkManager& nm = *server.manager;
    if (nm.host_dedicated_server() != 0) {
        state.SkipWithError("le serveur n'écoute pas");
        return;
    }
    std::vector<game::MonsterSpawner*> spawners;
    const std::string zone = most_crowded_zone(nm, spawners);
    if (zone.empty()) {
        state.SkipWithError("aucune zone hébergée n'a de monstres");
        return;
    }
    testing::GamePeer watcher(clock, counted, {"--test-client"});
    // A fixed step, then the frame, as the main loop does: monsters walk and the zone
    // sleeper decides at the fixed rate.
    auto step = [&](int frames) { testing::pump(clock, {&server, &watcher}, frames, true); };
    watcher.manager->join_game("ws://127.0.0.1:" + std::to_string(port));
    for (int f = 0; f < 400 && watcher.session.own_peer_id() <= 1; ++f) step(1);
    const int peer = watcher.session.own_peer_id();
    if (peer <= 1 || !counted.tally) {
        state.SkipWithError("le joueur qui regarde ne s'est pas connecté");
        return;
    }
    // Its character, claimed on the server; its client then announces the zone.
    game::SaveManager& saves = nm.save_manager();
    engine::Variant record = saves.create_character("Guetteur", "brask", "male", game::SaveManager::hosted_save_dir());
    const std::string id = record["id"].get<std::string>();
    record["current_scene"] = game::DungeonManager::strip_instance_key(zone);
    saves.save_character_data(id, record, game::SaveManager::hosted_save_dir());
    nm.set_peer_character(peer, id);
    nm.spawning().prewarm_character(peer, record);
    const engine::Vec2 spawn = nm.spawning().server_zone_spawn(zone, {});
    watcher.manager->pending_local_identity = record;
    watcher.manager->spawning().on_zone_entered(spawn, game::DungeonManager::strip_instance_key(zone));
    auto* avatar = dynamic_cast<engine::WorldNode*>(nm.player_of(peer));
    for (int f = 0; f < 400 && !avatar; ++f) {
        step(1);
        avatar = dynamic_cast<engine::WorldNode*>(nm.player_of(peer));
    }
    if (!avatar) {
        state.SkipWithError("l'avatar du joueur qui regarde n'est pas apparu");
        return;
    }
    // Bitten all along, it stands there for the whole measure.
    if (auto* stats = game::CharacterStats::of(avatar)) stats->max_vitality = stats->vitality = 1e12;
    // Every spawner full at once, then time for the reveals and the monsters to wake.
    for (game::MonsterSpawner* s : spawners)
        for (int attempt = 0; attempt < 20 && s->living_count() < s->max_monsters; ++attempt) s->attempt_spawn();
    step(40 * 5);
    int here = 0;
    for (int i = 0; i < nm.monsters_root->child_count(); ++i) {
        auto* m = dynamic_cast<game::Monster*>(nm.monsters_root->child(i));
        if (!m || m->is_dead || m->current_zone != zone) continue;
        ++here;
        if (hunting && m->ai()) m->ai()->forced_aggro = true;
    }
    if (here == 0) {
        state.SkipWithError("aucun monstre n'est apparu dans la zone");
        return;
    }
    const std::string parent = engine::MultiplayerSession::frame_path(nm.monsters_root);

    for (auto _ : state) {
        counted.tally->clear();
        // Near and far as the sync sees them, sampled once a second over the window.
        double near_sum = 0, in_zone_sum = 0;
        int samples = 0;
        for (int f = 0; f < MEASURED_FRAMES; ++f) {
            step(1);
            if (f % 40 != 0) continue;
            ++samples;
            for (int i = 0; i < nm.monsters_root->child_count(); ++i) {
                auto* m = dynamic_cast<const game::Monster*>(nm.monsters_root->child(i));
                if (!m || m->is_dead || m->current_zone != zone) continue;
                in_zone_sum += 1;
                near_sum += (m->position() - avatar->position()).length() <= game::Monster::WAKE_RADIUS;
            }
        }
        const double seconds = MEASURED_FRAMES * FRAME_MS / 1000.0;
        const bench::PacketTally sync = counted.tally->of(parent, "_network_sync");
        const bench::PacketTally casts = counted.tally->of(parent, "_network_cast");
        const bench::PacketTally all = counted.tally->total();
        if (sync.packets == 0) {
            state.SkipWithError("le joueur qui regarde n'a reçu aucune synchro de monstre");
            break;
        }
        const double in_zone = in_zone_sum / samples;
        const double near = near_sum / samples;
        // The computed figure for this scene: one routed sync frame with its bundle length,
        // at 15 Hz for the monsters near the watcher and 1 Hz for the others.
        const engine::Vec2 at = engine::compact_position(avatar->position());
        const double frame = static_cast<double>(
            bench::bundled_bytes(std::make_shared<const std::string>(engine::FrameCodec::encode_routed(
                1234, engine::Variant::array({engine::Variant::array({at.x, at.y}), 3, true})))));
        const double kbit = 8.0 / 1000.0;
        const double computed = (near * 15.0 + (in_zone - near) * 1.0) * frame * kbit;
        const double carried = static_cast<double>(sync.bytes) / seconds * kbit;
        const double framed = static_cast<double>(sync.bundled) / seconds * kbit;
        state.counters["kbit_s_calcule"] = computed;
        state.counters["kbit_s_compte"] = carried;
        state.counters["kbit_s_compte_cadre"] = framed;
        state.counters["synchros_s"] = static_cast<double>(sync.packets) / seconds;
        std::printf(
            "[%s, %s] %d monstres au départ (%.1f en moyenne dans la zone, %.1f à moins de %.0f px "
            "du joueur), %d s de jeu à 40 images/s\n",
            zone.c_str(), hunting ? "tous en chasse" : "livrés à eux-mêmes", here, in_zone, near,
            game::Monster::WAKE_RADIUS, static_cast<int>(seconds));
        std::printf(
            "synchro des monstres reçue par le joueur : comptée %.1f kbit/s (%.0f paquets/s, %.1f o en "
            "moyenne ; %.1f kbit/s avec la longueur de chaque paquet dans un lot WebSocket), "
            "calculée %.1f kbit/s (%.0f o par synchro, 15 Hz près, 1 Hz loin)\n",
            carried, static_cast<double>(sync.packets) / seconds,
            static_cast<double>(sync.bytes) / static_cast<double>(sync.packets), framed, computed, frame);
        std::printf(
            "sorts des monstres rejoués : %.1f par seconde, %.1f o en moyenne ; tout ce que le joueur a "
            "reçu : %.1f kbit/s (%.0f paquets/s)\n",
            static_cast<double>(casts.packets) / seconds,
            casts.packets ? static_cast<double>(casts.bytes) / static_cast<double>(casts.packets) : 0.0,
            static_cast<double>(all.bytes) / seconds * kbit, static_cast<double>(all.packets) / seconds);
    }
    std::error_code ec;
    fs::remove_all(user, ec);
}
BENCHMARK(BM_MonsterSyncCarriedToAWatcher)
    ->ArgNames({"en_chasse"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
