// The compact frames of the server's calls, reliable or not: a route id named once per
// connection, then used alone; what a peer does with routes it does not know or may not
// send, a naming frame lost on a full queue, a route table that starts again, and a peer
// that comes back on a new connection.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "echo_node.hpp"
#include "engine/core/log.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/frame_codec.hpp"
#include "net_harness.hpp"

namespace velmora::engine::test {
namespace {

TEST(CompactFrames, EachFormReadsBackAndRouteIdsAreChecked) {
    const Variant args = Variant::array({Variant::array({12.5, -3.0}), 4, true});
    RemoteFrame f;
    std::string why;
    ASSERT_TRUE(FrameCodec::decode(
        FrameCodec::encode_defining("NetworkManager/Players/Player_7", "_network_sync", args, 300), f, why))
        << why;
    EXPECT_EQ(f.path, "NetworkManager/Players/Player_7");
    EXPECT_EQ(f.method, "_network_sync");
    EXPECT_EQ(f.args, args);
    EXPECT_EQ(f.route, 300u);
    const std::string routed = FrameCodec::encode_routed(300, args);
    ASSERT_TRUE(FrameCodec::decode(routed, f, why)) << why;
    EXPECT_TRUE(f.path.empty() && f.method.empty());
    EXPECT_EQ(f.route, 300u);
    EXPECT_EQ(f.args, args);
    EXPECT_LT(routed.size(), 20u);
    ASSERT_TRUE(FrameCodec::decode(FrameCodec::encode("A", "m", args), f, why));
    EXPECT_FALSE(f.route.has_value());

    struct Bad {
        const char* what;
        std::string bytes;
    };
    const Bad bad[] = {
        {"an id past the table", FrameCodec::encode_routed(FrameCodec::MAX_ROUTES, args)},
        {"a naming frame with an id past the table",
         FrameCodec::encode_defining("A", "m", args, FrameCodec::MAX_ROUTES)},
        {"a text for an id", std::string("\x92\xa1x\x90", 4)},
        {"a negative id", std::string("\x92\xff\x90", 3)},
        {"arguments that are no list", std::string("\x92\x05\x05", 3)},
    };
    for (const Bad& b : bad) EXPECT_FALSE(FrameCodec::decode(b.bytes, f, why)) << b.what;
}

TEST(CompactFrames, APositionTravelsInFourBytesPerCoordinateAndStaysWithinAHundredthOfAPixel) {
    const Vec2 at{28740.123456789, -61156.987654321};
    const Vec2 sent = compact_position(at);
    EXPECT_LT(sent.distance_to(at), 1e-2);
    const auto frame = [](Vec2 p) {
        return FrameCodec::encode_routed(7, Variant::array({ArgCodec<Vec2>::write(p), 3, true}));
    };
    EXPECT_EQ(frame(at).size() - frame(sent).size(), 8u);
    RemoteFrame f;
    std::string why;
    ASSERT_TRUE(FrameCodec::decode(frame(sent), f, why)) << why;
    Vec2 back;
    ASSERT_TRUE(ArgCodec<Vec2>::read(f.args[0], back));
    EXPECT_EQ(back, sent);
    // Past float's range a coordinate is held at its edge, never cast out of range.
    const Vec2 far = compact_position({1e300, -1e300});
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));
    EXPECT_GT(far.x, 3e38);
    EXPECT_LT(far.y, -3e38);
}

class CompactCalls : public testing::Test {
protected:
    void SetUp() override {
        set_log_console(false);
        net.start_server();
        server_echo = add_echo(net.server->tree);
        client = &net.connected_client();
        client_echo = add_echo(client->tree);
        id = client->session.own_peer_id();
        ids = {id};
    }
    void TearDown() override { set_log_console(true); }
    // What the server queued for the client since it last read.
    size_t queued() const { return net.server->session.bytes_waiting(id); }

    NetHarness net{TransportKind::loopback};
    EchoNode* server_echo = nullptr;
    EchoNode* client_echo = nullptr;
    NetPeer* client = nullptr;
    int id = 0;
    std::vector<int> ids;
};

TEST_F(CompactCalls, EveryCallNamesItsRouteOnceWhateverItsDelivery) {
    struct Case {
        const char* method;
        Variant first, second;
    };
    const Case cases[] = {
        {"stream", Variant::array({1}), Variant::array({2})},     // unreliable
        {"note", Variant::array({"a"}), Variant::array({"b"})},   // reliable
        {"shout", Variant::array({"c"}), Variant::array({"d"})},  // unreliable, ordered
    };
    uint32_t route = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        net.server->session.call_remote_variant(&ids, server_echo, c.method, c.first);
        EXPECT_EQ(queued(), FrameCodec::encode_defining("Echo", c.method, c.first, route).size());
        net.settle();
        net.server->session.call_remote_variant(&ids, server_echo, c.method, c.second);
        EXPECT_EQ(queued(), FrameCodec::encode_routed(route, c.second).size());
        net.settle();
        ASSERT_EQ(client_echo->count(c.method), 2);
        EXPECT_EQ(client_echo->last(c.method)->args, c.second);
        ++route;
    }
    EXPECT_EQ(client->session.dropped_frames(), 0u);
}

TEST_F(CompactCalls, RoutesFromAClientOrUnknownToTheClientRunNothing) {
    LogCapture log;
    net.server->session.deliver_packet(id, FrameCodec::encode_defining("Echo", "note", Variant::array({"x"}), 1));
    net.server->session.deliver_packet(id, FrameCodec::encode_routed(1, Variant::array({"x"})));
    EXPECT_EQ(server_echo->count("note"), 0);
    EXPECT_TRUE(log.contains("forme compacte réservée au serveur"));
    client->session.deliver_packet(1, FrameCodec::encode_routed(9, Variant::array({3})));
    EXPECT_EQ(client_echo->count("stream"), 0);
    EXPECT_TRUE(log.contains("route inconnue"));
}

// The sender keeps each node's path and route between calls: a node renamed, moved with an
// ancestor, or freed and followed by another must still be addressed by its path of now.
TEST_F(CompactCalls, ACallFollowsItsNodeThroughRenamesMovesAndReplacement) {
    struct Side {
        NodeTree& tree;
        Node* zone = nullptr;
        Node* other = nullptr;
        EchoNode* echo = nullptr;
    };
    Side sides[] = {{net.server->tree}, {client->tree}};
    for (Side& side : sides) {
        side.zone = side.tree.root()->add_child(std::make_unique<Node>("Zone"));
        side.other = side.tree.root()->add_child(std::make_unique<Node>("Other"));
        side.echo = side.zone->add_child(std::make_unique<EchoNode>("Mover"));
    }
    Side& server = sides[0];
    Side& seen = sides[1];
    struct Step {
        const char* what;
        std::function<void(Side&)> change;
    };
    const Step steps[] = {
        {"first call", [](Side&) {}},
        {"node renamed", [](Side& s) { s.echo->set_name("Renamed"); }},
        {"ancestor renamed", [](Side& s) { s.zone->set_name("Area"); }},
        {"ancestor moved", [](Side& s) { s.other->add_child(s.tree.root()->remove_child(s.zone)); }},
        {"node freed and another made",
         [](Side& s) {
             s.echo->get_parent()->remove_child(s.echo);
             s.echo = s.tree.root()->add_child(std::make_unique<EchoNode>("Newcomer"));
         }},
    };
    int n = 0;
    for (const Step& step : steps) {
        for (Side& side : sides) step.change(side);
        ++n;
        net.server->session.call_remote_to(id, server.echo, "stream", n);
        net.server->session.call_remote_to(id, server.echo, "note", std::string(step.what));
        net.settle();
        ASSERT_NE(seen.echo->last("stream"), nullptr) << step.what;
        EXPECT_EQ(seen.echo->last("stream")->args, Variant::array({n})) << step.what;
        ASSERT_NE(seen.echo->last("note"), nullptr) << step.what;
        EXPECT_EQ(seen.echo->last("note")->args, Variant::array({step.what})) << step.what;
    }
    EXPECT_EQ(client_echo->count("stream"), 0);
}

// The argument buffer is reused from call to call: arguments of another shape or length at
// the same place arrive as they were given, nothing left of the call before.
TEST_F(CompactCalls, ReusedArgumentsNeverLeakFromOneCallIntoAnother) {
    net.server->session.call_remote_to(id, server_echo, "typed", 1, 2.5, true, std::string("long enough to allocate"),
                                       Vec2{1, 2}, std::vector<int>{1, 2}, Variant::object({{"k", 1}}));
    net.server->session.call_remote_to(id, server_echo, "typed", 3, 4.5, false, std::string("b"), Vec2{5, 6},
                                       std::vector<int>{}, Variant(nullptr));
    net.server->session.call_remote_to(id, server_echo, "note", std::string("c"));
    net.settle();
    ASSERT_EQ(client_echo->count("typed"), 2);
    EXPECT_EQ(client_echo->last("typed")->args,
              Variant::array({3, 4.5, false, "b", Variant::array({5.0, 6.0}), Variant::array(), nullptr}));
    EXPECT_EQ(client_echo->last("note")->args, Variant::array({"c"}));
}

TEST(CompactCallsOnAFullQueue, ANamingFrameThatWasDroppedIsSentAgain) {
    set_log_console(false);
    TransportLimits small;
    small.max_queued_packets = 4;
    NetHarness net(TransportKind::loopback, small);
    net.start_server();
    EchoNode* server_echo = add_echo(net.server->tree);
    NetPeer& client = net.connected_client();
    EchoNode* client_echo = add_echo(client.tree);
    const int id = client.session.own_peer_id();
    auto filler = std::make_shared<const std::string>(FrameCodec::encode("Nowhere", "m", Variant::array()));
    while (net.server->session.transport()->send(id, filler, Delivery::unreliable)) {
    }
    net.server->session.call_remote_to(id, server_echo, "stream", 1);  // dropped
    net.settle();
    net.server->session.call_remote_to(id, server_echo, "stream", 2);
    net.settle();
    ASSERT_EQ(client_echo->count("stream"), 1);
    EXPECT_EQ(client_echo->last("stream")->args, Variant::array({2}));
    set_log_console(true);
}

// Past the last route id the numbering starts again, and each id then names something
// else: what was queued under the old names still reaches its node, what follows is named
// anew, and no call lands on another node, reliable or not.
TEST_F(CompactCalls, WhenTheRouteTableStartsAgainNoCallReachesAnotherNode) {
    net.server->session.call_remote_to(id, server_echo, "stream", 1);
    net.settle();
    // Keys past the table's size: "Echo"'s route and these fill it, the last one restarts it.
    const int fresh = static_cast<int>(FrameCodec::MAX_ROUTES) + 1;
    std::vector<EchoNode*> sent, seen;
    for (int i = 0; i < fresh; ++i) {
        const std::string name = "E" + std::to_string(i);
        sent.push_back(net.server->tree.root()->add_child(std::make_unique<EchoNode>(name)));
        seen.push_back(client->tree.root()->add_child(std::make_unique<EchoNode>(name)));
    }
    // One frame, one ordered stream: the old names are used, then given to other routes.
    net.server->session.call_remote_to(id, server_echo, "stream", 2);
    for (int i = 0; i < fresh; ++i) {
        if (i % 2)
            net.server->session.call_remote_to(id, sent[i], "note", std::to_string(i));
        else
            net.server->session.call_remote_to(id, sent[i], "stream", i);
    }
    net.server->session.call_remote_to(id, server_echo, "stream", 3);
    net.server->session.call_remote_to(id, sent[0], "stream", -1);
    net.server->session.call_remote_to(id, sent[1], "note", std::string("again"));
    net.settle();
    ASSERT_EQ(client_echo->count("stream"), 3);
    EXPECT_EQ(client_echo->last("stream")->args, Variant::array({3}));
    EXPECT_EQ(client_echo->count("note"), 0);
    for (int i = 2; i < fresh; ++i) {
        ASSERT_EQ(seen[i]->calls.size(), 1u) << i;
        EXPECT_EQ(seen[i]->calls[0].args, i % 2 ? Variant::array({std::to_string(i)}) : Variant::array({i})) << i;
    }
    ASSERT_EQ(seen[0]->calls.size(), 2u);
    EXPECT_EQ(seen[0]->last("stream")->args, Variant::array({-1}));
    ASSERT_EQ(seen[1]->calls.size(), 2u);
    EXPECT_EQ(seen[1]->last("note")->args, Variant::array({"again"}));
    EXPECT_EQ(client->session.dropped_frames(), 0u);
}

// The same rules over each transport: one ordered stream per peer for both deliveries, a
// packet accepted is never dropped later, and a refused one named nothing.
class RoutesOverTransport : public testing::TestWithParam<TransportKind> {
protected:
    void SetUp() override { set_log_console(false); }
    void TearDown() override { set_log_console(true); }

    void start(TransportLimits limits) {
        net = std::make_unique<NetHarness>(GetParam(), limits);
        net->start_server();
        server_echo = add_echo(net->server->tree);
        server_other = net->server->tree.root()->add_child(std::make_unique<EchoNode>("Other"));
        client = &net->connected_client();
        client_echo = add_echo(client->tree);
        client_other = client->tree.root()->add_child(std::make_unique<EchoNode>("Other"));
        net->settle();
    }
    template <class... A>
    void send(EchoNode* target, const char* method, const A&... args) {
        net->server->session.call_remote_to(client->session.own_peer_id(), target, method, args...);
    }
    std::vector<Variant> args_of(const EchoNode* node, const std::string& method) const {
        std::vector<Variant> out;
        for (const auto& c : node->calls)
            if (c.method == method) out.push_back(c.args[0]);
        return out;
    }

    std::unique_ptr<NetHarness> net;
    EchoNode* server_echo = nullptr;
    EchoNode* server_other = nullptr;
    NetPeer* client = nullptr;
    EchoNode* client_echo = nullptr;
    EchoNode* client_other = nullptr;
};

// Reliable and unreliable calls interleaved on a queue that holds four packets a frame:
// the ones past it are lost, among them the naming frame of "Other"'s route, which the
// next frame names again; everything accepted arrives, in order, on its node.
TEST_P(RoutesOverTransport, InterleavedCallsOnAFullQueueNeverUseARouteThePeerWasNotTold) {
    TransportLimits small;
    small.max_queued_packets = 4;
    start(small);
    const int peer = client->session.own_peer_id();
    send(server_echo, "stream", 1);  // names the route
    send(server_echo, "note", std::string("a"));
    send(server_echo, "stream", 2);
    send(server_echo, "stream", 3);
    send(server_other, "stream", 4);  // the queue is full: dropped, and its name with it
    send(server_other, "stream", 5);
    net->settle();
    send(server_other, "stream", 6);
    send(server_other, "note", std::string("b"));
    send(server_echo, "note", std::string("c"));
    send(server_other, "stream", 7);
    net->settle();
    EXPECT_TRUE(net->server->session.is_peer_connected(peer));
    EXPECT_EQ(args_of(client_echo, "stream"), (std::vector<Variant>{1, 2, 3}));
    EXPECT_EQ(args_of(client_echo, "note"), (std::vector<Variant>{"a", "c"}));
    EXPECT_EQ(args_of(client_other, "stream"), (std::vector<Variant>{6, 7}));
    EXPECT_EQ(args_of(client_other, "note"), (std::vector<Variant>{"b"}));
    EXPECT_EQ(client->session.dropped_frames(), 0u) << "a route was used before it was named";
}

// A client that leaves and comes back on a new connection of the same session knows no
// route of the old one, and the server names each again.
TEST_P(RoutesOverTransport, APeerThatComesBackIsToldEveryRouteAgain) {
    start({});
    send(server_echo, "note", std::string("a"));
    send(server_echo, "stream", 1);
    net->settle();
    client->session.disconnect_peer(Transport::SERVER_PEER);
    ASSERT_TRUE(net->run_until([&] { return client->lost == 1 && net->server->disconnected.size() == 1; }));
    const std::string url = "ws://127.0.0.1:" + std::to_string(net->port()) + "/ws";
    if (GetParam() == TransportKind::websocket) {
        auto t = std::make_unique<WebSocketClientTransport>();
        ASSERT_TRUE(t->connect(url).ok());
        client->session.set_transport(std::move(t));
    } else {
        auto t = std::make_unique<LoopbackTransport>(net->network);
        ASSERT_TRUE(t->connect(url).ok());
        client->session.set_transport(std::move(t));
    }
    ASSERT_TRUE(net->run_until([&] { return client->reached == 2 && net->server->connected.size() == 2; }));
    send(server_echo, "note", std::string("b"));
    send(server_echo, "stream", 2);
    send(server_echo, "stream", 3);
    net->settle();
    EXPECT_EQ(args_of(client_echo, "note"), (std::vector<Variant>{"a", "b"}));
    EXPECT_EQ(args_of(client_echo, "stream"), (std::vector<Variant>{1, 2, 3}));
    EXPECT_EQ(client->session.dropped_frames(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Transports, RoutesOverTransport,
                         testing::Values(TransportKind::loopback, TransportKind::websocket), kind_name);

}  // namespace
}  // namespace velmora::engine::test
