// Velmora's entry point: reads the command line, picks the role (a headless process is the
// dedicated server, one with a display is the client), builds the tree and runs the loop.
// Signals only raise a flag: the loop notices it between frames and ends cleanly, so
// whatever the game saves on the way out happens on the main thread.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/client_window_loop.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/net/network_manager.hpp"
#include "game/save/save_manager.hpp"
#include "game/net/web_socket_factory.hpp"
#include "game/zone/zone_texture_guard.hpp"
#include "game/world/server_status.hpp"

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
    MultiplayerSession session(tree);
    MainLoop loop(tree, clock);
    loop.set_stop_flag(&g_stop_requested);
    loop.set_quit_after(quit_after);
    loop.set_frame_start([&session] { session.poll(); });
    if (headless) {
        loop.set_frame_cap(SERVER_FRAMES_PER_SECOND);
        log_info("Serveur dédié : démarrage (sans affichage).");
    } else {
        log_info("Velmora : démarrage du client.");
    }

    // Scene files name physics classes too; and every body needs the world above it.
    PhysicsClasses::register_into(ClassRegistry::shared());
    tree.root()->add_child(std::make_unique<PhysicsWorld>());

    // The save manager comes first: the network manager attaches its roster to it.
    auto* saves = tree.root()->add_child(std::make_unique<velmora::game::SaveManager>());
    saves->set_clock(&clock);

    velmora::game::WebSocketFactory transports;
    auto* network = tree.root()->add_child(std::make_unique<velmora::game::NetworkManager>(transports, args));
    network->set_frame_cap_hook([&loop](int fps) { loop.set_frame_cap(fps); });
    network->hooks().frame_counters = [&loop] { return velmora::game::ServerStatus::frame_counters(loop); };
    if (auto proxies = args.last_value("--trusted-proxy")) {
        std::set<std::string> addresses;
        std::stringstream list(*proxies);
        for (std::string address; std::getline(list, address, ',');)
            if (!address.empty()) addresses.insert(address);
        network->set_trusted_proxies(std::move(addresses));
    }

    int code = 0;
    int frames = 0;
    if (headless) {
        code = loop.run();
        frames = loop.frames_run();
    } else {
        RenderWindow window;
        if (!window.open(RenderWindow::Options{})) {
            log_error("Velmora : impossible d'ouvrir la fenêtre du jeu.");
            return 1;
        }
        // A zone's broken tile pictures, reloaded, reach the screen through the window.
        velmora::game::ZoneTextureGuard::set_texture_swap(window.texture_replacer());
        ClientWindowLoop client(tree, clock, window);
        // Menus lay themselves out in the window's own size, and follow it when it changes.
        UiControl::set_view_size(window.size());
        client.resized.connect(tree.root(), [](Vec2 size) { UiControl::set_view_size(size); });
        client.set_stop_flag(&g_stop_requested);
        client.set_quit_after(quit_after);
        client.main_loop().set_frame_start([&session] { session.poll(); });
        // Closing the window saves first; the save manager then ends the program.
        client.set_quit_on_close(false);
        client.close_requested.connect(saves, [saves] { saves->handle_close_request(); });
        code = client.run();
        frames = client.main_loop().frames_run();
        velmora::game::ZoneTextureGuard::set_texture_swap(nullptr);
    }
    if (g_stop_requested.load()) {
        log_info("Velmora : arrêt demandé, fermeture propre.");
        // Nothing played may be lost to a stop: save on the way out, and say when it failed.
        if (!network->save_before_exit()) {
            log_error("Velmora : la sauvegarde de fin a échoué, des données peuvent manquer.");
            if (code == 0) code = 1;
        }
    }
    log_info(format_text("Velmora : fin après %d frames.", frames));
    return code;
}
