// The multiplayer layer without a network: offline roles, node authority, local calls and
// the errors a caller gets for calls that do not match a declaration.
#include <gtest/gtest.h>

#include "echo_node.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/loopback_transport.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/replicated_spawner.hpp"

namespace velmora::engine::test {
namespace {

// No transport is ever set here, so these tests see the session in its offline role. The order of
// the members matters: tree is built on clock and session on tree, and destruction runs the other
// way round.
struct Offline : testing::Test {
    ManualClock clock;
    NodeTree tree{clock};
    MultiplayerSession session{tree};
};

TEST_F(Offline, ActsAsTheServerWithIdOne) {
    EXPECT_FALSE(session.has_transport());
    EXPECT_TRUE(session.is_server());
    EXPECT_EQ(session.own_peer_id(), 1);
    EXPECT_TRUE(session.peers().empty());
    EXPECT_EQ(MultiplayerSession::of(&tree), &session);
    EXPECT_EQ(MultiplayerSession::of(tree.root()), &session);
}

TEST_F(Offline, AuthorityIsInheritedUnlessSet) {
    Node* players = tree.root()->add_child(std::make_unique<Node>("Players"));
    Node* avatar = players->add_child(std::make_unique<Node>("Player_7"));
    Node* part = avatar->add_child(std::make_unique<Node>("Stats"));
    Node* gate = avatar->add_child(std::make_unique<Node>("ZoneVisibility"));
    EXPECT_EQ(part->authority_peer(), 1);
    avatar->set_authority_peer(7);
    gate->set_authority_peer(1);
    EXPECT_EQ(avatar->authority_peer(), 7);
    EXPECT_EQ(part->authority_peer(), 7);
    EXPECT_EQ(gate->authority_peer(), 1);
    // Offline the own id is 1. The part resolves to 7 through the avatar, so it is not ours, while
    // the gate has its own 1 and the avatar's 7 does not reach it.
    EXPECT_FALSE(session.is_authority(part));
    EXPECT_TRUE(session.is_authority(gate));
    // Zero clears the setting instead of naming a peer, so the avatar and the part below it fall
    // back to the inherited 1.
    avatar->set_authority_peer(0);
    EXPECT_EQ(part->authority_peer(), 1);
}

TEST_F(Offline, CallsRunHereOnlyWhenDeclaredSo) {
    EchoNode* echo = add_echo(tree);
    EXPECT_TRUE(session.call_remote(echo, "shout", std::string("seul")));
    // True means that the call was accepted, not that it ran: with no peers this one goes nowhere,
    // and only shout is recorded.
    EXPECT_TRUE(session.call_remote(echo, "note", std::string("personne")));
    ASSERT_EQ(echo->calls.size(), 1u);
    EXPECT_EQ(echo->calls[0].method, "shout");
    EXPECT_EQ(echo->calls[0].sender, 1);
    EXPECT_EQ(session.sender_id(), 0);
    // A direct call outside the layer sees sender 0.
    echo->note("direct");
    EXPECT_EQ(echo->calls.back().sender, 0);
}

TEST_F(Offline, CallsThatMatchNoDeclarationAreCallerErrors) {
    set_log_console(false);
    LogCapture log;
    EchoNode* echo = add_echo(tree);
    Node* plain = tree.root()->add_child(std::make_unique<Node>("Plain"));
    EXPECT_FALSE(session.call_remote(echo, "missing"));
    EXPECT_FALSE(session.call_remote(plain, "note", std::string("x")));
    // The argument count has to match as well: none here and two on the next line are both
    // refused.
    EXPECT_FALSE(session.call_remote(echo, "note"));
    EXPECT_FALSE(session.call_remote(echo, "note", std::string("x"), 2));
    EXPECT_FALSE(session.call_remote_to(1, echo, "note", std::string("x")));  // to self, not local
    EXPECT_TRUE(session.call_remote_to(1, echo, "shout", std::string("x")));
    // The count covers the five refused calls; the accepted shout adds nothing to it.
    EXPECT_EQ(log.count(LogLevel::Error), 5);
    set_log_console(true);
}

TEST_F(Offline, SpawnerWorksLocally) {
    Node* root = tree.root()->add_child(std::make_unique<Node>("Pets"));
    auto* sp = tree.root()->add_child(std::make_unique<ReplicatedSpawner>("PetSpawner"));
    sp->set_spawn_root(root);
    sp->set_spawn_function([](const Variant& p) { return std::make_unique<Node>(variant_string(p, "name")); });
    Node* pet = sp->spawn({{"name", "Pet_1"}});
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->path(), "/root/Pets/Pet_1");
    EXPECT_EQ(sp->spawned_nodes(), std::vector<Node*>{pet});
    // Deletion is deferred: the node goes in process_frame(), and only after that is the spawner's
    // list checked.
    pet->delete_later();
    tree.process_frame(0.016);
    EXPECT_TRUE(sp->spawned_nodes().empty());
}

TEST(FramePath, IsThePathBelowTheRoot) {
    ManualClock clock;
    NodeTree tree(clock);
    Node* a = tree.root()->add_child(std::make_unique<Node>("NetworkManager"));
    Node* b = a->add_child(std::make_unique<Node>("Players"));
    EXPECT_EQ(MultiplayerSession::frame_path(b), "NetworkManager/Players");
    EXPECT_EQ(MultiplayerSession::frame_path(tree.root()), "");
}

TEST(LoopbackTransport, ConnectingWhereNobodyListensFails) {
    // Declared first so that it is destroyed last, after the session that comes to own a transport
    // built on it.
    LoopbackNetwork network;
    ManualClock clock;
    NodeTree tree(clock);
    MultiplayerSession session(tree);
    auto t = std::make_unique<LoopbackTransport>(network);
    // A well-formed address is accepted even with no listener. The failure comes later, as a
    // signal from poll(), so the handler has to be connected before that call.
    ASSERT_TRUE(t->connect("ws://localhost:7777").ok());
    EXPECT_FALSE(LoopbackTransport(network).connect("not a url").ok());
    session.set_transport(std::move(t));
    int failed = 0;
    session.connection_failed.connect([&] { ++failed; });
    session.poll();
    EXPECT_EQ(failed, 1);
    // With a transport set, the offline id 1 no longer applies, and without a connection the id is
    // 0.
    EXPECT_EQ(session.own_peer_id(), 0);
}

TEST(LoopbackTransport, SamePortCannotBeTakenTwice) {
    LoopbackNetwork network;
    LoopbackTransport one(network), two(network);
    ASSERT_TRUE(one.listen(7777).ok());
    NetResult r = two.listen(7777);
    EXPECT_EQ(r.error, NetError::listen_failed);
    EXPECT_FALSE(r.reason.empty());
}

}  // namespace
}  // namespace velmora::engine::test
