// Costs of zone maps, which the dedicated server loads and builds for every zone before
// it listens: reading a 256 x 256 isometric map (a full ground layer and a 30 % painted
// collision layer, both compressed base64, and 2,000 objects), and building its node tree.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_classes.hpp"
#include "engine/scene/zone_map.hpp"

using namespace velmora::engine;

namespace {

// Makes one large map in memory and times its two costs separately. packed_cells produces the tile
// data that big_map wraps in a description laid out like a Tiled JSON map; ZoneMap::from_variant
// turns that into a map, and build_tree turns the map into nodes. The first benchmark repeats the
// reading on one prepared description, so no JSON text is parsed in the timing. The second reads
// once beforehand and repeats only the building.
constexpr int SIDE = 256;

std::string packed_cells(bool sparse) {
    std::string raw(static_cast<size_t>(SIDE) * SIDE * 4, '\0');
    Random random(42);
    // Each cell takes four bytes, lowest first, so setting byte i * 4 alone stores tile 1 (full
    // layer) or 2 (sparse layer); untouched cells stay 0, meaning empty.
    for (size_t i = 0; i < static_cast<size_t>(SIDE) * SIDE; ++i)
        if (!sparse || random.chance(0.3)) raw[i * 4] = sparse ? 2 : 1;
    // size starts as the worst-case capacity and compress overwrites it with the length really
    // used, hence the resize afterwards.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    // Base64 writes 4 characters per started group of 3 bytes, plus a terminating NUL: 10 bytes
    // need 16 + 1. The returned count leaves out the NUL, so the later resize drops it.
    std::string text(4 * ((packed.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(packed.data()), static_cast<int>(packed.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

Variant big_map() {
    Variant objects = Variant::array();
    // clang-format off
    for (int i = 0; i < 2000; ++i)
        objects.push_back({{"id", i + 1}, {"name", "Point"}, {"x", (i % 50) * 40}, {"y", (i / 50) * 40}, {"point", true},
                           {"properties", Variant::array({Variant{{"name", "rang"}, {"type", "int"}, {"value", i}}})}});
    // clang-format on
    auto layer = [](const char* name, bool sparse) {
        // clang-format off
        return Variant{{"type", "tilelayer"}, {"name", name}, {"width", SIDE}, {"height", SIDE},
                       {"encoding", "base64"}, {"compression", "zlib"}, {"data", packed_cells(sparse)}};
        // clang-format on
    };
    // clang-format off
    return {{"orientation", "isometric"}, {"width", SIDE}, {"height", SIDE}, {"tilewidth", 64}, {"tileheight", 32},
            {"tilesets", Variant::array({Variant{{"firstgid", 1}, {"name", "t"}, {"tilewidth", 64}, {"tileheight", 32},
                                                 {"tilecount", 2}, {"columns", 2}, {"image", "t.png"},
                                                 {"imagewidth", 128}, {"imageheight", 32}}})},
            {"layers", Variant::array({layer("Ground", false), layer("Collision", true),
                                       Variant{{"type", "objectgroup"}, {"name", "Objets"}, {"objects", objects}}})}};
    // clang-format on
}

// The static flag makes registration run once, on the first call, however many benchmarks ask for
// the registry.
ClassRegistry& registry() {
    static ClassRegistry r;
    static bool filled = (SceneClasses::register_into(r), true);
    (void)filled;
    return r;
}

void BM_ReadZoneMap(benchmark::State& state) {
    const Variant data = big_map();
    for (auto _ : state) {
        std::string error;
        auto map = ZoneMap::from_variant(data, "Scenes/zone/bench", registry(), nullptr, error);
        if (!map) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_ReadZoneMap)->Unit(benchmark::kMillisecond);

void BM_BuildZoneTree(benchmark::State& state) {
    std::string error;
    auto map = ZoneMap::from_variant(big_map(), "Scenes/zone/bench", registry(), nullptr, error);
    if (!map) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The same map serves every iteration, so decompression and object reading stay out of this
    // figure.
    for (auto _ : state) {
        auto root = map->build_tree();
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_BuildZoneTree)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_BENCH_MAIN()
