// Admission under load: one real dedicated server (WebSocket on loopback) and 300 client
// connections made by the game's own client code, all in this process. Prints how many
// were admitted, queued and refused, the time until every connection had its answer, and
// the server's frame cost with 250 peers connected. Each client leaves from its own loopback
// address; the run fails, with a line, unless the slots were filled, the queue was filled
// and only the connections beyond both were refused, every one answered in time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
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
#include "engine/platform/platform.hpp"
#include "game/net/admission_control.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/web_socket_factory.hpp"

using namespace velmora;

namespace {

using Peer = bench::BenchPeer;

void BM_AdmitThreeHundred(benchmark::State& state) {
    engine::set_log_console(false);
    engine::set_user_dir(std::filesystem::temp_directory_path() / "velmora-bench-admission");
    engine::SystemClock clock;
    bench::LoopbackSources factory;
    const int port = 20000 + static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 40000);
    engine::CommandLine server_options(std::vector<std::string>{"--test-client", "--port=" + std::to_string(port)});
    engine::CommandLine client_options(std::vector<std::string>{"--test-client"});

    for (auto _ : state) {
        Peer server(clock, factory, server_options);
        if (server.manager->host_dedicated_server() != 0) {
            state.SkipWithError("le serveur n'écoute pas");
            return;
        }
        std::vector<std::unique_ptr<Peer>> clients;
        std::vector<int> answer(300, -2);  // -2: nothing yet; -1: refused; 0 admitted; n queued
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 300; ++i) {
            clients.push_back(std::make_unique<Peer>(clock, factory, client_options));
            Peer* c = clients.back().get();
            c->manager->queue_updated.connect([&answer, i](int position) {
                if (answer[i] == -2) answer[i] = position;
            });
            c->manager->server_connection_lost.connect([&answer, i](std::string, bool) { answer[i] = -1; });
            c->manager->join_game("ws://127.0.0.1:" + std::to_string(port));
        }
        double seconds = 0;
        int frames_needed = 0;
        for (int frame = 0; frame < 4000; ++frame) {
            server.frame();
            for (auto& c : clients) c->frame();
            if (std::none_of(answer.begin(), answer.end(), [](int a) { return a == -2; })) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                frames_needed = frame + 1;
                break;
            }
        }
        // Give the refused ones their kick.
        for (int frame = 0; frame < 60; ++frame) {
            server.frame();
            for (auto& c : clients) c->frame();
        }
        int admitted = 0, queued = 0, refused = 0, unanswered = 0;
        for (int a : answer) {
            admitted += a == 0;
            queued += a > 0;
            refused += a == -1;
            unanswered += a == -2;
        }
        const int asked = static_cast<int>(answer.size());
        const int slots = std::min(asked, game::AdmissionControl::MAX_PLAYERS);
        const int places = std::min(asked - slots, game::AdmissionControl::MAX_QUEUE);
        // The frame cost with 250 connected (the 50 refused are gone by now).
        double worst = 0, total = 0;
        const int frames = 200;
        for (int frame = 0; frame < frames; ++frame) {
            auto t0 = std::chrono::steady_clock::now();
            server.frame();
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            for (auto& c : clients) c->frame();
        }
        state.counters["admis"] = admitted;
        state.counters["en_file"] = queued;
        state.counters["refuses"] = refused;
        state.counters["s_pour_tous"] = seconds;
        state.counters["ms_frame_moy"] = total / frames;
        state.counters["ms_frame_max"] = worst;
        std::printf(
            "admis %d, en file %d, refusés %d ; réponses en %.2f s (%d frames de tout le monde) ; frame serveur %.3f "
            "ms (max %.3f)\n",
            admitted, queued, refused, seconds, frames_needed, total / frames, worst);
        if (admitted != slots || queued != places || refused != asked - slots - places) {
            const std::string why = "admis " + std::to_string(admitted) + "/" + std::to_string(slots) + ", en file " +
                                    std::to_string(queued) + "/" + std::to_string(places) + ", refusés " +
                                    std::to_string(refused) + "/" + std::to_string(asked - slots - places) +
                                    ", sans réponse " + std::to_string(unanswered);
            state.SkipWithError(why.c_str());
            return;
        }
    }
}
BENCHMARK(BM_AdmitThreeHundred)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
