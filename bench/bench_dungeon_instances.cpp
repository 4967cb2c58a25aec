// Ten dungeon instances at once on one dedicated server: each instance spawns its dungeon's
// whole layout into the dungeon's one hosted scene, under its own instance key; the server
// then runs its frames (one fixed-rate step and one frame of 25 ms each, as the main loop
// does), with the completion test walking every instance. Run twice: with the instances
// idle, and with three players standing in each among its first monsters, striking the
// nearest one twice a second while the monsters fight back. Printed: the frame's wall time,
// mean, 99th percentile and longest, and the mean as a share of the 25 ms frame (goal: under
// 25 %).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/game_data.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_map_classes.hpp"
#include "tests/support/loopback_game.hpp"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr int FRAME_MS = 25;
constexpr int INSTANCES = 10;
constexpr int FRAMES = 400;
constexpr int PLAYERS_PER_INSTANCE = 3;
constexpr int STRIKE_EVERY_FRAMES = 20;
constexpr double STRIKE_REACH = 400.0;
// A monster struck without pause falls after about six seconds.
constexpr double STRIKE_SHARE = 0.08;

struct Fighter {
    game::PlayerCharacter* avatar = nullptr;
    std::string zone;
};

// Three players of the instance's own peer, among its first monsters, tough enough to last.
std::vector<Fighter> place_players(game::NetworkManager& nm, game::DungeonManager& dungeons) {
    std::vector<Fighter> out;
    int n = 0;
    for (const std::string& zone : dungeons.instances().zones()) {
        const auto* record = dungeons.instances().instance(zone);
        const auto* first = record && !record->monsters.empty()
                                ? dynamic_cast<const engine::WorldNode*>(record->monsters.front().node.get())
                                : nullptr;
        if (!first) continue;
        for (int p = 0; p < PLAYERS_PER_INSTANCE; ++p) {
            const int peer = 5000 + n++;
            auto avatar = std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(peer));
            // As the avatar spawner makes them: owned by their peer, in the players' groups.
            avatar->set_authority_peer(peer);
            avatar->add_to_group("player");
            avatar->add_to_group("allies");
            avatar->current_zone = zone;
            avatar->server_state_ready = true;
            avatar->set_position(first->global_position() + engine::Vec2(40.0 * p - 40.0, 60.0));
            game::PlayerCharacter* placed = nm.players_root->add_child(std::move(avatar));
            if (game::CharacterStats* s = placed->stats()) {
                s->level = 30;
                s->max_vitality = s->vitality = 1e9;
            }
            out.push_back({placed, zone});
        }
    }
    return out;
}

// Each player strikes the nearest living monster of its instance within reach.
void strike(const std::vector<Fighter>& fighters, game::DungeonManager& dungeons) {
    for (const Fighter& f : fighters) {
        const auto* record = dungeons.instances().instance(f.zone);
        if (!record) continue;
        engine::Node* best = nullptr;
        double best_d = STRIKE_REACH;
        for (const auto& m : record->monsters) {
            auto* unit = dynamic_cast<engine::WorldNode*>(m.node.get());
            const game::CharacterStats* s = game::CharacterStats::of(unit);
            if (!unit || !s || s->is_dead) continue;
            const double d = unit->global_position().distance_to(f.avatar->global_position());
            if (d < best_d) {
                best_d = d;
                best = unit;
            }
        }
        if (game::CharacterStats* s = game::CharacterStats::of(best))
            s->take_damage(s->max_vitality * STRIKE_SHARE, f.avatar);
    }
}

void run_instances(benchmark::State& state, bool fighting) {
    const fs::path user = bench::prepare_game_data("dungeons");
    engine::set_log_console(std::getenv("VELMORA_BENCH_LOG") != nullptr);

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    testing::LoopbackFactory loopback(network);
    testing::GamePeer server(clock, loopback, {"--test-client", "--port=7999"});
    game::NetworkManager& nm = *server.manager;
    if (nm.host_dedicated_server() != 0) {
        state.SkipWithError("le serveur n'écoute pas");
        return;
    }
    game::DungeonManager* dungeons = game::DungeonManager::of(nm.tree()->root());
    dungeons->preload_layouts();
    // Ten instances over the dungeons of the table, some of them sharing one dungeon.
    std::vector<std::string> bases;
    for (const game::DungeonRow& row : game::DungeonManager::DUNGEONS)
        if (!row.arena && dungeons->monster_layout(row.zone) && !dungeons->monster_layout(row.zone)->monsters.empty())
            bases.push_back(row.zone);
    int monsters = 0;
    for (int i = 0; i < INSTANCES && !bases.empty(); ++i) {
        const int peer = 1000 + i;
        const std::string& base = bases[static_cast<size_t>(i) % std::min<size_t>(bases.size(), 7)];
        dungeons->instances().grant_pass(peer, base);
        const std::string zone = game::DungeonManager::composite_zone(base, "p" + std::to_string(peer));
        dungeons->server_enter_instance(zone, peer);
        if (const auto* record = dungeons->instances().instance(zone))
            monsters += static_cast<int>(record->monsters.size());
    }
    const std::vector<Fighter> fighters = fighting ? place_players(nm, *dungeons) : std::vector<Fighter>();
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        for (int f = 0; f < FRAMES; ++f) {
            clock.advance_msec(FRAME_MS);
            const auto start = std::chrono::steady_clock::now();
            if (fighting && f % STRIKE_EVERY_FRAMES == 0) strike(fighters, *dungeons);
            server.session.poll();
            server.tree.process_fixed(FRAME_MS / 1000.0);
            server.tree.process_frame(FRAME_MS / 1000.0);
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double ms : frames) sum += ms;
    const double mean = frames.empty() ? 0 : sum / static_cast<double>(frames.size());
    const double p99 = frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    int standing = 0;
    for (const std::string& zone : dungeons->instances().zones())
        if (const auto* record = dungeons->instances().instance(zone))
            for (const auto& m : record->monsters) {
                const game::CharacterStats* s = game::CharacterStats::of(m.node.get());
                standing += s && !s->is_dead ? 1 : 0;
            }
    double taken = 0;
    for (const Fighter& f : fighters)
        if (const game::CharacterStats* s = f.avatar->stats()) taken += s->max_vitality - s->vitality;
    std::printf(
        "%d instances, %d monstres, %d joueurs (%d monstres debout à la fin, %.0f dégâts reçus par les joueurs) : "
        "image du serveur moyenne %.2f ms (%.1f %% de 25 ms), 99e centile %.2f ms, la plus longue %.2f ms\n",
        static_cast<int>(dungeons->instances().zones().size()), monsters, static_cast<int>(fighters.size()), standing,
        taken, mean, mean * 100.0 / FRAME_MS, p99, frames.empty() ? 0 : frames.back());
    state.counters["mean_ms"] = mean;
    state.counters["share_percent"] = mean * 100.0 / FRAME_MS;
    // A fight in which nobody fell and nobody was hurt measured idle instances.
    if (fighting && (standing == monsters || taken <= 0.0))
        state.SkipWithError("les joueurs n'ont pas combattu (aucun monstre tombé ou aucun coup reçu)");
    if (static_cast<int>(dungeons->instances().zones().size()) != INSTANCES)
        state.SkipWithError("toutes les instances ne sont pas ouvertes");
    std::error_code ec;
    fs::remove_all(user, ec);
}
void BM_TenDungeonInstances(benchmark::State& state) { run_instances(state, false); }
void BM_TenDungeonInstancesWithPlayersFighting(benchmark::State& state) { run_instances(state, true); }
BENCHMARK(BM_TenDungeonInstances)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TenDungeonInstancesWithPlayersFighting)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
