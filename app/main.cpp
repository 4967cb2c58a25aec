// Velmora's entry point: reads the command line, picks the role (a headless process is the
// dedicated server, one with a display is the client), builds the tree and runs the loop.
// Signals only raise a flag: the loop notices it between frames and ends cleanly, so
// whatever the game saves on the way out happens on the main thread.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"

namespace {

std::atomic<bool> g_stop_requested{false};

extern "C" void on_stop_signal(int) { g_stop_requested.store(true); }

void install_stop_handlers() {
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A peer that vanishes mid-write must not kill the server.
    signal(SIGPIPE, SIG_IGN);
}

// The server's pace: every zone is simulated at this rate.
constexpr int SERVER_FRAMES_PER_SECOND = 40;

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::engine;
    CommandLine args(argc, argv);
    if (auto dir = args.last_value("--user-dir")) set_user_dir(*dir);
    if (auto dir = args.last_value("--data-dir")) set_data_root(*dir);

    Platform& platform = Platform::shared();
    const bool headless = args.has("--headless") || Platform::environment_is_headless();
    platform.set_headless(headless);
    if (headless) platform.set_feature(FEATURE_DEDICATED_SERVER, true);

    int quit_after = 0;
    if (args.has("--quit-after")) {
        auto frames = args.int_value("--quit-after");
        if (!frames || *frames < 1) {
            log_error("Velmora : --quit-after attend un nombre de frames entier positif.");
            return 2;
        }
        quit_after = static_cast<int>(*frames);
    }

    install_stop_handlers();
    SystemClock clock;
    NodeTree tree(clock);
    MainLoop loop(tree, clock);
    loop.set_stop_flag(&g_stop_requested);
    loop.set_quit_after(quit_after);
    if (headless) {
        loop.set_frame_cap(SERVER_FRAMES_PER_SECOND);
        log_info("Serveur dédié : démarrage (sans affichage).");
    } else {
        log_info("Velmora : démarrage du client.");
    }

    const int code = loop.run();
    if (g_stop_requested.load()) log_info("Velmora : arrêt demandé, fermeture propre.");
    log_info(format_text("Velmora : fin après %d frames.", loop.frames_run()));
    return code;
}
