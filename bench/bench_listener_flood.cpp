// The real dedicated server's listener under hostile load, all on loopback in this process.
// Flood: the longest server frame while 10 connections send bundles of calls as fast as the
// socket takes them and 50 honest peers ask for the version check every frame, beside the
// same run without the flood (goal: under 25 ms). Idle: resident memory added by 2,000
// upgraded connections that never speak, spread over loopback addresses (goal: under 200 MB).
// A run fails, with a line, when an honest peer never got its greeting or an idle connection
// was refused: its figure would be that of a lighter load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_peer.hpp"
#include "bench/support/loopback_sources.hpp"
#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/net/web_socket_server_transport.hpp"

using namespace velmora;

namespace {

using Peer = bench::BenchPeer;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

int free_port() {
    return 20000 + static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() % 40000);
}

long rss_kb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// One server, 50 honest peers (and 10 flooders when `flood`); returns the longest server frame,
// -1 when the server did not listen, -2 when an honest peer was never greeted.
double longest_frame(bool flood) {
    engine::SystemClock clock;
    // Each honest peer leaves from a loopback address of its own, so the listener's shares per
    // address (unfinished handshakes, connections) see 50 players, as on the internet.
    bench::LoopbackSources factory;
    const int port = free_port();
    engine::CommandLine server_options(std::vector<std::string>{"--test-client", "--port=" + std::to_string(port)});
    engine::CommandLine client_options(std::vector<std::string>{"--test-client"});
    Peer server(clock, factory, server_options);
    server.manager->hooks().load_world = [] { return 0; };
    if (server.manager->host_dedicated_server() != 0) return -1;
    std::vector<std::unique_ptr<Peer>> honest;
    for (int i = 0; i < 50; ++i) {
        honest.push_back(std::make_unique<Peer>(clock, factory, client_options));
        honest.back()->manager->join_game("ws://127.0.0.1:" + std::to_string(port) + "/ws");
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    // Outlives the flooder threads, which all write it.
    std::string bundle;
    if (flood) {
        const std::deque<engine::SharedPacket> calls(
            10000, std::make_shared<const std::string>(engine::FrameCodec::encode(
                       "NetworkManager", "_do_request_version_check", engine::Variant::array({"1.7.0"}))));
        engine::PacketBundle::encode_bundle(calls, calls.size(), bundle);
        for (int f = 0; f < 10; ++f)
            flooders.emplace_back([&, f] {
                // Each flooder reconnects whenever it is cut, so the flood never stops.
                while (!stop) {
                    try {
                        asio::io_context io;
                        websocket::stream<tcp::socket> ws(io);
                        ws.next_layer().open(tcp::v4());
                        ws.next_layer().bind({asio::ip::make_address("127.0.2." + std::to_string(f + 1)), 0});
                        ws.next_layer().connect(
                            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
                        ws.handshake("127.0.0.1", "/ws");
                        ws.binary(true);
                        while (!stop) ws.write(asio::buffer(bundle));
                    } catch (const std::exception&) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            });
    }
    double worst = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        server.frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (frame > 100) worst = std::max(worst, ms);  // after every honest peer has arrived
        for (auto& c : honest) {
            if (frame > 50) c->manager->request_version_check();
            c->frame();
        }
    }
    const bool all_greeted =
        std::all_of(honest.begin(), honest.end(), [](const auto& c) { return c->session.own_peer_id() > 1; });
    stop = true;
    // A flooder may be stuck writing to a server that no longer reads: closing it frees them.
    server.session.clear_transport();
    for (auto& t : flooders) t.join();
    return all_greeted ? worst : -2;
}

void BM_LongestFrameUnderFlood(benchmark::State& state) {
    engine::set_log_console(false);
    engine::set_user_dir(std::filesystem::temp_directory_path() / "velmora-bench-flood");
    for (auto _ : state) {
        const double calm = longest_frame(false);
        const double flooded = longest_frame(true);
        if (calm < 0 || flooded < 0) {
            state.SkipWithError(calm == -1 || flooded == -1 ? "le serveur n'écoute pas"
                                                            : "un des 50 joueurs honnêtes n'a pas été accueilli");
            return;
        }
        state.counters["ms_max_calme"] = calm;
        state.counters["ms_max_flot"] = flooded;
        std::printf("frame serveur la plus longue : %.2f ms sans flot, %.2f ms avec 10 flooders et 50 joueurs\n", calm,
                    flooded);
    }
}
BENCHMARK(BM_LongestFrameUnderFlood)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TwoThousandIdleConnections(benchmark::State& state) {
    engine::set_log_console(false);
    for (auto _ : state) {
        engine::TransportLimits limits;
        limits.untrusted_message_size = 16 * 1024;
        limits.connections_per_address = 256;
        limits.handshakes_per_address = 32;
        auto server = std::make_unique<engine::WebSocketServerTransport>(limits);
        if (!server->listen(0, "127.0.0.1").ok()) {
            state.SkipWithError("écoute impossible");
            return;
        }
        const int port = server->port();
        const long before = rss_kb();
        std::atomic<int> opened{0};
        std::atomic<bool> done{false};
        std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> idle;
        asio::io_context io;
        std::thread opener([&] {
            for (int i = 0; i < 2000; ++i) {
                try {
                    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
                    ws->next_layer().open(tcp::v4());
                    ws->next_layer().bind({asio::ip::make_address("127.0.3." + std::to_string(1 + i / 200)), 0});
                    ws->next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
                    ws->handshake("127.0.0.1", "/ws");
                    idle.push_back(std::move(ws));
                    ++opened;
                } catch (const std::exception&) {
                }
            }
            done = true;
        });
        while (!done) server->poll();
        opener.join();
        for (int i = 0; i < 200; ++i) server->poll();
        const long after = rss_kb();
        const double mb = static_cast<double>(after - before) / 1024.0;
        state.counters["connexions"] = opened.load();
        state.counters["Mo_resident"] = mb;
        std::printf(
            "%d connexions muettes : %.1f Mo résidents de plus (serveur et clients de ce processus), "
            "tampons de lecture %.1f Mo\n",
            opened.load(), mb, static_cast<double>(server->read_buffer_bytes()) / (1024.0 * 1024.0));
        idle.clear();
        server.reset();
        if (opened.load() != 2000) {
            const std::string why = std::to_string(opened.load()) + " connexions muettes ouvertes sur 2000";
            state.SkipWithError(why.c_str());
            return;
        }
    }
}
BENCHMARK(BM_TwoThousandIdleConnections)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

VELMORA_BENCH_MAIN()
