// What only the real sockets show: listening failures with their reason, connection
// failures, a wss attempt against a plain server, oversized messages, a plain HTTP
// request that never becomes a peer, and a server destroyed in the middle of its writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio.hpp>

#include "engine/core/log.hpp"
#include "net_harness.hpp"

namespace velmora::engine::test {
namespace {

TEST(WebSocketServerTransport, ListeningOnATakenPortReportsTheReason) {
    WebSocketServerTransport first;
    // Port 0 lets the system choose a free port, and port() then tells which one, so the test does
    // not depend on a fixed number.
    ASSERT_TRUE(first.listen(0, "127.0.0.1").ok());
    ASSERT_GT(first.port(), 0);
    WebSocketServerTransport second;
    NetResult r = second.listen(first.port(), "127.0.0.1");
    EXPECT_EQ(r.error, NetError::listen_failed);
    EXPECT_NE(r.reason.find(std::to_string(first.port())), std::string::npos) << r.reason;
    EXPECT_FALSE(second.is_open());
    // A malformed bind address has an error of its own, apart from listen_failed.
    EXPECT_EQ(WebSocketServerTransport().listen(80, "not-an-ip").error, NetError::invalid_address);
}

TEST(WebSocketClientTransport, BadUrlFailsAtOnceAndNoServerFailsLater) {
    // Without a scheme the URL is refused by connect() itself; a good URL that nobody answers only
    // shows its failure later, through poll().
    EXPECT_EQ(WebSocketClientTransport().connect("localhost:7777").error, NetError::invalid_address);
    // A port that was just free: nobody listens there.
    int port = 0;
    {
        // The inner block ends the probe's life, which gives the port up before the client tries
        // it.
        WebSocketServerTransport probe;
        ASSERT_TRUE(probe.listen(0, "127.0.0.1").ok());
        port = probe.port();
    }
    NetPeer peer;
    auto t = std::make_unique<WebSocketClientTransport>();
    ASSERT_TRUE(t->connect("ws://127.0.0.1:" + std::to_string(port) + "/ws").ok());
    peer.session.set_transport(std::move(t));
    // Stops at the first failure; otherwise 4000 rounds of at least 500 microseconds give it two
    // seconds or more.
    for (int i = 0; i < 4000 && peer.failed == 0; ++i) {
        peer.session.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(peer.failed, 1);
    EXPECT_EQ(peer.reached, 0);
}

TEST(WebSocketClientTransport, SecureUrlAgainstAPlainServerFails) {
    NetHarness net(TransportKind::websocket);
    net.start_server();
    // The peer goes into net.clients by hand because it needs a wss transport, and the harness
    // must still drive it during run_until().
    NetPeer& c = *net.clients.emplace_back(std::make_unique<NetPeer>());
    auto t = std::make_unique<WebSocketClientTransport>();
    ASSERT_TRUE(t->connect("wss://127.0.0.1:" + std::to_string(net.port()) + "/ws").ok());
    c.session.set_transport(std::move(t));
    ASSERT_TRUE(net.run_until([&] { return c.failed == 1; }));
    // The client opens with a TLS handshake, which is not a WebSocket upgrade request, so no peer
    // is announced.
    EXPECT_TRUE(net.server->connected.empty());
}

TEST(WebSocketServerTransport, MessageLargerThanTheInboundBufferEndsTheConnection) {
    set_log_console(false);
    TransportLimits limits;
    limits.inbound_buffer_size = 1024;
    NetHarness net(TransportKind::websocket, limits);
    net.start_server();
    NetPeer& c = net.connected_client();
    int code = 0;
    // The close code is read inside the signal, at the moment when it belongs to this disconnect.
    net.server->session.peer_disconnected.connect([&](int) { code = net.server->session.last_close_code(); });
    // 5000 bytes exceed the 1024 set above, so the server closes the connection instead of
    // delivering the message.
    c.session.transport()->send(1, std::make_shared<const std::string>(5000, 'z'), Delivery::reliable);
    ASSERT_TRUE(net.run_until([&] { return net.server->disconnected.size() == 1 && c.lost == 1; }));
    EXPECT_EQ(code, Transport::CLOSE_TOO_BIG);
    set_log_console(true);
}

TEST(WebSocketServerTransport, PlainHttpRequestNeverBecomesAPeer) {
    NetHarness net(TransportKind::websocket);
    net.start_server();
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket sock(io);
    sock.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(net.port())});
    // A complete HTTP request, but without the Upgrade headers that a WebSocket handshake needs.
    const std::string req = "GET /ws HTTP/1.1\r\nHost: x\r\n\r\n";
    boost::asio::write(sock, boost::asio::buffer(req));
    // The server closes it: reading ends with EOF.
    bool closed = false;
    // The same thread drives the harness through step(), so a blocking read here would hold up the
    // loop.
    sock.non_blocking(true);
    for (int i = 0; i < 4000 && !closed; ++i) {
        net.step();
        char buf[256];
        boost::system::error_code ec;
        sock.read_some(boost::asio::buffer(buf), ec);
        // would_block only means that nothing has arrived yet. Bytes of a reply are read and
        // ignored, and another error, such as EOF or a reset, counts as closed.
        if (ec && ec != boost::asio::error::would_block) closed = true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(net.server->connected.empty());
    // A real client still gets in afterwards.
    net.connected_client();
    EXPECT_EQ(net.server->connected.size(), 1u);
}

TEST(WebSocketServerTransport, ALongCloseReasonArrivesCutBetweenLetters) {
    NetHarness net(TransportKind::websocket);
    net.start_server();
    NetPeer& c = net.connected_client();
    ASSERT_EQ(net.server->connected.size(), 1u);
    // 119 ASCII bytes then "é": a byte cut at 120 would keep half of the accent.
    const std::string reason = std::string(119, 'a') + "\u00e9t\u00e9";
    net.server->session.transport()->disconnect_peer(net.server->connected[0], Transport::CLOSE_NORMAL, reason);
    ASSERT_TRUE(net.run_until([&] { return c.lost == 1; }));
    // The accent takes bytes 120 and 121 in UTF-8, so it is left out whole and the 119 letters
    // before it remain.
    EXPECT_EQ(c.session.last_close_reason(), std::string(119, 'a'));
}

// The network thread writes while the main thread goes on: destroying the transport in the
// middle of large writes must stop that thread and free every connection it held.
TEST(WebSocketServerTransport, DestroyedWithWritesInFlightEndsEveryConnection) {
    auto server = std::make_unique<WebSocketServerTransport>();
    ASSERT_TRUE(server->listen(0, "127.0.0.1").ok());
    std::vector<std::unique_ptr<WebSocketClientTransport>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<WebSocketClientTransport>());
        ASSERT_TRUE(clients.back()->connect("ws://127.0.0.1:" + std::to_string(server->port()) + "/ws").ok());
    }
    std::vector<int> reached(clients.size()), lost(clients.size());
    auto pump = [&] {
        server->poll();
        TransportEvent e;
        while (server->next_event(e)) {
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->poll();
            while (clients[i]->next_event(e)) {
                reached[i] += e.kind == TransportEvent::Kind::server_reached;
                lost[i] += e.kind == TransportEvent::Kind::server_lost;
            }
        }
    };
    // Exactly one is asked for, so {1, 1, 2, 1} fails: an event reported twice does not pass.
    auto all = [](const std::vector<int>& counts) {
        return std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; });
    };
    for (int i = 0; i < 4000 && !(all(reached) && server->peers().size() == clients.size()); ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(server->peers().size(), clients.size());
    // The sends share this one string: 4 peers times 3 messages make 12 MiB to write from a single
    // 1 MiB.
    const auto big = std::make_shared<const std::string>(1024 * 1024, 'w');
    for (int peer : server->peers())
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(server->send(peer, big, Delivery::reliable));
    server->flush();
    // Gives the network thread time to start writing; the clients are not polled in the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server.reset();
    // pump() cannot be used any more, because it calls into the server that reset() has just
    // destroyed.
    for (int i = 0; i < 4000 && !all(lost); ++i) {
        for (size_t c = 0; c < clients.size(); ++c) {
            clients[c]->poll();
            TransportEvent e;
            while (clients[c]->next_event(e)) lost[c] += e.kind == TransportEvent::Kind::server_lost;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(all(lost));
}

}  // namespace
}  // namespace velmora::engine::test
