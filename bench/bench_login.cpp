// A burst of logins: 100 clients of the game's own code sign in at once to a real
// dedicated server on loopback WebSocket. The secret checks run on the server's workers,
// so the longest server frame meanwhile must stay well under the 25 ms of a 40 fps frame.
// Prints that frame, the mean one, and the time until every client was answered. Each client
// leaves from its own loopback address; the run fails, with a line, unless the admitted half
// signed in and the queued half was told to wait, each within the time limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "bench/support/bench_peer.hpp"
#include "bench/support/loopback_sources.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/account/account_host.hpp"
#include "game/account/password_hasher.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"

using namespace velmora;

namespace {

using Peer = bench::BenchPeer;

void BM_HundredLogins(benchmark::State& state) {
    // Twice the admission slots: half sign in, half are told to wait in the queue.
    constexpr int CLIENTS = 100;
    engine::set_log_console(false);
    engine::set_user_dir(std::filesystem::temp_directory_path() / "velmora-bench-login");
    engine::SystemClock clock;
    bench::LoopbackSources factory;
    const int port = 20000 + static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 40000);
    engine::CommandLine server_options(std::vector<std::string>{"--test-client", "--port=" + std::to_string(port)});
    engine::CommandLine client_options(std::vector<std::string>{"--test-client"});

    for (auto _ : state) {
        Peer server(clock, factory, server_options);
        const std::string salt = "00112233445566778899aabbccddeeff";
        for (int i = 0; i < CLIENTS; ++i) {
            engine::Variant record = {{"salt", salt}, {"hash", game::PasswordHasher::hash_password("secret1", salt)}};
            server.manager->account_store().set_record("Joueur" + std::to_string(i), record);
        }
        if (server.manager->host_dedicated_server() != 0) {
            state.SkipWithError("le serveur n'écoute pas");
            return;
        }
        std::vector<std::unique_ptr<Peer>> clients;
        int answered = 0, succeeded = 0, told_to_wait = 0;
        std::set<std::string> reasons;
        for (int i = 0; i < CLIENTS; ++i) {
            clients.push_back(std::make_unique<Peer>(clock, factory, client_options));
            Peer* c = clients.back().get();
            c->manager->version_check_passed.connect(
                [c, i] { c->manager->request_login("Joueur" + std::to_string(i), "secret1"); });
            c->manager->connection_succeeded.connect([c] { c->manager->request_version_check(); });
            c->manager->login_succeeded.connect([&] {
                ++answered;
                ++succeeded;
            });
            c->manager->login_failed.connect([&](std::string why) {
                ++answered;
                if (why == game::AccountHost::QUEUE_WAIT_MESSAGE)
                    ++told_to_wait;
                else
                    reasons.insert(why);
            });
            c->manager->join_game("ws://127.0.0.1:" + std::to_string(port));
        }
        const auto start = std::chrono::steady_clock::now();
        double worst = 0, total = 0;
        int frames = 0;
        while (answered < CLIENTS && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            auto t0 = std::chrono::steady_clock::now();
            server.frame();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            ++frames;
            for (auto& c : clients) c->frame();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& r : reasons) std::printf("refus : %s\n", r.c_str());
        const int slots = std::min(CLIENTS, game::AdmissionControl::MAX_PLAYERS);
        state.counters["identifies"] = succeeded;
        state.counters["ms_frame_max"] = worst;
        state.counters["ms_frame_moy"] = total / std::max(1, frames);
        state.counters["s_pour_tous"] = seconds;
        std::printf("%d/%d identifiés, %d mis en attente, en %.2f s ; frame serveur max %.3f ms, moyenne %.3f ms\n",
                    succeeded, CLIENTS, told_to_wait, seconds, worst, total / std::max(1, frames));
        if (succeeded != slots || told_to_wait != CLIENTS - slots) {
            const std::string why = std::to_string(succeeded) + " identifiés sur " + std::to_string(slots) + ", " +
                                    std::to_string(told_to_wait) + " mis en attente sur " +
                                    std::to_string(CLIENTS - slots) + ", " + std::to_string(CLIENTS - answered) +
                                    " sans réponse";
            state.SkipWithError(why.c_str());
            return;
        }
    }
}
BENCHMARK(BM_HundredLogins)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
