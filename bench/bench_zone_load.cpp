// Load time of every zone map of the world: reading the map and its tile sets from disk
// into a fresh cache and building the node tree (what a client pays at each zone change
// and the server once per zone at start), and building the tree alone from a cached map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/server_classes.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/zone_map.hpp"

namespace {

using velmora::engine::ClassRegistry;
using velmora::engine::ResourceCache;
using velmora::engine::ZoneMap;

void load_and_build(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        ResourceCache cache{0};
        ZoneMap::register_loader(cache, ClassRegistry::shared());
        auto root = ZoneMap::build_path(path, cache);
        if (!root) {
            state.SkipWithError("carte illisible");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
}

// One load before timing: a map that does not build, or builds with errors (an unknown
// class, a missing tile set), would be timed doing less than a real zone load.
bool loads_cleanly(const std::string& path) {
    velmora::engine::LogCapture log;
    ResourceCache cache{0};
    ZoneMap::register_loader(cache, ClassRegistry::shared());
    const bool built = ZoneMap::build_path(path, cache) != nullptr;
    if (built && log.count(velmora::engine::LogLevel::Error) == 0) return true;
    std::fprintf(stderr, "zone_load : %s ne se charge pas proprement\n%s", path.c_str(), log.text().c_str());
    return false;
}

void build_only(benchmark::State& state, const std::string& path) {
    ResourceCache cache{0};
    ZoneMap::register_loader(cache, ClassRegistry::shared());
    auto map = cache.load<ZoneMap>(path);
    if (!map) {
        state.SkipWithError("carte illisible");
        return;
    }
    for (auto _ : state) {
        auto root = map->build_tree();
        benchmark::DoNotOptimize(root.get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    velmora::engine::set_data_root(VELMORA_DATA_DIR);
    // Zone maps name the game's own node classes (limits, outlines, decor, spawners, service
    // characters): the ones a dedicated server's assembly registers, never a list of our own.
    const velmora::bench::ServerClasses classes(fs::temp_directory_path() / "velmora-bench-zone-load");
    std::vector<std::string> zones;
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_DATA_DIR) / "Scenes" / "zone"))
        if (entry.path().extension() == ".tmj") zones.push_back(entry.path().stem().string());
    std::sort(zones.begin(), zones.end());
    if (zones.empty()) {
        std::fprintf(stderr, "zone_load : aucune carte de zone dans %s/Scenes/zone\n", VELMORA_DATA_DIR);
        return 1;
    }
    for (const std::string& zone : zones) {
        const std::string path = "Scenes/zone/" + zone;
        if (!loads_cleanly(path)) return 1;
        benchmark::RegisterBenchmark(("zone_load/" + zone).c_str(), load_and_build, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zone_build/" + zone).c_str(), build_only, path)->Unit(benchmark::kMillisecond);
    }
    return velmora::bench::run_benchmarks(argc, argv);
}
