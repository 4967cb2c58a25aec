// Velmora's entry point: reads the command line, picks the role (a headless process is the
// dedicated server, one with a display is the client), has the game assembly build the
// process in the tree and runs the loop.
// Signals only raise a flag: the loop notices it between frames and ends cleanly, so
// whatever the game saves on the way out happens on the main thread (SIGHUP's flag reopens
// the log file there too).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_input.hpp"
#include "app/developer_scene.hpp"
#include "app/program_options.hpp"
#include "app/startup_checks.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/log_file.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/option_parser.hpp"
#include "engine/core/paths.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/input/sdl_event_translator.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/client_window_loop.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/world_snapshot.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/web_memory_guard.hpp"
#include "game/world/server_status.hpp"
#include "game/zone/zone_texture_guard.hpp"

namespace {

std::atomic<bool> g_stop_requested{false};
std::atomic<bool> g_reopen_log{false};

extern "C" void on_stop_signal(int) { g_stop_requested.store(true); }
extern "C" void on_hang_up_signal(int) { g_reopen_log.store(true); }

// VELMORA_FRAME_REPORT=SECONDS (1 to 3600) has the client log its frame figures that often,
// for whoever measures it under load; 0 when unset or out of range.
int64_t frame_report_msec() {
    const char* text = std::getenv("VELMORA_FRAME_REPORT");
    if (!text || !*text) return 0;
    const std::string_view value(text);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600) {
        velmora::engine::log_warn("Velmora : VELMORA_FRAME_REPORT attend un nombre de secondes de 1 à 3600.");
        return 0;
    }
    return seconds * 1000;
}

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = on_hang_up_signal;
    sigaction(SIGHUP, &action, nullptr);
    // A peer that vanishes mid-write must not kill the server.
    signal(SIGPIPE, SIG_IGN);
}

// The server's pace: every zone is simulated at this rate.
constexpr int SERVER_FRAMES_PER_SECOND = 40;

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::engine;
    using velmora::app::ProgramOptions;
    std::string parse_error;
    const auto accepted = ProgramOptions::parser_options();
    // A lone "--" ends the program's options; the words after it belong to a developer scene.
    std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::string> scene_words;
    if (auto separator = std::find(words.begin(), words.end(), "--"); separator != words.end()) {
        scene_words.assign(separator + 1, words.end());
        words.erase(separator, words.end());
    }
    const auto parsed = OptionParser::parse(words, accepted, parse_error);
    if (!parsed) {
        log_error("Velmora : " + parse_error + " (voir --help).");
        return 2;
    }
    const CommandLine& args = *parsed;
    if (args.has("--help")) {
        std::fputs(ProgramOptions::help_text().c_str(), stdout);
        return 0;
    }
    if (args.has("--version")) {
        std::printf("velmora %s\n", std::string(velmora::game::NetworkManager::GAME_VERSION).c_str());
        return 0;
    }
    if (auto file = args.last_value("--log-file")) {
        std::string error;
        if (!open_log_file(*file, error)) {
            log_error(format_text("Velmora : journal %s impossible à ouvrir (%s).", file->c_str(), error.c_str()));
            return 1;
        }
    }
    if (auto dir = args.last_value("--user-dir")) set_user_dir(*dir);
    if (auto dir = args.last_value("--data-dir")) set_data_root(*dir);

    Platform& platform = Platform::shared();
    const bool headless = args.has("--headless") || Platform::environment_is_headless();
    platform.set_headless(headless);
    // A developer scene is never the server, with or without a window.
    const bool developer_scene = args.has("--scene");
    if (headless && !developer_scene) platform.set_feature(FEATURE_DEDICATED_SERVER, true);
    // The role is decided here once; the assembly and the network manager are handed it.
    const velmora::game::GameAssembly::Role role = developer_scene
                                                       ? velmora::game::GameAssembly::Role::offline
                                                       : velmora::game::GameAssembly::role_for(headless, args);
    const bool server = role == velmora::game::GameAssembly::Role::dedicated_server;

    int quit_after = 0;
    if (args.has("--quit-after")) {
        auto frames = args.int_value("--quit-after");
        if (!frames || *frames < 1) {
            log_error("Velmora : --quit-after attend un nombre de frames entier positif.");
            return 2;
        }
        quit_after = static_cast<int>(*frames);
    }

    if (developer_scene)
        log_info("Velmora : démarrage d'une scène de développement, hors ligne.");
    else if (headless)
        log_info("Serveur dédié : démarrage (sans affichage).");
    else
        log_info("Velmora : démarrage du client.");
    log_info("Velmora : dossier utilisateur : " + user_dir().string());
    log_info("Velmora : dossier des données : " + data_root().string());
    // Nothing is loaded and nobody is let in before the server knows it can keep what it is given.
    if (server) {
        if (auto refusal = velmora::app::StartupChecks::server_refusal(user_dir(), data_root())) {
            log_error(*refusal);
            return 1;
        }
    }

    install_signal_handlers();
    SystemClock clock;
    NodeTree tree(clock);
    MultiplayerSession session(tree);
    MainLoop loop(tree, clock);
    loop.set_stop_flag(&g_stop_requested);
    loop.set_quit_after(quit_after);
    auto frame_start = [&session] {
        if (g_reopen_log.exchange(false)) reopen_log_file();
        session.poll();
    };
    loop.set_frame_start(frame_start);
    if (headless) loop.set_frame_cap(SERVER_FRAMES_PER_SECOND);

    velmora::game::WebSocketFactory transports;
    velmora::game::GameAssembly::Setup setup;
    // A developer scene runs alone: no server, no connection, the local process decides.
    const auto scene_path = args.last_value("--scene");
    setup.role = role;
    setup.has_display = !headless;
    setup.clock = &clock;
    setup.loop = &loop;
    // A developer scene hosts nothing and joins no server, with or without a window.
    std::vector<std::string> game_words = args.all();
    if (scene_path) game_words.emplace_back("--test-client");
    const CommandLine game_options(std::move(game_words));
    velmora::game::GameAssembly game(tree, transports, game_options, setup);
    velmora::game::SaveManager* saves = &game.saves();
    velmora::game::NetworkManager* network = &game.network();

    if (scene_path && !velmora::app::DeveloperScene::start(tree, *scene_path, scene_words)) return 2;
    if (scene_path) velmora::app::DeveloperScene::attach_loop(loop);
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
        // A zone's broken tile pictures, reloaded, reach the screen through the window; the
        // guard judges them by what the window's renderer reads back.
        velmora::game::ZoneTextureGuard::set_texture_swap(window.texture_replacer());
        velmora::game::ZoneTextureGuard::set_texture_sampler(window.texture_sampler());
        // Pictures of the world taken off screen (the minimap's) are read back by the window.
        WorldSnapshot::set_reader(
            [&window](const std::shared_ptr<const Texture>& texture) { return window.read_texture(texture); });
        ClientWindowLoop client(tree, clock, window);
#if !defined(__EMSCRIPTEN__)
        // Without vsync (SDL's software renderer has none) nothing would pace the frames: a
        // client drawing faster than the screen shows only burns a core.
        if (!window.vsync()) client.set_frame_cap(window.refresh_rate());
#endif
        if (scene_path) velmora::app::DeveloperScene::attach_window(tree, client, window);
        // A browser page in light mode caps the frames; its memory line reads the window's uploads.
        velmora::game::WebMemoryGuard::set_window_side(
            {[&client](int fps) { client.set_frame_cap(fps); },
             [&window] { return window.painter() ? static_cast<double>(window.painter()->upload_bytes()) : 0.0; }});
        // Keys, clicks and touches reach the interface first, then the world.
        velmora::app::ClientInput input(tree, window, game.actions());
        client.set_event_handler([&input](const SDL_Event& event) { input.handle(event); });
        // Menus lay themselves out in the window's own size, and follow it when it changes.
        UiControl::set_view_size(window.size());
        client.resized.connect(tree.root(), [](Vec2 size) { UiControl::set_view_size(size); });
        client.set_stop_flag(&g_stop_requested);
        client.set_quit_after(quit_after);
        client.set_frame_report(frame_report_msec());
        client.main_loop().set_frame_start([&frame_start, &input] {
            frame_start();
            input.begin_frame();
        });
        // Closing the window saves first; the save manager then ends the program.
        client.set_quit_on_close(false);
        client.close_requested.connect(saves, [saves] { saves->handle_close_request(); });
        code = client.run();
        velmora::app::DeveloperScene::detach_window();
        frames = client.main_loop().frames_run();
        velmora::game::ZoneTextureGuard::set_texture_swap(nullptr);
        velmora::game::ZoneTextureGuard::set_texture_sampler(nullptr);
        velmora::game::WebMemoryGuard::set_window_side({});
        WorldSnapshot::set_reader(nullptr);
    }
    if (g_stop_requested.load()) {
        log_info("Velmora : arrêt demandé, fermeture propre.");
        // Nothing played may be lost to a stop: save on the way out, and say when it failed.
        if (!network->save_before_exit()) {
            log_error("Velmora : la sauvegarde de fin a échoué, des données peuvent manquer.");
            if (code == 0) code = 1;
        }
    }
    // A monitor reading the status file learns that the server stopped, and when.
    if (auto* status =
            dynamic_cast<velmora::game::ServerStatus*>(network->find_child(velmora::game::ServerStatus::NODE_NAME)))
        status->write_stopped();
    log_info(format_text("Velmora : fin après %d frames.", frames));
    return code;
}
