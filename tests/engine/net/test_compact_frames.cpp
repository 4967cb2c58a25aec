// The compact frames of the server's unreliable calls: a route id named once per
// connection, then used alone; what a peer does with routes it does not know or may not
// send, and a naming frame lost on a full queue.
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
    }
    void TearDown() override { set_log_console(true); }
    // What the server queued for the client since it last read.
    size_t queued() const { return net.server->session.bytes_waiting(id); }

    NetHarness net{TransportKind::loopback};
    EchoNode* server_echo = nullptr;
    EchoNode* client_echo = nullptr;
    NetPeer* client = nullptr;
    int id = 0;
};

TEST_F(CompactCalls, AnUnreliableCallNamesItsRouteOnceAndReliableOnesStayWhole) {
    net.server->session.call_remote_to(id, server_echo, "stream", 1);
    const size_t first = queued();
    net.settle();
    net.server->session.call_remote_to(id, server_echo, "stream", 2);
    const size_t second = queued();
    net.settle();
    EXPECT_EQ(first, FrameCodec::encode_defining("Echo", "stream", Variant::array({1}), 0).size());
    EXPECT_EQ(second, FrameCodec::encode_routed(0, Variant::array({2})).size());
    net.server->session.call_remote_to(id, server_echo, "note", std::string("a"));
    EXPECT_EQ(queued(), FrameCodec::encode("Echo", "note", Variant::array({"a"})).size());
    net.settle();
    ASSERT_EQ(client_echo->count("stream"), 2);
    EXPECT_EQ(client_echo->last("stream")->args, Variant::array({2}));
    EXPECT_EQ(client_echo->count("note"), 1);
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

}  // namespace
}  // namespace velmora::engine::test
