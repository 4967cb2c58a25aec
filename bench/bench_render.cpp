// Frames per second of the client's drawing: 2,000 animated sprites and 200 text labels
// (bench/support/sprite_scene.hpp, the scene the browser benchmark draws too) in a
// 1280 x 720 window with SDL's software renderer (as under Xvfb in CI). Each frame
// advances the animations, draws the tree and presents it. Needs a display (DISPLAY=:99
// with Xvfb). Prints the rate as "fps".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/support/sprite_scene.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_window.hpp"

namespace {

using namespace velmora::engine;

void BM_DrawAnimatedSpritesAndLabels(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const int labels = static_cast<int>(state.range(1));
    if (!test::has_display()) {
        state.SkipWithError("pas d'écran : lancer sous Xvfb (DISPLAY=:99)");
        return;
    }
    set_log_console(false);
#ifdef VELMORA_DATA_DIR
    // The fonts live in the source tree's data; a benchmark runs from its build folder.
    if (!std::getenv("VELMORA_DATA_DIR")) set_data_root(VELMORA_DATA_DIR);
#endif
    Platform::shared().set_headless(false);
    test::TempArt art;
    RenderWindow window;
    RenderWindow::Options options;
    options.software = true;
    options.vsync = false;
    if (!window.open(options)) {
        state.SkipWithError("fenêtre impossible à ouvrir");
        return;
    }
    ManualClock clock;
    NodeTree tree(clock);
    bench::build_sprite_scene(tree, art, sprites, labels);

    for (auto _ : state) {
        clock.advance_msec(16);
        tree.process_frame(1.0 / 60.0);
        window.render(tree.root());
        window.present();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["items"] = window.drawer().last_item_count();
    state.SetLabel(window.renderer_name());
}

BENCHMARK(BM_DrawAnimatedSpritesAndLabels)
    ->Args({bench::SCENE_SPRITES, bench::SCENE_LABELS})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

VELMORA_BENCH_MAIN()
