// One server pushing frames with a 100-byte payload to 200 WebSocket clients on the
// loopback interface, all in this process and thread. Two figures:
//  - FanOutRoundTrip: one call to all 200 peers, until every client has read it (server
//    and client work together); items = messages delivered.
//  - ServerPush/N: the server's own share only, N calls to all peers per server frame
//    (encode once per call, queue 200 sends, run the writes); clients read while the
//    timer is paused. With N > 1 the calls queued behind a write leave as one bundle.
//  - RawBeastRoundTrip: the same round trip over Boost.Beast alone (a server stream per
//    client writing the payload, 200 raw client streams reading it), the floor our
//    transport and session stand on; the program ends with our round trip over it.
#include <benchmark/benchmark.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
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

// Shared by both rigs, so their round trips cover the same number of clients. The error texts and
// the final printed line spell out 200 and must change with it.
constexpr int CLIENTS = 200;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Mean wall time of one round trip, ours and Beast's alone, in microseconds.
double g_ours_us = 0;
// Both means stay at 0 until their benchmark finishes a run, which main uses as the sign that
// there is nothing to compare. The library may call a benchmark several times; the last finished
// run is kept.
double g_raw_us = 0;

// Sending node of the rig. The clients only count packets at transport level and hold no node
// tree, so the handler has nothing to do; it exists to give "state" an entry in the table.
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

// The session is built on the tree and the tree on the clock, so their declaration order must
// stay. The constructor connects the clients, and ok remains false unless all of them get through.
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
        // Port 0 lets the system choose a free port. It is read back before the transport moves
        // into the session, since the local pointer is empty afterwards.
        if (!server->listen(0, "127.0.0.1").ok()) return;
        const int port = server->port();
        session.set_transport(std::move(server));
        received.assign(CLIENTS, 0);
        for (int i = 0; i < CLIENTS; ++i) {
            clients.push_back(std::make_unique<WebSocketClientTransport>());
            clients.back()->connect("ws://127.0.0.1:" + std::to_string(port) + "/ws");
        }
        // Server and clients share this thread, so each round must poll both sides for the
        // handshakes to advance. With the sleep, 20000 rounds last at least 4 seconds before
        // giving up.
        for (int round = 0; round < 20000; ++round) {
            session.poll();
            int open = 0;
            for (int i = 0; i < CLIENTS; ++i) {
                drain(i);
                open += clients[i]->is_open() ? 1 : 0;
            }
            // Both ends must agree: a client may already be open while the session does not list
            // its peer yet, and a call sent then could miss it.
            if (open == CLIENTS && static_cast<int>(session.peers().size()) == CLIENTS) {
                ok = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Takes out all waiting events but counts only packets, so connection events do not shift the
    // totals that wait_all compares.
    void drain(int i) {
        clients[i]->poll();
        TransportEvent e;
        while (clients[i]->next_event(e))
            if (e.kind == TransportEvent::Kind::packet) ++received[i];
    }

    // Polls until every client has read `target` packets in total.
    bool wait_all(long target) {
        // The bound turns a lost message into a reported failure instead of an endless loop. There
        // is no sleep here because it would add to the measured time.
        for (int round = 0; round < 200000; ++round) {
            session.poll();
            bool all = true;
            for (int i = 0; i < CLIENTS; ++i) {
                // A client that has reached the target is not polled again. The loop still visits
                // the others after finding one late, so each late client advances in each round.
                if (received[i] < target) drain(i);
                all = all && received[i] >= target;
            }
            if (all) return true;
        }
        return false;
    }
};

// Built on first use and kept, so the connections are set up once, outside the timed loops, and
// the received counts carry on from one benchmark to the next.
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
    // Counts are cumulative, so the target starts from what was already read. If an earlier run
    // left each client at 10, the first call here waits for 11.
    long target = r.received[0];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r.session.call_remote(r.node, "state", PAYLOAD);
        ++target;
        if (!r.wait_all(target)) {
            state.SkipWithError("clients fell behind");
            return;
        }
    }
    g_ours_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
    // Each iteration delivers one message per client: 50 iterations count as 10000 items.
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
        // All calls of the batch are queued before the single poll, so with a batch of 10 the
        // later ones can wait behind a write in progress.
        for (int k = 0; k < batch; ++k) r.session.call_remote(r.node, "state", PAYLOAD);
        r.session.poll();
        // Client reads are kept off the clock. wait_all also polls the session, so writes left
        // over from the timed poll finish here too, and the next iteration starts with nothing
        // outstanding.
        state.PauseTiming();
        target += batch;
        if (!r.wait_all(target)) {
            state.SkipWithError("clients fell behind");
            return;
        }
        state.ResumeTiming();
    }
    // With a batch of 10, one iteration counts 10 x 200 = 2000 messages.
    state.SetItemsProcessed(state.iterations() * batch * CLIENTS);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerPush)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Boost.Beast with nothing of ours: one io_context polled on this thread, as our transports
// run; binary messages, no compression, one read always pending on each client.
struct RawRig {
    // Declared first because the acceptor and the streams are built on it and must be destroyed
    // before it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<std::unique_ptr<websocket::stream<beast::tcp_stream>>> servers;
    std::vector<std::unique_ptr<websocket::stream<beast::tcp_stream>>> clients;
    std::vector<beast::flat_buffer> buffers;
    std::vector<long> received;
    // Writes started whose handler has not run yet. Beast allows one async_write at a time on a
    // stream, so this must be back to 0 before the next push.
    long writes_pending = 0;
    int accepted = 0, handshaken = 0;
    bool ok = false;

    RawRig() {
        beast::error_code ec;
        const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(at.protocol(), ec);
        // Each step runs only if the previous one left no error, and the check after them covers
        // all three.
        if (!ec) acceptor.bind(at, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return;
        const tcp::endpoint server_at = acceptor.local_endpoint();
        received.assign(CLIENTS, 0);
        // Sized once, before a read starts: a pending async_read keeps a reference to its buffer,
        // and growing the vector later would move it.
        buffers.resize(CLIENTS);
        accept_next();
        for (int i = 0; i < CLIENTS; ++i) {
            clients.push_back(std::make_unique<websocket::stream<beast::tcp_stream>>(io));
            // The handlers keep this plain pointer. It stays valid while the vector grows because
            // the stream itself lives on the heap.
            auto* ws = clients.back().get();
            ws->binary(true);
            ws->auto_fragment(false);
            // Connect, handshake and first read are chained, each started from the handler of the
            // step before. An error ends the chain, handshaken falls short and ok stays false.
            beast::get_lowest_layer(*ws).async_connect(server_at, [this, ws, i](beast::error_code cec) {
                if (cec) return;
                ws->async_handshake("127.0.0.1", "/ws", [this, i](beast::error_code hec) {
                    if (hec) return;
                    ++handshaken;
                    read_next(i);
                });
            });
        }
        for (int round = 0; round < 20000 && !(accepted == CLIENTS && handshaken == CLIENTS); ++round) {
            // Handlers run only inside poll, on this thread, so the counters need no lock.
            io.poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ok = accepted == CLIENTS && handshaken == CLIENTS;
    }

    void accept_next() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            servers.push_back(std::make_unique<websocket::stream<beast::tcp_stream>>(std::move(socket)));
            auto* ws = servers.back().get();
            ws->binary(true);
            ws->auto_fragment(false);
            ws->async_accept([this](beast::error_code aec) {
                if (!aec) ++accepted;
            });
            // Tested after the push_back, so the chain stops at the 200th socket. The next accept
            // does not wait for this stream's handshake, so handshakes overlap.
            if (static_cast<int>(servers.size()) < CLIENTS) accept_next();
        });
    }

    void read_next(int i) {
        clients[i]->async_read(buffers[i], [this, i](beast::error_code ec, size_t) {
            if (ec) return;
            ++received[i];
            // async_read appends to the buffer, so without the clear it would grow with each
            // message. The next read starts only now, as a stream allows one at a time.
            buffers[i].clear();
            read_next(i);
        });
    }

    void push(const std::string& payload) {
        for (auto& ws : servers) {
            ++writes_pending;
            // asio::buffer does not copy, so the payload must outlive the writes; PAYLOAD lasts
            // for the whole program. The counter also drops on an error, and the missing message
            // then shows up as a timeout in wait_all.
            ws->async_write(asio::buffer(payload), [this](beast::error_code, size_t) { --writes_pending; });
        }
    }

    bool wait_all(long target) {
        for (int round = 0; round < 200000; ++round) {
            io.poll();
            // Waiting for the reads alone would not do: the last client may have its message
            // before the server's write handler has run.
            bool all = writes_pending == 0;
            for (int i = 0; all && i < CLIENTS; ++i) all = received[i] >= target;
            if (all) return true;
        }
        return false;
    }
};

RawRig& raw_rig() {
    static RawRig r;
    return r;
}

void BM_RawBeastRoundTrip(benchmark::State& state) {
    RawRig& r = raw_rig();
    if (!r.ok) {
        state.SkipWithError("200 raw clients did not connect");
        return;
    }
    long target = r.received[0];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r.push(PAYLOAD);
        ++target;
        if (!r.wait_all(target)) {
            state.SkipWithError("raw clients fell behind");
            return;
        }
    }
    // Same formula as in BM_FanOutRoundTrip, set-up excluded, so the two means can be divided by
    // each other.
    g_raw_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
               static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * CLIENTS);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawBeastRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = velmora::bench::run_benchmarks(argc, argv);
    // A benchmark left out by a filter keeps its mean at 0, and the test then avoids dividing by
    // it. For example, 600 µs against 400 µs prints a ratio of 1.50 and 67 %.
    if (status == 0 && g_ours_us > 0 && g_raw_us > 0)
        std::printf(
            "aller-retour vers 200 clients : le nôtre %.1f µs, Beast seul %.1f µs, soit %.2f fois ; "
            "Beast en fait %.0f %%\n",
            g_ours_us, g_raw_us, g_ours_us / g_raw_us, 100.0 * g_raw_us / g_ours_us);
    return status;
}
