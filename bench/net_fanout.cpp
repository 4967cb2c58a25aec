// One server pushing frames with a 100-byte payload to 200 WebSocket clients on the
// loopback interface, all in this process and thread. Two figures:
//  - FanOutRoundTrip: one call to all 200 peers, until every client has read it (server
//    and client work together); items = messages delivered.
//  - ServerPush/N: the server's own share only, N calls to all peers per server frame
//    (encode once per call, queue 200 sends, run the writes); clients read while the
//    timer is paused. With N > 1 the calls queued behind a write leave as one bundle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/net/web_socket_client_transport.hpp"
#include "engine/net/web_socket_server_transport.hpp"

using namespace velmora::engine;

namespace {

constexpr int CLIENTS = 200;

class Broadcaster : public Node, public RemoteCallable {
public:
    Broadcaster() : Node("Broadcaster") {}
    const RemoteMethodTable& remote_methods() const override {
        static const RemoteMethodTable table = RemoteMethodTable::build<Broadcaster>().add(
            "state", &Broadcaster::state, RemoteAccess::anyone, Delivery::unreliable_ordered);
        return table;
    }
    void state(const std::string&) {}
};

struct Rig {
    ManualClock clock;
    NodeTree tree{clock};
    MultiplayerSession session{tree};
    Broadcaster* node = nullptr;
    std::vector<std::unique_ptr<WebSocketClientTransport>> clients;
    std::vector<long> received;
    bool ok = false;

    Rig() {
        set_log_console(false);
        node = tree.root()->add_child(std::make_unique<Broadcaster>());
        auto server = std::make_unique<WebSocketServerTransport>();
        if (!server->listen(0, "127.0.0.1").ok()) return;
        const int port = server->port();
        session.set_transport(std::move(server));
        received.assign(CLIENTS, 0);
        for (int i = 0; i < CLIENTS; ++i) {
            clients.push_back(std::make_unique<WebSocketClientTransport>());
            clients.back()->connect("ws://127.0.0.1:" + std::to_string(port) + "/ws");
        }
        for (int round = 0; round < 20000; ++round) {
            session.poll();
            int open = 0;
            for (int i = 0; i < CLIENTS; ++i) {
                drain(i);
                open += clients[i]->is_open() ? 1 : 0;
            }
            if (open == CLIENTS && static_cast<int>(session.peers().size()) == CLIENTS) {
                ok = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void drain(int i) {
        clients[i]->poll();
        TransportEvent e;
        while (clients[i]->next_event(e))
            if (e.kind == TransportEvent::Kind::packet) ++received[i];
    }

    // Polls until every client has read `target` packets in total.
    bool wait_all(long target) {
        for (int round = 0; round < 200000; ++round) {
            session.poll();
            bool all = true;
            for (int i = 0; i < CLIENTS; ++i) {
                if (received[i] < target) drain(i);
                all = all && received[i] >= target;
            }
            if (all) return true;
        }
        return false;
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

const std::string PAYLOAD(100, 'p');

void BM_FanOutRoundTrip(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ok) {
        state.SkipWithError("200 clients did not connect");
        return;
    }
    long target = r.received[0];
    for (auto _ : state) {
        r.session.call_remote(r.node, "state", PAYLOAD);
        ++target;
        if (!r.wait_all(target)) {
            state.SkipWithError("clients fell behind");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * CLIENTS);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FanOutRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ServerPush(benchmark::State& state) {
    Rig& r = rig();
    if (!r.ok) {
        state.SkipWithError("200 clients did not connect");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    long target = r.received[0];
    for (auto _ : state) {
        for (int k = 0; k < batch; ++k) r.session.call_remote(r.node, "state", PAYLOAD);
        r.session.poll();
        state.PauseTiming();
        target += batch;
        if (!r.wait_all(target)) {
            state.SkipWithError("clients fell behind");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch * CLIENTS);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerPush)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

VELMORA_BENCH_MAIN()
