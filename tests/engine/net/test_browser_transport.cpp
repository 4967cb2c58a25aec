/*
 * Drives the browser transport without a browser: the tests play the page by calling on_open,
 * on_message, on_error and on_close, and move a clock by hand. A recording socket keeps what the
 * transport sends and how it closes, while next_event shows what the game would see. Incoming
 * traffic must begin with the server's greeting before packets count. Outgoing packets leave at
 * once or wait for poll(), depending on how much the socket still holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/browser_transport.hpp"
#include "engine/net/packet_bundle.hpp"
#include "engine/net/peer_greeting.hpp"

using namespace velmora::engine;

namespace {

// Shared between the test and the socket, so a test can still read it after the transport has let
// go of its socket.
struct SocketRecord {
    std::vector<std::string> sent;
    // Set by the tests to imitate bytes the browser has accepted but not yet sent. Sending does
    // not change it.
    size_t buffered = 0;
    bool closed = false;
    int close_code = 0;
    std::string close_reason;
};

class RecordingSocket final : public BrowserSocket {
public:
    explicit RecordingSocket(std::shared_ptr<SocketRecord> record) : _record(std::move(record)) {}
    bool send_binary(std::string_view message) override {
        if (_record->closed) return false;
        _record->sent.emplace_back(message);
        return true;
    }
    size_t buffered_amount() const override { return _record->buffered; }
    void close(int code, const std::string& reason) override {
        _record->closed = true;
        _record->close_code = code;
        _record->close_reason = reason;
    }

private:
    std::shared_ptr<SocketRecord> _record;
};

// What the desktop server writes when several short packets leave together: each length
// fits its one byte.
std::string bundle_of(const std::vector<std::string>& packets) {
    // {"a", "bc"} becomes the mark, 1, a, 2, b, c. An empty packet is just a length of 0.
    std::string out(1, static_cast<char>(PacketBundle::MARK));
    for (const auto& p : packets) {
        out.push_back(static_cast<char>(p.size()));
        out += p;
    }
    return out;
}

SharedPacket packet(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

struct Fixture {
    // The transport reads this through a lambda that holds the Fixture's address, so changing it
    // moves the time at once, and a Fixture must stay where it was built.
    double now = 100.0;
    std::shared_ptr<SocketRecord> socket = std::make_shared<SocketRecord>();
    std::unique_ptr<BrowserTransport> transport;

    explicit Fixture(TransportLimits limits = {}) {
        transport = std::make_unique<BrowserTransport>(limits, [this] { return now; });
        transport->attach(std::make_unique<RecordingSocket>(socket));
    }
    // Leaves a server_reached event in the queue. Tests that count later events call events()
    // first to drop it.
    void greet(int id = 7) {
        transport->on_open();
        transport->on_message(PeerGreeting::encode(id), true);
    }
    std::vector<TransportEvent> events() {
        std::vector<TransportEvent> out;
        TransportEvent e;
        while (transport->next_event(e)) out.push_back(e);
        return out;
    }
};

}  // namespace

TEST(BrowserTransport, OpensOnTheGreetingAndSplitsTheServersBundles) {
    Fixture f;
    f.transport->on_open();
    EXPECT_FALSE(f.transport->is_open());
    f.transport->on_message(PeerGreeting::encode(42), true);
    ASSERT_TRUE(f.transport->is_open());
    EXPECT_EQ(f.transport->own_peer_id(), 42);
    EXPECT_EQ(f.transport->peers(), std::vector<int>{Transport::SERVER_PEER});

    f.transport->on_message("lone", true);
    f.transport->on_message("text frames are not game frames", false);
    // A packet that itself starts with the mark must come out of a bundle whole and not be split a
    // second time.
    const std::string marked = std::string(1, static_cast<char>(PacketBundle::MARK)) + "x";
    f.transport->on_message(bundle_of({"a", "", "bc", marked}), true);
    auto events = f.events();
    // One server_reached, the lone packet and the four from the bundle. The text frame adds
    // nothing.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::server_reached);
    std::vector<std::string> data;
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, TransportEvent::Kind::packet);
        EXPECT_EQ(events[i].peer_id, Transport::SERVER_PEER);
        data.push_back(events[i].data);
    }
    EXPECT_EQ(data, (std::vector<std::string>{"lone", "a", "", "bc", marked}));
}

// The server writes a frame's packets as one message: its greeting may share it with the
// first calls.
TEST(BrowserTransport, AGreetingBundledWithTheFirstCallsOpensAndDeliversThem) {
    Fixture f;
    f.transport->on_open();
    f.transport->on_message(bundle_of({PeerGreeting::encode(9), "first", "second"}), true);
    ASSERT_TRUE(f.transport->is_open());
    EXPECT_EQ(f.transport->own_peer_id(), 9);
    auto events = f.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::server_reached);
    EXPECT_EQ(events[1].data, "first");
    EXPECT_EQ(events[2].data, "second");
}

TEST(BrowserTransport, EndsOnWhatAServerMayNotSend) {
    TransportLimits small;
    // One byte less than the 65 of the "too large" case, just as the limit of 3 packets is one
    // less than the bundle of four.
    small.inbound_buffer_size = 64;
    small.max_queued_packets = 3;
    struct Case {
        const char* name;
        // Decides how the end is reported: connection_failed before the greeting, server_lost
        // after it.
        bool greeted;
        std::string message;
        TransportEvent::Kind kind;
        int code;
        std::string reason;
    };
    const Case cases[] = {
        {"not a greeting first", false, "hello", TransportEvent::Kind::connection_failed, Transport::CLOSE_GOING_AWAY,
         "Réponse inattendue du serveur."},
        {"too large", true, std::string(65, 'x'), TransportEvent::Kind::server_lost, Transport::CLOSE_TOO_BIG,
         "Message trop grand."},
        {"too many in a bundle", true, bundle_of({"1", "2", "3", "4"}), TransportEvent::Kind::server_lost,
         Transport::CLOSE_TOO_BIG, "Trop de paquets dans un message."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(small);
        if (c.greeted)
            f.greet();
        else
            f.transport->on_open();
        f.transport->on_message(c.message, true);
        auto events = f.events();
        ASSERT_FALSE(events.empty());
        // Only the last event is compared, because a greeted transport has already queued
        // server_reached.
        EXPECT_EQ(events.back().kind, c.kind);
        EXPECT_EQ(events.back().close_code, c.code);
        EXPECT_EQ(events.back().close_reason, c.reason);
        // A page may not close with the game's own codes: it closes normally.
        EXPECT_TRUE(f.socket->closed);
        // The event carries the precise code for the game, while the socket itself is closed with
        // the normal one.
        EXPECT_EQ(f.socket->close_code, Transport::CLOSE_NORMAL);
        EXPECT_FALSE(f.transport->is_open());
        // Nothing of the bundle past the limit came through.
        for (const auto& e : events) EXPECT_NE(e.data, "4");
    }
}

TEST(BrowserTransport, GivesUpOnASilentServerAndTellsWhyThePageCouldNotConnect) {
    Fixture silent;
    silent.transport->on_open();
    // Half a second before the deadline nothing may happen. One second later it has passed by half
    // a second, and poll() is what notices.
    silent.now += BrowserTransport::GREETING_TIMEOUT - 0.5;
    silent.transport->poll();
    EXPECT_TRUE(silent.events().empty());
    silent.now += 1.0;
    silent.transport->poll();
    auto events = silent.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::connection_failed);
    EXPECT_EQ(events[0].close_reason, "Le serveur ne s'est pas présenté.");
    EXPECT_TRUE(silent.socket->closed);

    Fixture refused;
    // A failed connection reports both an error and a close, and the two must give a single event.
    refused.transport->on_error();
    refused.transport->on_close(1006, "");
    events = refused.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::connection_failed);
    EXPECT_EQ(events[0].close_reason, "Connexion impossible.");

    Fixture kicked;
    kicked.greet();
    kicked.events();
    kicked.transport->on_close(4001, "Expulsé.");
    events = kicked.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::server_lost);
    EXPECT_EQ(events[0].close_code, 4001);
    EXPECT_EQ(events[0].close_reason, "Expulsé.");
}

TEST(BrowserTransport, SendsTheFirstPacketAtOnceAndBundlesTheRestAtThePoll) {
    Fixture f;
    f.greet();
    // Nothing is waiting in the socket, so the packet leaves inside send() without waiting for a
    // poll.
    ASSERT_TRUE(f.transport->send(1, packet("first"), Delivery::reliable));
    ASSERT_EQ(f.socket->sent.size(), 1u);
    EXPECT_EQ(f.socket->sent[0], "first");

    f.socket->buffered = 5;  // the browser still holds it
    const std::string marked = std::string(1, static_cast<char>(PacketBundle::MARK)) + "m";
    ASSERT_TRUE(f.transport->send(1, packet("second"), Delivery::reliable));
    ASSERT_TRUE(f.transport->send(1, packet(marked), Delivery::unreliable));
    EXPECT_EQ(f.socket->sent.size(), 1u);
    // 5 bytes held by the browser, 6 of "second" and 2 of the marked packet make 13. The mark and
    // length bytes of the coming bundle are not counted.
    EXPECT_EQ(f.transport->bytes_waiting(1), 5u + 6u + marked.size());
    EXPECT_FALSE(f.transport->send(2, packet("not the server"), Delivery::reliable));

    // The socket still holds 5 bytes, but only a backlog of SOCKET_BACKLOG holds the queue back at
    // a poll.
    f.transport->poll();
    ASSERT_EQ(f.socket->sent.size(), 2u);
    EXPECT_EQ(f.socket->sent[1], bundle_of({"second", marked}));

    // A lone packet that starts with the mark travels as a bundle of one.
    f.socket->buffered = 0;
    // Sent bare, its first byte would make the receiver read it as a bundle.
    ASSERT_TRUE(f.transport->send(1, packet(marked), Delivery::reliable));
    ASSERT_EQ(f.socket->sent.size(), 3u);
    EXPECT_EQ(f.socket->sent[2], bundle_of({marked}));

    // While the browser holds too much, the queue waits.
    f.socket->buffered = BrowserTransport::SOCKET_BACKLOG;
    ASSERT_TRUE(f.transport->send(1, packet("held"), Delivery::reliable));
    f.transport->poll();
    EXPECT_EQ(f.socket->sent.size(), 3u);
    f.socket->buffered = 0;
    f.transport->poll();
    EXPECT_EQ(f.socket->sent.back(), "held");
}

TEST(BrowserTransport, AFullQueueDropsUnreliablePacketsAndEndsOnAReliableOne) {
    TransportLimits small;
    small.outbound_buffer_size = 10;
    small.max_queued_packets = 2;
    Fixture f(small);
    f.greet();
    f.events();
    // Anything left in the socket makes send() queue the packet, which is what fills the small
    // queue here.
    f.socket->buffered = 1;
    ASSERT_TRUE(f.transport->send(1, packet("12345678"), Delivery::reliable));
    // 8 + 3 = 11 bytes would pass the limit of 10. The "9" below fits with 8 + 1, and then the
    // empty packet fails as a third one although it adds no bytes.
    EXPECT_FALSE(f.transport->send(1, packet("abc"), Delivery::unreliable));  // bytes
    ASSERT_TRUE(f.transport->send(1, packet("9"), Delivery::reliable));
    EXPECT_FALSE(f.transport->send(1, packet(""), Delivery::unreliable));  // count
    EXPECT_TRUE(f.transport->is_open());
    EXPECT_TRUE(f.events().empty());

    // A reliable packet may not be lost silently, so when it does not fit the connection ends
    // instead.
    EXPECT_FALSE(f.transport->send(1, packet("x"), Delivery::reliable));
    EXPECT_FALSE(f.transport->is_open());
    // What was queued still leaves before the close, in messages no larger than the peer
    // may read.
    f.transport->poll();
    // As one bundle the two would take 1 + 9 + 2 = 12 bytes, more than the 10 set above. They
    // leave as two messages.
    EXPECT_EQ(f.socket->sent, (std::vector<std::string>{"12345678", "9"}));
    EXPECT_TRUE(f.socket->closed);
    EXPECT_EQ(f.socket->close_reason, "File d'envoi pleine.");
    auto events = f.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TransportEvent::Kind::server_lost);
    EXPECT_EQ(events[0].close_code, Transport::CLOSE_OVERLOADED);
}

TEST(BrowserTransport, ALongCloseReasonIsCutBetweenCharacters) {
    Fixture f;
    f.greet();
    std::string reason;
    for (int i = 0; i < 70; ++i) reason += "é";  // two bytes each
    // The letters now start at odd positions, so one covers bytes 119 and 120. A cut after 120
    // bytes would split it, and the reason is cut to 119 instead: the x and 59 whole letters.
    reason.insert(0, "x");                       // so that byte 120 falls inside a letter
    f.transport->disconnect_peer(1, 4000, reason);
    EXPECT_TRUE(f.transport->peers().empty());
    ASSERT_TRUE(f.socket->closed);
    // Browsers let a page close with 1000 or with 3000 to 4999, so this code reaches the socket
    // unchanged.
    EXPECT_EQ(f.socket->close_code, 4000);
    EXPECT_EQ(f.socket->close_reason.size(), 119u);
    EXPECT_EQ(f.socket->close_reason, reason.substr(0, 119));
}
