// The same cases over the real WebSocket transports and over the in-memory one: connection
// and peer ids, requests and replies, broadcasts, calls to one peer, true sender ids,
// refused calls, disconnects on both sides, the upgrade request's query, bad frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "echo_node.hpp"
#include "engine/core/log.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/read_proof.hpp"
#include "net_harness.hpp"

namespace velmora::engine::test {
namespace {

// One server and two clients, each tree with its own echo node. A call made through one node runs
// on the matching node of the receiving side, which records method, arguments and sender there, so
// the tests read the receiver's node to see what arrived. The node and client pointers stay null
// until SetUp fills them.
class SessionOverTransport : public testing::TestWithParam<TransportKind> {
protected:
    void SetUp() override {
        // The console switch is not part of the fixture, so it outlives a test; TearDown has to
        // turn it back on for whatever runs next.
        set_log_console(false);
        net.start_server();
        server_echo = add_echo(net.server->tree);
        // The server must be up before this, and a must connect before b: the id lists below are
        // compared in that order. Only a brings a query, which gives the upgrade test one client
        // with values and one without.
        a = &net.connected_client("/ws?ip=203.0.113.9&x=1");
        b = &net.connected_client();
        a_echo = add_echo(a->tree);
        b_echo = add_echo(b->tree);
    }
    void TearDown() override { set_log_console(true); }

    int id_of(NetPeer& c) { return c.session.own_peer_id(); }

    // The transport kind comes from the test parameter, so the same test bodies run unchanged over
    // both transports.
    NetHarness net{GetParam()};
    EchoNode* server_echo = nullptr;
    NetPeer* a = nullptr;
    NetPeer* b = nullptr;
    EchoNode* a_echo = nullptr;
    EchoNode* b_echo = nullptr;
};

TEST_P(SessionOverTransport, PeersGetDistinctIdsAndBothSidesSeeTheConnection) {
    const int ia = id_of(*a), ib = id_of(*b);
    EXPECT_GT(ia, 1);
    EXPECT_GT(ib, 1);
    EXPECT_NE(ia, ib);
    // Both lists are compared with their order, which is the order of connection in SetUp, not
    // just as sets of ids.
    EXPECT_EQ(net.server->connected, (std::vector<int>{ia, ib}));
    EXPECT_EQ(net.server->session.peers(), (std::vector<int>{ia, ib}));
    EXPECT_TRUE(net.server->session.is_server());
    // The server holds id 1, which is why the client ids above must be greater than 1 and why
    // clients send to peer 1.
    EXPECT_EQ(net.server->session.own_peer_id(), 1);
    EXPECT_FALSE(a->session.is_server());
    EXPECT_EQ(a->connected, (std::vector<int>{1}));
    EXPECT_EQ(a->session.peers(), (std::vector<int>{1}));
}

TEST_P(SessionOverTransport, UpgradeRequestPathAndQueryAreReadOnTheServer) {
    PeerInfo info = net.server->session.peer_info(id_of(*a));
    EXPECT_EQ(info.path, "/ws");
    EXPECT_EQ(info.query_value("ip"), "203.0.113.9");
    EXPECT_EQ(info.query_value("x"), "1");
    EXPECT_EQ(info.query_value("absent"), "");
    EXPECT_EQ(net.server->session.peer_info(id_of(*b)).query, "");
}

TEST_P(SessionOverTransport, RequestIsAnsweredToItsSenderOnly) {
    ASSERT_TRUE(a->session.call_remote_to(1, a_echo, "_do_request_check", std::string("1.7.0")));
    // The trailing space makes this text differ from the version a sent, so b is refused while a
    // is accepted. Two different answers would show a reply that went to the wrong client, which
    // two equal ones would hide.
    ASSERT_TRUE(b->session.call_remote(b_echo, "_do_request_check", "1.7.0 "));
    ASSERT_TRUE(
        net.run_until([&] { return a_echo->count("_check_result") == 1 && b_echo->count("_check_result") == 1; }));
    ASSERT_EQ(server_echo->count("_do_request_check"), 2);
    EXPECT_EQ(a_echo->last("_check_result")->args, Variant::array({true, ""}));
    EXPECT_EQ(a_echo->last("_check_result")->sender, 1);
    EXPECT_EQ(b_echo->last("_check_result")->args, Variant::array({false, "Version différente"}));
    // run_until stops as soon as both counts are 1, so a second, stray reply could still be on its
    // way; settling gives it time to show.
    net.settle();
    EXPECT_EQ(a_echo->count("_check_result"), 1);
}

TEST_P(SessionOverTransport, SenderIdIsTheTrueSenderAndZeroOutsideCalls) {
    a->session.call_remote_to(1, a_echo, "note", std::string("from a"));
    b->session.call_remote_to(1, b_echo, "note", std::string("from b"));
    ASSERT_TRUE(net.run_until([&] { return server_echo->count("note") == 2; }));
    std::vector<int> senders;
    for (const auto& c : server_echo->calls) senders.push_back(c.sender);
    // The two clients use separate connections, so either note may arrive first. Both lists are
    // sorted to compare who sent, not when.
    std::sort(senders.begin(), senders.end());
    std::vector<int> ids{id_of(*a), id_of(*b)};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(senders, ids);
    EXPECT_EQ(net.server->session.sender_id(), 0);
}

TEST_P(SessionOverTransport, BroadcastReachesEveryClientAndOneCallOnlyItsPeer) {
    net.server->session.call_remote(server_echo, "note", std::string("à tous"));
    net.server->session.call_remote_to(id_of(*b), server_echo, "note", std::string("à b"));
    // b expects two notes, the broadcast and its own, while a expects only the broadcast.
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 1 && b_echo->count("note") == 2; }));
    net.settle();
    EXPECT_EQ(a_echo->count("note"), 1);
    EXPECT_EQ(a_echo->last("note")->sender, 1);
    // Index 1 is the second call b received: the broadcast was sent first, and calls to one peer
    // keep their order.
    EXPECT_EQ(b_echo->calls[1].args, Variant::array({"à b"}));
    // A broadcast of this method does not run on the caller, unlike "shout" further down.
    EXPECT_EQ(server_echo->count("note"), 0);
}

TEST_P(SessionOverTransport, FanOutSendsToTheListedPeers) {
    net.server->session.call_remote_many({id_of(*a), id_of(*b)}, server_echo, "stream", 5);
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("stream") == 1 && b_echo->count("stream") == 1; }));
}

TEST_P(SessionOverTransport, ServerOnlyMethodFromAClientIsRefused) {
    a->session.call_remote_to(1, a_echo, "server_note", 3);
    // This accepted call marks the end of the wait. It follows the refused one on the same
    // connection, so once it has run the server has already dealt with "server_note", and a count
    // of 0 means refused rather than not yet arrived.
    a->session.call_remote_to(1, a_echo, "note", std::string("after"));
    ASSERT_TRUE(net.run_until([&] { return server_echo->count("note") == 1; }));
    EXPECT_EQ(server_echo->count("server_note"), 0);
    EXPECT_EQ(net.server->session.dropped_frames(), 1u);
    // The same method sent by the server is accepted.
    net.server->session.call_remote(server_echo, "server_note", 4);
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("server_note") == 1; }));
}

TEST_P(SessionOverTransport, ArgumentsArriveWithTheirTypes) {
    Variant any = {{"clé", "valeur"}, {"n", Variant::array({1, 2})}};
    // One argument for each kind of parameter. 2.5, 1.5 and -2 are exact in binary, so the
    // comparison below can be strict after the trip.
    net.server->session.call_remote(server_echo, "typed", -7, 2.5, true, std::string("éte"), Vec2(1.5, -2),
                                    std::vector<int>{4, 5}, any);
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("typed") == 1; }));
    // A Vec2 is recorded as an array of two floats, so the integer -2 given above comes back as
    // -2.0, and the vector of ints as a plain array. The nested map with its accented key must
    // return as it was.
    EXPECT_EQ(a_echo->last("typed")->args,
              Variant::array({-7, 2.5, true, "éte", Variant::array({1.5, -2.0}), Variant::array({4, 5}), any}));
}

TEST_P(SessionOverTransport, CallThatAlsoRunsOnTheCallerRunsWithTheOwnId) {
    net.server->session.call_remote(server_echo, "shout", std::string("hé"));
    // Checked before anything is polled: the caller's own run happens inside call_remote, not when
    // a packet comes back.
    EXPECT_EQ(server_echo->count("shout"), 1);
    EXPECT_EQ(server_echo->last("shout")->sender, 1);
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("shout") == 1 && b_echo->count("shout") == 1; }));
}

TEST_P(SessionOverTransport, ClientLeavingIsSeenByTheServerAndTheOtherClientKeepsGoing) {
    // The id is kept before the disconnect, so the check below does not depend on what
    // own_peer_id() gives afterwards.
    const int ia = id_of(*a);
    a->session.disconnect_peer(1);
    // Both ends must notice: the server reports the peer gone, and a reports that it lost the
    // server.
    ASSERT_TRUE(net.run_until([&] { return net.server->disconnected.size() == 1 && a->lost == 1; }));
    EXPECT_EQ(net.server->disconnected, (std::vector<int>{ia}));
    EXPECT_EQ(a->disconnected, (std::vector<int>{1}));
    EXPECT_EQ(net.server->session.peers(), (std::vector<int>{id_of(*b)}));
    net.server->session.call_remote(server_echo, "note", std::string("encore"));
    ASSERT_TRUE(net.run_until([&] { return b_echo->count("note") == 1; }));
}

TEST_P(SessionOverTransport, ServerClosingAPeerGivesTheClientCodeAndReason) {
    const int ib = id_of(*b);
    // What was queued before the close still arrives first.
    net.server->session.call_remote_to(ib, server_echo, "note", std::string("adieu"));
    int code = 0;
    std::string reason;
    bool note_before_end = false;
    // The values are taken inside the signal, at the moment the client learns of the loss. Looking
    // at the note count only after run_until could not tell whether the note came before or after
    // the end.
    b->session.server_lost.connect([&] {
        code = b->session.last_close_code();
        reason = b->session.last_close_reason();
        note_before_end = b_echo->count("note") == 1;
    });
    net.server->session.disconnect_peer(ib, 4000, "Expulsé");
    // The peer stops counting as connected at once, with no poll in between, although its
    // disconnection is waited for below.
    EXPECT_FALSE(net.server->session.is_peer_connected(ib));
    ASSERT_TRUE(net.run_until([&] { return b->lost == 1 && net.server->disconnected.size() == 1; }));
    EXPECT_EQ(code, 4000);
    EXPECT_EQ(reason, "Expulsé");
    EXPECT_TRUE(note_before_end);
    EXPECT_EQ(net.server->disconnected, (std::vector<int>{ib}));
    EXPECT_EQ(a->lost, 0);
}

TEST_P(SessionOverTransport, BytesWaitingCountsWhatIsNotWrittenYet) {
    const int ia = id_of(*a);
    // Over a socket what left stays counted until a pong proves it read, which a ping
    // asks only every so many bytes.
    const size_t unproven = GetParam() == TransportKind::websocket ? ReadProof::PING_EVERY : 0;
    EXPECT_LE(net.server->session.bytes_waiting(ia), unproven);
    net.server->session.call_remote_to(ia, server_echo, "note", std::string(1000, 'x'));
    // Read before any poll, so the call is still counted whole: 1000 bytes of text, plus the path,
    // the method and the headers around them.
    EXPECT_GE(net.server->session.bytes_waiting(ia), 1000u);
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 1; }));
    // Arrival at the client is not enough for the count to fall. Over a socket the server must
    // still receive the pong, so this needs its own wait; in memory the count must come down to 0.
    ASSERT_TRUE(net.run_until([&] { return net.server->session.bytes_waiting(ia) <= unproven; }));
}

TEST_P(SessionOverTransport, BytesWaitingFallsAsThePeerReads) {
    const int ia = id_of(*a);
    // 100 texts of 4000 bytes make at least 400,000 bytes written. Over a socket the count comes
    // down only through pongs, so this fails if proofs stop being asked for or taken into account.
    for (int i = 0; i < 100; ++i) net.server->session.call_remote_to(ia, server_echo, "note", std::string(4000, 'x'));
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 100; }));
    ASSERT_TRUE(net.run_until([&] { return net.server->session.bytes_waiting(ia) <= ReadProof::PING_EVERY; }))
        << net.server->session.bytes_waiting(ia);
}

TEST_P(SessionOverTransport, ManyCallsInARowArriveWholeAndInOrder) {
    const int ia = id_of(*a);
    // Length and letter both depend on i, so a swapped, merged or cut call is noticed. The lengths
    // start at 0, reach 1998 at i = 54 and wrap to 35 at i = 55; those at i = 3 and 4, 111 and
    // 148, lie on either side of the 128-byte step in a bundle's length bytes.
    for (int i = 0; i < 300; ++i)
        net.server->session.call_remote_to(ia, server_echo, "note",
                                           std::string(static_cast<size_t>(i * 37 % 2000), 'a' + i % 26));
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 300; }));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(a_echo->calls[static_cast<size_t>(i)].args[0].get<std::string>(),
                  std::string(static_cast<size_t>(i * 37 % 2000), 'a' + i % 26))
            << i;
    EXPECT_EQ(a->session.dropped_frames(), 0u);
}

// Over a socket nothing of a frame's calls is written before the frame ends; then they
// leave together, without waiting for the next poll.
TEST_P(SessionOverTransport, AFramesCallsLeaveWhenTheFrameEnds) {
    if (GetParam() != TransportKind::websocket) GTEST_SKIP() << "the in-memory transport hands packets over at once";
    const int ia = id_of(*a);
    // Lets the traffic of the connection finish first, so that the amount read into queued can
    // only change because of the three notes.
    net.settle();
    for (int i = 0; i < 3; ++i) net.server->session.call_remote_to(ia, server_echo, "note", std::to_string(i));
    const size_t queued = net.server->session.bytes_waiting(ia);
    // Only the client is polled, for at least 12 ms in all (40 times 300 microseconds). Anything
    // the server had written early would arrive here and break the zero count below.
    for (int i = 0; i < 40; ++i) {
        a->session.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_EQ(a_echo->count("note"), 0);
    EXPECT_EQ(net.server->session.bytes_waiting(ia), queued) << "still waiting, all of it";
    net.server->tree.process_frame(0.016);  // its end flushes; no poll of the server
    // Polled by hand, client only, so that the end of the frame is the one thing that can have
    // sent the notes. The loop stops at the third note, or gives up after 400 rounds.
    for (int i = 0; i < 400 && a_echo->count("note") < 3; ++i) {
        a->session.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_EQ(a_echo->count("note"), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a_echo->calls[static_cast<size_t>(i)].args[0], std::to_string(i));
}

TEST_P(SessionOverTransport, ClientCannotAddressAnotherClient) {
    LogCapture log;
    a->session.call_remote_to(id_of(*b), a_echo, "note", std::string("direct"));
    // Success here is that nothing happens, so there is no condition to wait for; settling gives a
    // wrongly forwarded call the time to arrive.
    net.settle();
    EXPECT_EQ(b_echo->count("note"), 0);
    EXPECT_EQ(server_echo->count("note"), 0);
}

// Raw frames a hostile client can send; none may run anything or disturb the others.
struct BadFrame {
    const char* what;
    std::string bytes;
};

// Writes any value as msgpack, without the path, method and arguments that FrameCodec::encode asks
// for. This is how well-formed msgpack with the wrong shape is made, such as a number as path or a
// fourth element.
std::string msgpack_of(const Variant& v) {
    std::string out;
    Variant::to_msgpack(v, nlohmann::detail::output_adapter<char, std::string>(out));
    return out;
}

// The bytes of a frame up to its argument array, which the caller writes by hand.
std::string head(const char* path, const char* method) {
    std::string f = FrameCodec::encode(path, method, Variant::array());
    // In msgpack an empty array is the single byte 0x90, and the arguments come last in the frame,
    // so removing one byte leaves exactly the path and the method. Encoding with arguments would
    // leave part of them behind.
    f.pop_back();  // the empty argument array
    return f;
}

// Takes the bytes as numbers, so that a zero can stand anywhere; a string literal turned into a
// std::string would end at the first one.
std::string raw(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// The tests below compare the number of dropped frames with the size of this list, so an entry
// must cost exactly one drop and run no handler. "note" takes one text and "stream" one int; an
// entry that tests one defect should be right in everything else, or it may be refused for another
// reason.
std::vector<BadFrame> bad_frames() {
    std::vector<BadFrame> list;
    list.push_back({"garbage", raw({0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}) + " garbage"});
    list.push_back({"empty", std::string()});
    std::string good = FrameCodec::encode("Echo", "note", Variant::array({"salut"}));
    // The last three bytes belong to "salut": its header still announces five bytes, but only "sa"
    // is left.
    list.push_back({"truncated", good.substr(0, good.size() - 3)});
    // 0xc0 is a complete msgpack nil. The frame before it is valid, so a reader that stops after
    // the first value would accept this one.
    list.push_back({"trailing bytes", good + raw({0xc0})});
    // An argument array claiming four billion elements with nothing behind it.
    list.push_back({"huge array header", head("Echo", "note") + raw({0xdd, 0xff, 0xff, 0xff, 0xff})});
    // An array of one element (0x91) holding a text with a 32-bit length (0xdb) of 4,294,967,295
    // bytes, of which three follow. The announced length must not be reserved or read before it is
    // compared with what is there.
    list.push_back({"huge text header", head("Echo", "note") + raw({0x91, 0xdb, 0xff, 0xff, 0xff, 0xff}) + "abc"});
    // Each 0x91 opens an array of one element inside the previous one, 100,000 deep, with a nil at
    // the bottom. A reader that calls itself once per level would need as many stack frames.
    list.push_back({"deep nesting", head("Echo", "note") + std::string(100000, '\x91') + raw({0xc0})});
    list.push_back({"path not text", msgpack_of(Variant::array({5, "note", Variant::array({"x"})}))});
    list.push_back({"args not an array", msgpack_of(Variant::array({"Echo", "note", "x"}))});
    list.push_back({"four elements", msgpack_of(Variant::array({"Echo", "note", Variant::array({"x"}), 1}))});
    list.push_back({"unknown path", FrameCodec::encode("Nowhere/Echo", "note", Variant::array({"x"}))});
    list.push_back({"absolute path", FrameCodec::encode("/root/Echo", "note", Variant::array({"x"}))});
    list.push_back({"parent path", FrameCodec::encode("..", "note", Variant::array({"x"}))});
    list.push_back({"undeclared method", FrameCodec::encode("Echo", "record", Variant::array({"x"}))});
    list.push_back({"too few arguments", FrameCodec::encode("Echo", "note", Variant::array())});
    list.push_back({"too many arguments", FrameCodec::encode("Echo", "note", Variant::array({"x", "y"}))});
    list.push_back({"wrong type", FrameCodec::encode("Echo", "note", Variant::array({12}))});
    // 2 to the power 40 does not fit a 32-bit int, and its low 32 bits are all zero: a plain
    // narrowing would hand the handler a believable 0 instead of refusing.
    list.push_back({"int out of range", FrameCodec::encode("Echo", "stream", Variant::array({int64_t{1} << 40}))});
    list.push_back({"float for int", FrameCodec::encode("Echo", "stream", Variant::array({1.5}))});
    // The other six arguments match "typed", and the sixth is an array as expected. Only its
    // second element is wrong, so the check has to look at each element of a list and not just at
    // the list.
    list.push_back(
        {"wrong type inside a list", FrameCodec::encode("Echo", "typed",
                                                        Variant::array({1, 0.5, true, "x", Variant::array({1, 2}),
                                                                        Variant::array({1, "deux"}), nullptr}))});
    // A text argument with a broken two-byte sequence (0xC3 0x28).
    list.push_back({"invalid UTF-8", head("Echo", "note") + raw({0x91, 0xa2, 0xc3, 0x28})});
    // A map argument whose key is a lone 0xFF byte.
    list.push_back({"invalid UTF-8 key", head("Echo", "note") + raw({0x91, 0x81, 0xa1, 0xff, 0x01})});
    // Written by hand from the first byte: an array of three (0x93), a two-byte text with the
    // broken sequence as path, the four-byte text "note" (0xa4) and no arguments (0x90).
    list.push_back({"invalid UTF-8 path", raw({0x93, 0xa2, 0xc3, 0x28, 0xa4}) + "note" + raw({0x90})});
    // 0xcb announces a 64-bit float, and the eight bytes after it are a NaN. "stream" wants an
    // int, and a NaN has no value to convert to one.
    list.push_back({"NaN", head("Echo", "stream") + raw({0x91, 0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0})});
    // Starts like a transport bundle, and must still arrive as one packet.
    list.push_back({"bundle mark", raw({0xc1, 0, 0, 0, 3}) + "abc"});
    // A map of one pair, 1 to 2. It is valid msgpack, but the keys of a Variant object are texts.
    list.push_back({"map key not text", head("Echo", "note") + raw({0x91, 0x81, 0x01, 0x02})});
    return list;
}

TEST_P(SessionOverTransport, MalformedFramesAreDroppedAndTheServerStaysUp) {
    LogCapture log;
    const auto frames = bad_frames();
    // Sending through the transport puts the bytes on their way as they are, without the encoding
    // that call_remote_to does. Inside this test the name raw hides the helper function of the
    // same name.
    Transport* raw = a->session.transport();
    for (const auto& f : frames)
        ASSERT_TRUE(raw->send(1, std::make_shared<const std::string>(f.bytes), Delivery::reliable)) << f.what;
    // A good call from each client after the bad ones.
    a->session.call_remote_to(1, a_echo, "note", std::string("a après"));
    b->session.call_remote_to(1, b_echo, "note", std::string("b après"));
    // a's good call was sent after its bad frames on the same connection, so when it has run, the
    // server has handled them all and the counts below are final.
    ASSERT_TRUE(net.run_until([&] { return server_echo->count("note") == 2; }));
    EXPECT_EQ(server_echo->calls.size(), 2u) << "a bad frame ran a handler";
    // Equality also shows that no frame was lost or split on the way: the empty one and the one
    // starting with the bundle mark each arrive as one packet.
    EXPECT_EQ(net.server->session.dropped_frames(), frames.size());
    EXPECT_TRUE(net.server->session.is_peer_connected(id_of(*a)));
    EXPECT_TRUE(log.contains("refusé"));
    // Still serving everyone.
    net.server->session.call_remote(server_echo, "note", std::string("ok"));
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 1 && b_echo->count("note") == 1; }));
}

TEST_P(SessionOverTransport, EachBadFrameAloneIsDroppedForItsOwnReason) {
    LogCapture log;
    for (const auto& f : bad_frames()) {
        const uint64_t before = net.server->session.dropped_frames();
        // Hands the bytes straight to the session, as if they had come from a. No transport or
        // polling is involved, so the count can be read after each frame and a failure names the
        // one that caused it.
        net.server->session.deliver_packet(id_of(*a), f.bytes);
        EXPECT_EQ(net.server->session.dropped_frames(), before + 1) << f.what;
    }
    EXPECT_TRUE(server_echo->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionOverTransport,
                         testing::Values(TransportKind::websocket, TransportKind::loopback), kind_name);

// Outbound limits, with small buffers so that they are reached at once.
class TransportLimitsTest : public testing::TestWithParam<TransportKind> {};

TEST_P(TransportLimitsTest, FullQueueDropsUnreliableAndClosesOnReliable) {
    set_log_console(false);
    TransportLimits small;
    small.outbound_buffer_size = 4096;
    small.max_queued_packets = 8;
    // The limits go in with the harness, before the server starts, so that its transport works
    // with them from the first connection.
    NetHarness net(GetParam(), small);
    net.start_server();
    EchoNode* echo = add_echo(net.server->tree);
    NetPeer& c = net.connected_client();
    add_echo(c.tree);
    const int id = c.session.own_peer_id();
    // Packets are given to the transport directly and nothing is polled until the last check, so
    // the queue only fills and the counts below are exact.
    Transport* t = net.server->session.transport();
    auto big = std::make_shared<const std::string>(3000, 'x');
    auto small_packet = std::make_shared<const std::string>(10, 'y');
    EXPECT_TRUE(t->send(id, big, Delivery::unreliable));
    // 3000 bytes are already queued, and 3000 more would make 6000, over the 4096 allowed.
    EXPECT_FALSE(t->send(id, big, Delivery::unreliable));  // over the byte limit: dropped
    EXPECT_TRUE(t->has_peer(id));
    // With the big packet these seven make 8 packets, the most allowed, but only 3070 bytes. The
    // next refusal can therefore come only from the packet count.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(t->send(id, small_packet, Delivery::unreliable_ordered));
    EXPECT_FALSE(t->send(id, small_packet, Delivery::unreliable));  // over the packet count
    EXPECT_TRUE(t->has_peer(id));
    EXPECT_FALSE(t->send(id, small_packet, Delivery::reliable));  // a reliable one ends it
    // The peer is gone as soon as send() returns. A reliable packet cannot be skipped silently, so
    // the connection ends instead, and the client learns why from the close code.
    EXPECT_FALSE(t->has_peer(id));
    ASSERT_TRUE(net.run_until([&] { return c.lost == 1 && net.server->disconnected.size() == 1; }));
    EXPECT_EQ(c.session.last_close_code(), Transport::CLOSE_OVERLOADED);
    (void)echo;
    set_log_console(true);
}

INSTANTIATE_TEST_SUITE_P(Transports, TransportLimitsTest,
                         testing::Values(TransportKind::websocket, TransportKind::loopback), kind_name);

}  // namespace
}  // namespace velmora::engine::test
