// Frames per second of the client's drawing: 2,000 animated sprites and 200 text labels
// in a 1280 x 720 window with SDL's software renderer (as under Xvfb in CI). Each frame
// advances the animations, draws the tree and presents it. Needs a display (DISPLAY=:99
// with Xvfb). Prints the rate as "fps".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "tests/engine/render/render_fixture.hpp"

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
    auto frames = std::make_shared<SpriteFrameSet>();
    SpriteFrameSet::Animation walk;
    walk.name = "walk_se";
    walk.fps = 8;
    for (int f = 0; f < 4; ++f) {
        const std::string path = "Art/bench/walk_" + std::to_string(f);
        Image image(32, 48, Color(0, 0, 0, 0));
        for (int y = 4 + f; y < 44; ++y)
            for (int x = 6; x < 26; ++x) image.set_pixel(x, y, Color(0.2 + 0.2 * f, 0.5, 0.8, 1));
        art.add(path, image);
        walk.frames.push_back({path, std::nullopt, 1.0});
    }
    frames->put(walk);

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
    for (int i = 0; i < sprites; ++i) {
        auto* body = tree.root()->add_child(std::make_unique<AnimatedSpriteNode>("Body"));
        body->set_frames(frames);
        body->set_position({static_cast<double>((i * 37) % 1280), static_cast<double>((i * 53) % 720)});
        body->play("walk_se");
        body->set_frame(i % 4);
    }
    auto* hud = tree.root()->add_child(std::make_unique<DrawLayer>("HUD"));
    for (int i = 0; i < labels; ++i) {
        TextStyle style;
        style.size = 14;
        style.outline_size = i % 2;
        auto* label =
            hud->add_child(std::make_unique<test::TextNode>("Niveau " + std::to_string(i) + " — épée", style));
        label->set_position({static_cast<double>((i % 10) * 128), static_cast<double>((i / 10) * 36)});
    }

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

BENCHMARK(BM_DrawAnimatedSpritesAndLabels)->Args({2000, 200})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VELMORA_BENCH_MAIN()
