// What a hostile client can make a server do: run its calls beyond its share of a frame,
// bundle more packets than may wait, send large messages before it is trusted, hold read
// buffers, fill the handshake slots from one address, and hide behind the IPv4-mapped
// spelling of its address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "echo_node.hpp"
#include "engine/core/log.hpp"
#include "engine/net/call_budget.hpp"
#include "engine/net/frame_codec.hpp"
#include "net_harness.hpp"

namespace velmora::engine::test {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

TEST(CallBudget, FrameShareRateAndBacklogLimit) {
    // The numbers keep the bounds apart: with 3 per frame and a burst of 5, the frame share stops
    // a peer first and leaves 2 calls in its bucket for the next frame.
    CallBudget::Limits limits;
    limits.per_frame = 3;
    limits.per_second = 10;
    limits.burst = 5;
    limits.max_backlog = 4;
    CallBudget budget(limits);
    budget.begin_frame(0);
    std::string call = "x";
    using V = CallBudget::Verdict;
    std::vector<V> first;
    for (int i = 0; i < 8; ++i) {
        // A fresh copy for each call, so no verdict depends on what an earlier arrive did with its
        // string.
        std::string c = call;
        first.push_back(budget.arrive(7, c));
    }
    // Three run this frame, four wait, the next one is past the backlog: cut, then ignored.
    EXPECT_EQ(first, (std::vector<V>{V::run, V::run, V::run, V::wait, V::wait, V::wait, V::wait, V::cut}));
    std::string more = call;
    EXPECT_EQ(budget.arrive(7, more), V::discard);
    // The cut also throws away the four calls that were waiting.
    EXPECT_EQ(budget.backlog(7), 0u);

    // Another peer is not held back by the first one: it runs its own three of the frame.
    std::string other = call;
    EXPECT_EQ(budget.arrive(8, other), V::run);
    // Of these six, two complete the peer's three for the frame and four wait. That is exactly
    // max_backlog, so peer 8 is not cut.
    for (int i = 0; i < 6; ++i) {
        std::string c = call;
        budget.arrive(8, c);
    }
    EXPECT_EQ(budget.backlog(8), 4u);
    // Next frame: the bucket holds the two calls left of its five, then refills at ten a second.
    budget.begin_frame(0);
    // Four calls wait and the frame would allow three, but the bucket has only two left.
    EXPECT_EQ(budget.take_ready().size(), 2u);
    budget.begin_frame(100);
    // 100 ms at ten calls a second earn one call.
    EXPECT_EQ(budget.take_ready().size(), 1u);
    budget.begin_frame(300);
    // At least two calls have been earned by now, but the backlog is down to 4 - 2 - 1 = 1.
    EXPECT_EQ(budget.take_ready().size(), 1u);  // what was left
    EXPECT_EQ(budget.backlog(8), 0u);
    // Without forget, peer 7 would still be marked as cut and the call below would be discarded.
    budget.forget(7);
    std::string again = call;
    EXPECT_EQ(budget.arrive(7, again), V::run);  // a new connection under the same id
}

// Holds no state; it exists so that the test can run once per transport through GetParam.
class BudgetedSession : public testing::TestWithParam<TransportKind> {};

TEST_P(BudgetedSession, AFloodRunsWithinItsShareAndAFlooderIsCut) {
    set_log_console(false);
    NetHarness net(GetParam());
    net.start_server();
    CallBudget::Limits limits;
    // 200 calls at 4 a frame need at least 50 frames, long enough for another client's request to
    // arrive in between. They also stay under the backlog of 256, so the first flood is slowed
    // down but not cut.
    limits.per_frame = 4;
    limits.max_backlog = 256;
    net.server->session.set_call_budget(limits);
    EchoNode* echo = add_echo(net.server->tree);
    NetPeer& flooder = net.connected_client();
    NetPeer& honest = net.connected_client();
    EchoNode* flood_echo = add_echo(flooder.tree);
    EchoNode* honest_echo = add_echo(honest.tree);
    LogCapture log;
    for (int i = 0; i < 200; ++i) flooder.session.call_remote_to(1, flood_echo, "note", std::string("f"));
    // Waits until the flood has begun to run, so that the honest request really comes in behind
    // it.
    ASSERT_TRUE(net.run_until([&] { return echo->count("note") > 0; }));
    honest.session.call_remote_to(1, honest_echo, "_do_request_check", std::string("1.7.0"));
    // The honest request is answered while the flood is still being worked off.
    ASSERT_TRUE(net.run_until([&] { return honest_echo->count("_check_result") == 1; }));
    // Shows that the answer came before the flood was finished, and not merely after it.
    EXPECT_LT(echo->count("note"), 200);
    // Waiting calls are delayed, not lost: all 200 run in the end.
    ASSERT_TRUE(net.run_until([&] { return echo->count("note") == 200; }));

    // Far past the backlog: the connection is cut and the rest is never run.
    for (int i = 0; i < 2000; ++i) flooder.session.call_remote_to(1, flood_echo, "note", std::string("g"));
    ASSERT_TRUE(net.run_until([&] { return flooder.lost == 1; }));
    // The count goes on from the first 200, so anything below 2200 means part of the second flood
    // never ran.
    EXPECT_LT(echo->count("note"), 200 + 2000);
    // The 256 in the text is the max_backlog set above; change both together.
    EXPECT_TRUE(log.contains("coupé : plus de 256 appels en attente"));
    EXPECT_EQ(flooder.session.last_close_code(), Transport::CLOSE_OVERLOADED);
    set_log_console(true);
}

INSTANTIATE_TEST_SUITE_P(Transports, BudgetedSession,
                         testing::Values(TransportKind::websocket, TransportKind::loopback), kind_name);

// A raw WebSocket client, for messages no well-behaved transport would send.
struct RawClient {
    // Declared before ws, which is built on it and must be destroyed first.
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    // Blocks until the server answers the handshake, so something else has to run the server
    // meanwhile. Returns false when binding, connecting or the handshake fails, which is how the
    // tests see a refusal.
    bool open(int port, const std::string& from = "127.0.0.1") {
        boost::system::error_code ec;
        auto& sock = ws.next_layer();
        sock.open(tcp::v4(), ec);
        sock.bind({asio::ip::make_address(from), 0}, ec);
        if (ec) return false;
        sock.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        if (ec) return false;
        ws.handshake("127.0.0.1", "/ws", ec);
        // Beast sends text messages unless told otherwise, and the tests write raw bytes.
        ws.binary(true);
        return !ec;
    }
};

// Runs the server while a raw client does blocking work on its own thread.
template <class F>
void with_server_running(NetHarness& net, F client_work) {
    // Atomic because the client thread sets it while this thread reads it between two polls of the
    // server.
    std::atomic<bool> done{false};
    std::thread t([&] {
        client_work();
        done = true;
    });
    net.run_until([&] { return done.load(); }, 20000);
    // The thread uses this function's locals by reference, so it has to end before they go. The
    // join also makes results the client work stored in plain variables readable by the caller.
    t.join();
}

TEST(WebSocketServerLimits, ABundleOfMorePacketsThanMayWaitEndsTheConnection) {
    set_log_console(false);
    TransportLimits limits;
    limits.max_queued_packets = 64;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    // The first byte announces a bundle, and each packet in it starts with its length. 65 zero
    // lengths are therefore 65 empty packets, one past the limit of 64, in a message of just 66
    // bytes: the count ends the connection, not the size.
    std::string bundle(1, static_cast<char>(0xC1));
    bundle.append(65, '\0');  // empty packets
    RawClient raw;
    with_server_running(net, [&] {
        // Inside a lambda a failed ASSERT leaves the lambda alone; the test body goes on to its
        // own checks.
        ASSERT_TRUE(raw.open(net.port()));
        raw.ws.write(asio::buffer(bundle));
    });
    ASSERT_TRUE(net.run_until([&] { return net.server->disconnected.size() == 1; }));
    EXPECT_EQ(net.server->session.last_close_code(), Transport::CLOSE_TOO_BIG);
    set_log_console(true);
}

TEST(WebSocketServerLimits, StrangersSendSmallMessagesUntilRaisedAndBigBuffersAreGivenBack) {
    set_log_console(false);
    TransportLimits limits;
    limits.untrusted_message_size = 1024;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    EchoNode* echo = add_echo(net.server->tree);
    auto* server = static_cast<WebSocketServerTransport*>(net.server->session.transport());
    // About 200 kB, far over the 1024 bytes allowed to a stranger, yet a valid call that runs once
    // the limit is raised.
    const std::string big_note = FrameCodec::encode("Echo", "note", Variant::array({std::string(200'000, 'a')}));

    NetPeer& stranger = net.connected_client();
    // Handed straight to the transport, already encoded, so both clients send exactly the same
    // bytes.
    stranger.session.transport()->send(1, std::make_shared<const std::string>(big_note), Delivery::reliable);
    ASSERT_TRUE(net.run_until([&] { return stranger.lost == 1; }));
    EXPECT_EQ(stranger.session.last_close_code(), Transport::CLOSE_TOO_BIG);

    NetPeer& trusted = net.connected_client();
    // The limit is raised for this one peer, and before it sends: the same message under the old
    // limit would end the connection, as it did for the stranger.
    server->raise_message_limit(trusted.session.own_peer_id());
    trusted.session.transport()->send(1, std::make_shared<const std::string>(big_note), Delivery::reliable);
    ASSERT_TRUE(net.run_until([&] { return echo->count("note") == 1; }));
    EXPECT_EQ(trusted.lost, 0);
    // The 200 kB read buffer is not kept by an idle connection.
    EXPECT_LT(server->read_buffer_bytes(), 64u * 1024u);
    // Once the note has been taken and run, its bytes no longer count against the shared inbound
    // bound.
    EXPECT_EQ(server->inbound_bytes_held(), 0u);
    set_log_console(true);
}

TEST(WebSocketServerLimits, OneAddressFillsOnlyItsShareOfHandshakes) {
    TransportLimits limits;
    limits.handshakes_per_address = 3;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> silent;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<tcp::socket>(io);
        s->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(net.port())});
        silent.push_back(std::move(s));
        // Lets the server accept each socket before the next one connects, so that the fourth is
        // the one over the share of three.
        net.settle(5);
    }
    // The fourth silent socket was turned away at once.
    silent[3]->non_blocking(false);
    char byte = 0;
    boost::system::error_code ec;
    // eof means that the server closed the connection in an orderly way; a reset would give
    // another error.
    silent[3]->read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);
    // Another address still gets in.
    RawClient other;
    bool opened = false;
    with_server_running(net, [&] { opened = other.open(net.port(), "127.0.0.2"); });
    EXPECT_TRUE(opened);
    // The silent sockets never finished a handshake, so the newcomer is the only peer reported.
    ASSERT_TRUE(net.run_until([&] { return net.server->connected.size() == 1; }));
}

TEST(WebSocketServerLimits, AFullHandshakePoolMakesRoomAtTheBusiestAddressForANewcomer) {
    TransportLimits limits;
    limits.handshake_pool = 4;
    limits.handshakes_per_address = 3;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> silent;
    // Three sockets from one address and one from another fill the pool of four, so the first
    // address is clearly the busiest. It is at its own share of three but not over it, so nothing
    // is turned away yet.
    for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2"}) {
        auto s = std::make_unique<tcp::socket>(io);
        s->open(tcp::v4());
        s->bind({asio::ip::make_address(from), 0});
        s->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(net.port())});
        silent.push_back(std::move(s));
        // Accepting them one by one settles which is the oldest.
        net.settle(5);
    }
    // The pool is full; an address with nothing pending still completes its handshake.
    RawClient newcomer;
    bool opened = false;
    with_server_running(net, [&] { opened = newcomer.open(net.port(), "127.0.0.3"); });
    EXPECT_TRUE(opened);
    ASSERT_TRUE(net.run_until([&] { return net.server->connected.size() == 1; }));
    // The busiest address's oldest gave way; the lone one of the other address stays.
    auto closed = [&](tcp::socket& s) {
        // On a socket that is still open but silent, a blocking read would never return;
        // non-blocking, it reports an error other than eof.
        s.non_blocking(true);
        char byte = 0;
        boost::system::error_code ec;
        s.read_some(asio::buffer(&byte, 1), ec);
        return ec == asio::error::eof;
    };
    EXPECT_TRUE(closed(*silent[0]));
    EXPECT_FALSE(closed(*silent[1]));
    EXPECT_FALSE(closed(*silent[3]));
}

TEST(WebSocketServerLimits, OneAddressHoldsOnlyItsShareOfConnectionsUntilOneCloses) {
    set_log_console(false);
    TransportLimits limits;
    limits.connections_per_address = 2;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    RawClient first, second, third, other;
    std::vector<bool> opened;
    with_server_running(net, [&] {
        // A braced list is evaluated from left to right and open waits for its handshake, so first
        // and second already hold the two places when third tries.
        opened = {first.open(net.port()), second.open(net.port()), third.open(net.port()),
                  other.open(net.port(), "127.0.0.2")};
    });
    EXPECT_EQ(opened, (std::vector<bool>{true, true, false, true}));
    // Two connections from the first address and one from the other; the refused one is not
    // reported.
    ASSERT_TRUE(net.run_until([&] { return net.server->connected.size() == 3; }));

    // A connection that ends gives its address its place back.
    boost::system::error_code ec;
    // Closes the TCP socket without a WebSocket goodbye: a connection that just breaks off also
    // frees its place.
    first.ws.next_layer().close(ec);
    // The server must have noticed the end before the next attempt, or the address would still be
    // at its limit.
    ASSERT_TRUE(net.run_until([&] { return net.server->disconnected.size() == 1; }));
    RawClient again;
    bool reopened = false;
    with_server_running(net, [&] { reopened = again.open(net.port()); });
    EXPECT_TRUE(reopened);
    set_log_console(true);
}

TEST(WebSocketServerLimits, UnreadPacketsOfAllPeersStayUnderTheSharedBoundAndReadingResumes) {
    TransportLimits limits;
    limits.total_inbound_bytes = 64 * 1024;
    WebSocketServerTransport server(limits);
    ASSERT_TRUE(server.listen(0, "127.0.0.1").ok());
    // 2 peers times 40 messages of 8 KiB make 640 KiB, ten times the bound, so reading has to
    // pause several times before everything is through.
    const std::string message(8 * 1024, 'm');
    constexpr int PER_PEER = 40;
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    std::thread clients([&] {
        RawClient a, b;  // two peers, one bound for both
        if (a.open(server.port()) && b.open(server.port(), "127.0.0.2")) {
            for (int i = 0; i < PER_PEER; ++i) {
                // Blocking writes: when the server stops reading and the system's buffers are
                // full, this thread waits here until room is made.
                a.ws.write(asio::buffer(message));
                b.ws.write(asio::buffer(message));
            }
        }
        // Set even when a client could not connect, so the other thread does not wait for nothing.
        // The clients then stay in scope until done, because leaving it would close their
        // connections.
        sent = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    // The packets are never taken: every link stops reading once the bound is reached.
    size_t peak = 0;
    // The time limit is needed because a blocked writer cannot set sent while no packet is taken.
    while (!sent && elapsed() < std::chrono::seconds(3)) {
        server.poll();
        peak = std::max(peak, server.inbound_bytes_held());
    }
    // Goes on polling for a while, to catch reads still under way that could push the peak higher.
    for (int i = 0; i < 200; ++i) {
        server.poll();
        peak = std::max(peak, server.inbound_bytes_held());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Proves that the bound was really reached; without this, the upper check could pass on a
    // server that had read almost nothing.
    EXPECT_GE(peak, limits.total_inbound_bytes);
    // 65,536 + 2 * 8,192 = 81,920 bytes: a link may finish the message it was reading when the
    // bound was met.
    EXPECT_LE(peak, limits.total_inbound_bytes + 2 * message.size());  // one message a link past it at most
    // Taking them makes room, and every message arrives.
    int received = 0;
    TransportEvent e;
    // The 15 seconds count from the same start as the 3 above. Taking events is what frees the
    // bytes, so this loop also sets the blocked writers going again.
    while (received < 2 * PER_PEER && elapsed() < std::chrono::seconds(15)) {
        server.poll();
        while (server.next_event(e))
            if (e.kind == TransportEvent::Kind::packet && e.data == message) ++received;
    }
    EXPECT_EQ(received, 2 * PER_PEER);
    // Has to come before the join: the client thread loops until it sees done.
    done = true;
    clients.join();
}

TEST(WebSocketServerLimits, ACutPeersPacketsNotYetTakenAreDropped) {
    WebSocketServerTransport server;
    ASSERT_TRUE(server.listen(0, "127.0.0.1").ok());
    const std::string bundle = [] {
        std::string b(1, static_cast<char>(0xC1));
        // A length byte of 2 and two bytes of data, a thousand times: 2000 bytes of packets, the
        // number the wait below looks for. The octal escape ends at the "a", where a hexadecimal
        // one would have taken it in as a digit.
        for (int i = 0; i < 1000; ++i) b += "\2ab";
        return b;
    }();
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    std::thread client([&] {
        RawClient raw;
        if (raw.open(server.port())) raw.ws.write(asio::buffer(bundle));
        sent = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The network thread counts what it read before this thread takes the connection's event.
    while ((!sent || server.inbound_bytes_held() < 2000 || server.peers().empty()) &&
           std::chrono::steady_clock::now() < until)
        server.poll();
    // The wait above can also end on its time limit, so the peer's presence is checked before
    // peers()[0] is used.
    ASSERT_EQ(server.peers().size(), 1u);
    server.disconnect_peer(server.peers()[0], Transport::CLOSE_OVERLOADED, "Trop de messages.");
    // The bytes are released by the disconnect itself, before another poll or event.
    EXPECT_EQ(server.inbound_bytes_held(), 0u);
    // Other events, such as the connection's own, may still come out; packets alone must not.
    int packets = 0;
    TransportEvent e;
    while (server.next_event(e)) packets += e.kind == TransportEvent::Kind::packet;
    EXPECT_EQ(packets, 0);
    done = true;
    client.join();
}

TEST(WebSocketServerLimits, AnIPv4ClientOfTheDualStackListenerHasItsIPv4Address) {
    auto server = std::make_unique<WebSocketServerTransport>();
    ASSERT_TRUE(server->listen(0, "*").ok());
    // Read now, because the transport is moved into the host's session two lines down.
    const int port = server->port();
    NetPeer host;
    host.session.set_transport(std::move(server));
    NetPeer client;
    auto t = std::make_unique<WebSocketClientTransport>();
    ASSERT_TRUE(t->connect("ws://127.0.0.1:" + std::to_string(port) + "/ws").ok());
    client.session.set_transport(std::move(t));
    // Both sides are polled in turn on this one thread. 4000 rounds with a 500 microsecond sleep
    // give them at least two seconds.
    for (int i = 0; i < 4000 && (host.connected.empty() || client.reached == 0); ++i) {
        host.session.poll();
        client.session.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(host.connected.size(), 1u);
    const PeerInfo info = host.session.peer_info(host.connected[0]);
    EXPECT_EQ(info.remote_host, "127.0.0.1");
    // rfind from position 0 is a test for a prefix: the client's port is chosen by the system, so
    // just the part before it is known.
    EXPECT_EQ(info.remote_address.rfind("127.0.0.1:", 0), 0u) << info.remote_address;
}

TEST(PeerInfoHost, CanonicalHostOfEverySpelling) {
    struct Case {
        const char* address;
        const char* host;
    } cases[] = {
        {"127.0.0.1:54321", "127.0.0.1"},
        {"[::ffff:127.0.0.1]:54321", "127.0.0.1"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"::FFFF:10.0.0.2", "10.0.0.2"},
        {"[::1]:80", "::1"},
        {"[2001:db8::1]:443", "2001:db8::1"},
        {"2001:db8::1", "2001:db8::1"},
        {"loopback", "loopback"},
        {"203.0.113.9", "203.0.113.9"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeerInfo::host_of(c.address), c.host) << c.address;
}

TEST(PeerInfoHost, SharesCountAnIPv6PeerWithItsWhole64) {
    struct Case {
        const char* host;
        const char* block;
    } cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2::FFFF", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"fe80::1%eth0", "fe80::/64"},
        {"::1", "::/64"},
        {"loopback", "loopback"},
        {"not:an:address", "not:an:address"},
        {"", ""},
    };
    // An IPv6 host is reduced to its first four groups: "2001:db8:1:2::1" and "2001:DB8:1:2::FFFF"
    // share one block, while "2001:db8:1:3::1" has its own. A zone such as "%eth0" is dropped.
    // IPv4 hosts, unreadable text and the empty string are kept as they are.
    for (const auto& c : cases) EXPECT_EQ(PeerInfo::address_block(c.host), c.block) << c.host;
}

}  // namespace
}  // namespace velmora::engine::test
