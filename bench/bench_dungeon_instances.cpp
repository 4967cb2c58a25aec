// Ten dungeon instances at once on one dedicated server: each instance spawns its dungeon's
// whole layout into the dungeon's one hosted scene, under its own instance key; the server
// then runs its frames (one fixed-rate step and one frame of 25 ms each, as the main loop
// does), with the completion test walking every instance. Printed: the frame's wall time,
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

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/zone_map_classes.hpp"
#include "tests/support/loopback_game.hpp"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr int FRAME_MS = 25;
constexpr int INSTANCES = 10;
constexpr int FRAMES = 400;

void BM_TenDungeonInstances(benchmark::State& state) {
    const fs::path user = fs::temp_directory_path() / ("velmora-bench-dungeons-" + std::to_string(::getpid()));
    fs::remove_all(user);
    fs::create_directories(user);
    engine::set_user_dir(user);
    if (!std::getenv("VELMORA_DATA_DIR")) engine::set_data_root(VELMORA_DATA_DIR);
    // The monster art the build draws lies in data-gen/ of the build folder, beside bench/.
    if (!std::getenv("VELMORA_GENERATED_DATA_DIR")) {
        const fs::path generated = engine::executable_dir().parent_path() / "data-gen";
        if (fs::exists(generated)) engine::set_generated_data_root(generated);
    }
    engine::set_log_console(std::getenv("VELMORA_BENCH_LOG") != nullptr);
    auto& registry = engine::ClassRegistry::shared();
    if (!registry.has("SensorArea")) engine::PhysicsClasses::register_into(registry);
    if (!registry.has("MapLimit")) game::ZoneMapClasses::register_into(registry);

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
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        for (int f = 0; f < FRAMES; ++f) {
            clock.advance_msec(FRAME_MS);
            const auto start = std::chrono::steady_clock::now();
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
    std::printf(
        "%d instances, %d monstres : image du serveur moyenne %.2f ms (%.1f %% de 25 ms), 99e centile %.2f ms, "
        "la plus longue %.2f ms\n",
        static_cast<int>(dungeons->instances().zones().size()), monsters, mean, mean * 100.0 / FRAME_MS, p99,
        frames.empty() ? 0 : frames.back());
    state.counters["mean_ms"] = mean;
    state.counters["share_percent"] = mean * 100.0 / FRAME_MS;
    std::error_code ec;
    fs::remove_all(user, ec);
}
BENCHMARK(BM_TenDungeonInstances)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
