// velmora-bot: a headless client made of the game's own client code (no window). It
// connects to a server, passes the version check, signs in and prints each step, one line
// each, so tests and load drivers can wait for exact lines. Exit status: 0 when every
// asked step succeeded, 1 when one was refused, 2 for bad usage, 3 on a time-out.
//
//   velmora-bot --server=ws://127.0.0.1:7777 [--user=NAME --password=SECRET]
//               [--version=TEXT] [--stay=SECONDS] [--timeout=SECONDS]
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/platform/platform.hpp"
#include "game/autoload/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"

namespace {

std::atomic<bool> g_stop{false};
extern "C" void on_stop(int) { g_stop.store(true); }

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    engine::CommandLine args(argc, argv);
    auto server = args.last_value("--server");
    if (!server) {
        std::fputs("usage : velmora-bot --server=ws://hôte:port [--user=NOM --password=SECRET] "
                   "[--version=TEXTE] [--stay=SECONDES] [--timeout=SECONDES]\n",
                   stderr);
        return 2;
    }
    // The bot's own user folder, so it never touches a player's files.
    if (auto dir = args.last_value("--user-dir")) engine::set_user_dir(*dir);
    else engine::set_user_dir(std::filesystem::temp_directory_path() / "velmora-bot");
    engine::set_log_console(false);
    std::signal(SIGINT, on_stop);
    std::signal(SIGTERM, on_stop);
    std::signal(SIGPIPE, SIG_IGN);

    const auto user = args.last_value("--user");
    const auto password = args.last_value("--password").value_or("");
    const auto version = args.last_value("--version");
    const double stay = static_cast<double>(args.int_value("--stay").value_or(0));
    const double timeout = static_cast<double>(args.int_value("--timeout").value_or(15));

    engine::Platform::shared().set_headless(true);
    engine::CommandLine manager_options(std::vector<std::string>{"--test-client"});
    engine::SystemClock clock;
    engine::NodeTree tree(clock);
    engine::MultiplayerSession session(tree);
    engine::MainLoop loop(tree, clock);
    loop.set_frame_cap(60);
    loop.set_stop_flag(&g_stop);
    loop.set_frame_start([&session] { session.poll(); });
    game::WebSocketFactory transports;
    auto* network = tree.root()->add_child(std::make_unique<game::NetworkManager>(transports, manager_options));

    int status = 3;
    double waited = 0.0;
    bool done = false;
    auto finish = [&](int code) {
        status = code;
        if (stay <= 0.0) tree.request_quit(code);
        done = true;
    };
    network->connection_succeeded.connect([&] {
        say("connecté");
        if (version)
            session.call_remote_to(1, network, "_do_request_version_check", *version);
        else
            network->request_version_check();
    });
    network->connection_failed.connect([&] {
        say("connexion impossible");
        finish(1);
    });
    network->queue_updated.connect([&](int position) {
        say(position == 0 ? "admis" : "file d'attente : position " + std::to_string(position));
    });
    network->version_check_passed.connect([&] {
        say("version acceptée");
        if (user) network->request_login(*user, password);
        else finish(0);
    });
    network->version_check_failed.connect([&](std::string reason) {
        say("version refusée : " + reason);
        finish(1);
    });
    network->login_succeeded.connect([&] {
        say("identifié");
        finish(0);
    });
    network->login_failed.connect([&](std::string reason) {
        say("identification refusée : " + reason);
        finish(1);
    });
    network->server_connection_lost.connect([&](std::string reason, bool kicked) {
        say(std::string(kicked ? "expulsé : " : "déconnecté : ") + reason);
        tree.request_quit(done ? status : 1);
    });

    if (int error = network->join_game(*server); error != 0) {
        say("connexion impossible (erreur " + std::to_string(error) + ")");
        return 1;
    }
    // A timer node would need a tree; a frame counter is enough for a bot.
    struct Watch : engine::Node {
        std::function<void(double)> fn;
        Watch() : Node("Watch") { set_update_enabled(true); }
        void update(double delta) override { fn(delta); }
    };
    auto* watch = tree.root()->add_child(std::make_unique<Watch>());
    watch->fn = [&](double delta) {
        waited += delta;
        if (!done && waited > timeout) {
            say("délai dépassé");
            tree.request_quit(3);
        } else if (done && stay > 0.0 && waited > stay) {
            tree.request_quit(status);
        }
    };
    int code = loop.run();
    network->leave_game();
    return g_stop.load() ? status : code;
}
