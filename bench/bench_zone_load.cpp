// Load time of every zone map of the world: reading the map and its tile sets from disk
// into a fresh cache and building the node tree (what a client pays at each zone change
// and the server once per zone at start), and building the tree alone from a cached map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
    std::vector<std::string> zones;
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_DATA_DIR) / "Scenes" / "zone"))
        if (entry.path().extension() == ".tmj") zones.push_back(entry.path().stem().string());
    std::sort(zones.begin(), zones.end());
    for (const std::string& zone : zones) {
        const std::string path = "Scenes/zone/" + zone;
        benchmark::RegisterBenchmark(("zone_load/" + zone).c_str(), load_and_build, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zone_build/" + zone).c_str(), build_only, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
