// The renderer benchmark in a browser: the desktop benchmark's scene (2,000 animated sprites
// and 200 labels, bench/support/sprite_scene.hpp) drawn in the page's canvas through the
// browser build's renderer, each frame advancing the animations, drawing and presenting, as
// fast as the page runs its loop (not held to the screen's refresh). After a second of warm-up
// it prints "images par seconde : N (RENDERER)" over the next three, then keeps drawing.
// Built by web/CMakeLists.txt as velmora_render_bench; bench/web_page.sh runs it in headless
// Chromium. Browser build only.
#include <emscripten/emscripten.h>

#include "bench/support/sprite_scene.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_window.hpp"

namespace {

using namespace velmora::engine;

constexpr double WARM_UP_MS = 1000.0;
constexpr double MEASURE_MS = 3000.0;

struct Bench {
    ManualClock clock;
    NodeTree tree{clock};
    RenderWindow window;
    test::TempArt art;
    double start_ms = 0.0;
    int frames = 0;
    bool reported = false;
};

void frame(void* user) {
    auto* b = static_cast<Bench*>(user);
    b->clock.advance_msec(16);
    b->tree.process_frame(1.0 / 60.0);
    b->window.render(b->tree.root());
    b->window.present();
    const double elapsed = emscripten_get_now() - b->start_ms;
    if (elapsed < WARM_UP_MS || b->reported) return;
    ++b->frames;
    if (elapsed < WARM_UP_MS + MEASURE_MS) return;
    b->reported = true;
    log_info(format_text("images par seconde : %.1f (%s)", b->frames * 1000.0 / (elapsed - WARM_UP_MS),
                         b->window.renderer_name().c_str()));
}

}  // namespace

int main() {
    set_data_root("/data");
    Platform::shared().set_headless(false);
    // Lives as long as the page.
    auto* b = new Bench;
    RenderWindow::Options options;
    options.vsync = false;
    if (!b->window.open(options)) {
        log_error("banc de rendu : fenêtre impossible à ouvrir");
        return 1;
    }
    bench::build_sprite_scene(b->tree, b->art, bench::SCENE_SPRITES, bench::SCENE_LABELS);
    b->start_ms = emscripten_get_now();
    emscripten_set_main_loop_arg(frame, b, 0, 0);
    // As fast as the page turns its loop, like the desktop benchmark's unpaced frames.
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}
