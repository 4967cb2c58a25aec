// Path finding: one A* search across a 512 x 512 grid from corner to corner (open ground,
// and with a fifth of the cells blocked), for shortest routes and with the weighted
// estimate the game's requests use ("longer_%": how much longer that route is than the
// shortest one), and the navigation worker's throughput in paths answered per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/random.hpp"
#include "engine/nav/grid_path_finder.hpp"
#include "engine/nav/nav_worker.hpp"

using namespace velmora::engine;

namespace {

std::shared_ptr<NavGrid> grid_512(double blocked, CellGeometry::Shape shape) {
    const Vec2 cell = shape == CellGeometry::Shape::Square ? Vec2{24, 24} : Vec2{64, 32};
    auto g = std::make_shared<NavGrid>(CellGeometry(shape, cell), Cell{0, 0}, 512, 512);
    Random random(7);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) g->set_walkable({x, y}, !random.chance(blocked));
    g->set_walkable({0, 0}, true);
    g->set_walkable({511, 511}, true);
    return g;
}

void corner_to_corner(benchmark::State& state, double blocked, CellGeometry::Shape shape, double weight) {
    auto g = grid_512(blocked, shape);
    GridPathFinder finder;
    const double shortest = finder.find_cells(*g, {0, 0}, {511, 511}).cost;
    GridPathFinder::CellRoute route;
    for (auto _ : state) {
        route = finder.find_cells(*g, {0, 0}, {511, 511}, nullptr, weight);
        if (route.status != GridPathFinder::Status::Found) {
            state.SkipWithError("aucun chemin");
            return;
        }
        benchmark::DoNotOptimize(route.cells.data());
    }
    state.counters["expanded"] = static_cast<double>(route.expanded);
    state.counters["longer_%"] = shortest > 0 ? 100.0 * (route.cost / shortest - 1.0) : 0.0;
}

constexpr auto SQUARE = CellGeometry::Shape::Square;
constexpr auto ISO = CellGeometry::Shape::Isometric;
constexpr double FAST_SQUARE = GridPathFinder::FAST_WEIGHT_SQUARE;
constexpr double FAST_ISO = GridPathFinder::FAST_WEIGHT_ISOMETRIC;
void BM_AStar512_Open(benchmark::State& s) { corner_to_corner(s, 0.0, SQUARE, 1.0); }
void BM_AStar512_Blocked20_Shortest(benchmark::State& s) { corner_to_corner(s, 0.2, SQUARE, 1.0); }
void BM_AStar512_Iso_Blocked20_Shortest(benchmark::State& s) { corner_to_corner(s, 0.2, ISO, 1.0); }
void BM_AStar512_Blocked20_Fast(benchmark::State& s) { corner_to_corner(s, 0.2, SQUARE, FAST_SQUARE); }
void BM_AStar512_Iso_Blocked20_Fast(benchmark::State& s) { corner_to_corner(s, 0.2, ISO, FAST_ISO); }
BENCHMARK(BM_AStar512_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar512_Blocked20_Shortest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar512_Iso_Blocked20_Shortest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar512_Blocked20_Fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar512_Iso_Blocked20_Fast)->Unit(benchmark::kMillisecond);

// Zone-sized work: a 200 x 200 grid of 24 px cells (a 4,800 px zone), paths between random
// points up to the whole zone apart, smoothed, as the path followers ask for them.
void BM_NavWorker_PathsPerSecond(benchmark::State& state) {
    auto g = std::make_shared<NavGrid>(CellGeometry(CellGeometry::Shape::Square, {24, 24}), Cell{0, 0}, 200, 200);
    Random random(11);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) g->set_walkable({x, y}, !random.chance(0.15));
    GridPathFinder::Options options;
    options.snap = NavGrid::Snap::FirstInRings;
    NavWorker worker(g, options);
    constexpr int BATCH = 200;
    std::vector<std::pair<Vec2, Vec2>> asks;
    for (int i = 0; i < BATCH; ++i)
        asks.push_back({{random.range_real(0, 4800), random.range_real(0, 4800)},
                        {random.range_real(0, 4800), random.range_real(0, 4800)}});
    for (auto _ : state) {
        std::vector<std::shared_ptr<NavRequest>> requests;
        requests.reserve(BATCH);
        for (auto [a, b] : asks) requests.push_back(worker.request_path(a, b));
        for (auto& r : requests)
            while (!worker.is_request_done(*r)) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_NavWorker_PathsPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VELMORA_BENCH_MAIN()
