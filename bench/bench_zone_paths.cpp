// Path requests per second on the largest zone map of the world: searched on the main
// thread (what a client pays, two per physics frame at most) and answered by the
// navigation's worker thread (what the dedicated server queues, eight per physics frame at
// most), between random pairs of walkable cells of the zone's biggest island, plus the
// line-of-walk tests the followers run about five times a second each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/server_classes.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_nav.hpp"

namespace {

namespace fs = std::filesystem;
using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::game::ZoneNav;

// Number of start and end pairs that set_up draws. The benchmarks walk them modulo the list size,
// so request 512 is pair 0 again.
constexpr int PAIRS = 512;

// The clock is declared before the tree because the tree is built on it and must be destroyed
// first. nav is a borrowed pointer that the fixture never deletes.
struct ZoneFixture {
    velmora::engine::ManualClock clock;
    velmora::engine::NodeTree tree{clock};
    ZoneNav* nav = nullptr;
    std::vector<std::pair<Vec2, Vec2>> pairs;
};

// Filled by set_up and emptied at the end of main. The benchmark functions dereference it without
// a check, so they must not be registered before set_up has returned true.
std::unique_ptr<ZoneFixture> g_zone;
std::string g_zone_name;

// Picks the map, builds its scene in the tree, builds the navigation on that scene, then draws the
// pairs. A false from one of these steps makes main leave with 1 before a benchmark is registered.
bool set_up() {
    const fs::path zones = fs::path(VELMORA_DATA_DIR) / "Scenes" / "zone";
    // The largest map by cells (the first by name among equals).
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(zones))
        if (entry.path().extension() == ".tmj") files.push_back(entry.path());
    // Directory iteration has no defined order. Sorting first, with the strict comparison below,
    // gives the same winner each time when two maps have equal cell counts.
    std::sort(files.begin(), files.end());
    fs::path largest;
    // A map without a width or height counts 0 cells, which still beats -1, so it can be chosen
    // when nothing larger exists.
    long best = -1;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        const Variant map = Variant::parse(in);
        const long cells = map.value("width", 0L) * map.value("height", 0L);
        if (cells > best) best = cells, largest = file;
    }
    if (largest.empty()) return false;
    g_zone_name = largest.stem().string();

    velmora::engine::set_data_root(VELMORA_DATA_DIR);
    // Static, so the registered classes outlive set_up and are still there when main destroys the
    // fixture.
    static const velmora::bench::ServerClasses classes(std::filesystem::temp_directory_path() /
                                                       "velmora-bench-zone-paths");

    g_zone = std::make_unique<ZoneFixture>();
    auto& tree = g_zone->tree;
    tree.root()->add_child(std::make_unique<velmora::engine::PhysicsWorld>());
    auto scene =
        velmora::engine::ZoneMap::build_path("Scenes/zone/" + g_zone_name, velmora::game::ZoneLoader::zone_cache());
    if (!scene) return false;
    velmora::game::ZoneLoader::set_current_scene(&tree, std::move(scene));
    // One fixed step and one frame step run before the navigation is built, so it is built from a
    // scene that has already been stepped.
    tree.process_fixed(0.025);
    tree.process_frame(0.025);
    g_zone->nav = ZoneNav::build_zone_now(&tree, "");
    if (!g_zone->nav || !g_zone->nav->is_ready()) return false;

    // Random pairs on the biggest island (every free cell on a square grid).
    const auto& grid = *g_zone->nav->grid();
    // Groups the centres of walkable cells by island number. Both ends of a pair then come from
    // one island, and among islands of equal size the lowest number wins.
    std::map<int, std::vector<Vec2>> islands;
    for (size_t i = 0; i < grid.cell_count(); ++i) {
        const auto cell = grid.cell_of_index(i);
        if (!grid.is_walkable(cell)) continue;
        const Vec2 centre = grid.cell_centre(cell);
        islands[g_zone->nav->island_at(centre)].push_back(centre);
    }
    const std::vector<Vec2>* biggest = nullptr;
    for (const auto& [island, cells] : islands)
        if (!biggest || cells.size() > biggest->size()) biggest = &cells;
    // With no cell, the size() - 1 below would wrap round to a huge index; with one cell, each
    // pair would start and end at the same point.
    if (!biggest || biggest->size() < 2) return false;
    // The fixed seed makes runs of the same build on the same map search the same pairs. Both ends
    // are drawn independently, so a pair may still hold the same cell twice.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, biggest->size() - 1);
    for (int i = 0; i < PAIRS; ++i) g_zone->pairs.emplace_back((*biggest)[pick(random)], (*biggest)[pick(random)]);
    return true;
}

void main_thread_paths(benchmark::State& state) {
    ZoneNav& nav = *g_zone->nav;
    size_t i = 0, waypoints = 0;
    for (auto _ : state) {
        const auto& [from, to] = g_zone->pairs[i++ % g_zone->pairs.size()];
        const auto path = nav.find_path(from, to);
        waypoints += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Mean path length: three paths of 4, 5 and 6 waypoints give 5. The max keeps the divisor at 1
    // or more.
    state.counters["waypoints_per_path"] = benchmark::Counter(
        static_cast<double>(waypoints) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}

// One iteration: a burst of path requests queued at once, then waited for.
void worker_paths(benchmark::State& state) {
    ZoneNav& nav = *g_zone->nav;
    const auto burst = static_cast<size_t>(state.range(0));
    std::vector<std::shared_ptr<ZoneNav::PathRequest>> requests;
    size_t next = 0;
    for (auto _ : state) {
        requests.clear();
        for (size_t k = 0; k < burst; ++k) {
            const auto& [from, to] = g_zone->pairs[next++ % g_zone->pairs.size()];
            requests.push_back(nav.request_path(from, to));
        }
        // Waiting in queue order is enough: the loop ends only when the slowest request of the
        // burst is done, whichever finishes first.
        for (const auto& request : requests)
            while (!nav.is_request_done(request)) std::this_thread::yield();
    }
    // Items are single requests, not bursts: 10 iterations of 64 count as 640.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(burst));
}

void line_tests(benchmark::State& state) {
    ZoneNav& nav = *g_zone->nav;
    size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = g_zone->pairs[i++ % g_zone->pairs.size()];
        benchmark::DoNotOptimize(nav.line_clear(from, to));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    if (!set_up()) {
        std::fprintf(stderr, "zone_paths : carte ou navigation indisponible\n");
        return 1;
    }
    benchmark::RegisterBenchmark(("zone_paths/main_thread/" + g_zone_name).c_str(), main_thread_paths)
        ->Unit(benchmark::kMicrosecond);
    // The searches run on another thread, so the CPU time of this one would not show their cost;
    // UseRealTime bases the figures on wall time.
    benchmark::RegisterBenchmark(("zone_paths/worker/" + g_zone_name).c_str(), worker_paths)
        ->Arg(8)
        ->Arg(64)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("zone_paths/line_clear/" + g_zone_name).c_str(), line_tests)
        ->Unit(benchmark::kNanosecond);
    const int status = velmora::bench::run_benchmarks(argc, argv);
    // Tears the tree down while main is still running, before function statics such as the
    // registered classes are destroyed.
    g_zone.reset();
    return status;
}
