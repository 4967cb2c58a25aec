// Signals: connection handles, owner-bound connections, one-shot handlers, and emissions
// that connect, disconnect or free things while they run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/signal.hpp"

using namespace velmora::engine;

namespace {

// A node that owns its signal, so that freeing the node also destroys the signal, even in the
// middle of an emission.
class Unit : public Node {
public:
    using Node::Node;
    Signal<int> died;
};

class SignalTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    Signal<int> sig;
    ManualClock clock;
    // The tree is built from the clock, so the clock must be declared first; members are destroyed
    // in reverse order, which lets the clock outlive the tree.
    NodeTree tree{clock};
};

TEST_F(SignalTest, EmitReachesHandlersInConnectionOrderWithArguments) {
    Signal<const std::string&, int> named;
    std::string got;
    named.connect([&](const std::string& s, int n) { got += s + std::to_string(n); });
    named.connect([&](const std::string& s, int) { got += "|" + s; });
    named.emit("x", 4);
    // The first handler adds "x4" and the second "|x", so the joined text proves the order.
    EXPECT_EQ(got, "x4|x");
}

TEST_F(SignalTest, DisconnectThroughTheHandle) {
    Connection c = sig.connect([&](int) { calls.push_back("a"); });
    EXPECT_TRUE(c.connected());
    // Copies of a handle refer to one connection: disconnecting the copy also ends the original.
    Connection copy = c;
    copy.disconnect();
    EXPECT_FALSE(c.connected());
    sig.emit(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sig.connection_count(), 0);
}

TEST_F(SignalTest, HandleOutlivesItsSignal) {
    Connection c;
    {
        Signal<> local;
        c = local.connect([] {});
    }
    EXPECT_FALSE(c.connected());
    // Disconnecting after the signal is gone must do nothing, since a handle may be kept longer
    // than its signal.
    c.disconnect();
}

TEST_F(SignalTest, DisconnectDuringEmitSkipsTheRemovedHandler) {
    // Declared before the first handler so that it can be captured by reference; it receives its
    // connection further down, before the emission.
    Connection second;
    sig.connect([&](int) {
        calls.push_back("first");
        second.disconnect();
    });
    second = sig.connect([&](int) { calls.push_back("second"); });
    sig.connect([&](int) { calls.push_back("third"); });
    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(SignalTest, HandlerDisconnectingItselfFinishesSafely) {
    Connection self;
    std::string captured = "kept alive while it runs";
    // The string is captured by copy and so lives inside the handler. Reading it after
    // disconnect() works only if the handler is kept alive until it returns.
    self = sig.connect([&, captured](int) {
        self.disconnect();
        calls.push_back(captured);
    });
    sig.emit(0);
    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"kept alive while it runs"}));
}

TEST_F(SignalTest, HandlerConnectedDuringEmitWaitsForTheNextOne) {
    // The outer handler is one-shot, so the second emission reaches just the handler added during
    // the first.
    sig.connect_once([&](int) {
        calls.push_back("outer");
        sig.connect([&](int) { calls.push_back("added"); });
    });
    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer"}));
    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "added"}));
}

TEST_F(SignalTest, OnceHandlersRunOnceEvenWhenReEmittedFromInside) {
    int count = 0;
    sig.connect_once([&](int) {
        ++count;
        // The connection must be spent before its handler runs, or this nested emission would call
        // it again without end.
        sig.emit(0);
    });
    sig.emit(0);
    sig.emit(0);
    EXPECT_EQ(count, 1);
}

TEST_F(SignalTest, OwnerBoundConnectionDiesWithItsOwner) {
    Node* listener = tree.root()->add_child(std::make_unique<Node>("Listener"));
    Connection c = sig.connect(listener, [&](int) { calls.push_back("listener"); });
    sig.connect([&](int) { calls.push_back("free"); });
    sig.emit(0);
    listener->delete_later();
    sig.emit(0);  // queued but not yet freed: still called
    // delete_later takes effect during the frame, and freeing the listener ends its connection.
    tree.process_frame(0.016);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(sig.connection_count(), 1);
    sig.emit(0);
    // The first two emissions reach both handlers, the third just the ownerless one.
    EXPECT_EQ(calls, (std::vector<std::string>{"listener", "free", "listener", "free", "free"}));
}

TEST_F(SignalTest, OwnerFreedByAnEarlierHandlerIsNotCalled) {
    Node* listener = tree.root()->add_child(std::make_unique<Node>("Listener"));
    // remove_child hands over ownership and reset() frees the node at once. The listener's
    // connection comes later in this same emission, so ownership must be checked again right
    // before each call.
    sig.connect([&](int) { tree.root()->remove_child(listener).reset(); });
    sig.connect(listener, [&](int) { calls.push_back("listener"); });
    sig.emit(0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignalTest, SignalOfAFreedNodeStopsEmitting) {
    Unit* unit = tree.root()->add_child(std::make_unique<Unit>("Monster_1"));
    unit->died.connect([&](int) {
        calls.push_back("first");
        tree.root()->remove_child(unit).reset();  // frees the signal being emitted
    });
    unit->died.connect([&](int) { calls.push_back("second"); });
    // The signal is destroyed while emit is still running, so emit must not touch its own members
    // afterwards. The unit pointer dangles from here on.
    unit->died.emit(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(SignalTest, ManyConnectionsOfFreedOwnersAreSwept) {
    // Each owner is freed before the next one is made, leaving a thousand dead connections behind.
    // None may be counted, and the signal must still accept and call a new handler.
    for (int i = 0; i < 1000; ++i) {
        Node* n = tree.root()->add_child(std::make_unique<Node>("N"));
        sig.connect(n, [](int) {});
        tree.root()->remove_child(n).reset();
    }
    EXPECT_EQ(sig.connection_count(), 0);
    int hits = 0;
    sig.connect([&](int v) { hits += v; });
    sig.emit(2);
    EXPECT_EQ(hits, 2);
}

TEST_F(SignalTest, DisconnectOwnerAndAll) {
    Node* a = tree.root()->add_child(std::make_unique<Node>("A"));
    sig.connect(a, [&](int) { calls.push_back("a"); });
    sig.connect([&](int) { calls.push_back("b"); });
    // Removes what is bound to this owner while the node itself stays in the tree. The first
    // emission therefore reaches "b" alone, and after disconnect_all the second reaches nothing.
    sig.disconnect_owner(a);
    sig.emit(0);
    sig.disconnect_all();
    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

}  // namespace
