// Replicated spawning under visibility gates, over both transports: a spawned node reaches
// only the peers its gate is open for, arrives when the gate opens later, leaves when it
// closes or the node is freed, and remote calls about it follow the same gate.
#include <gtest/gtest.h>

#include "echo_node.hpp"
#include "engine/core/log.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/net/visibility_gate.hpp"
#include "net_harness.hpp"

namespace velmora::engine::test {
namespace {

class Entity : public Node {
public:
    using Node::Node;
    // Filled from the payload, so a matching label on a client shows that the payload came through
    // with the node.
    std::string label;
};

// Installed as the spawn function on the server and on the clients, so both build the same subtree
// from the same payload. Returning null refuses the spawn. Without other keys an entity is owned
// by peer 1 and has a gate.
std::unique_ptr<Node> make_entity(const Variant& payload) {
    if (variant_bool(payload, "refuse")) return nullptr;
    auto e = std::make_unique<Entity>(variant_string(payload, "name", "Entity"));
    e->label = variant_string(payload, "label");
    e->set_authority_peer(static_cast<int>(variant_int(payload, "owner", 1)));
    if (variant_bool(payload, "gated", true)) {
        auto* gate = e->add_child(std::make_unique<VisibilityGate>("ZoneVisibility"));
        // The gate would otherwise inherit the entity's owner, for example 7 from {"owner", 7}; a
        // value of its own keeps it with the server.
        gate->set_authority_peer(1);
    }
    e->add_child(std::make_unique<EchoNode>("Echo"));
    return e;
}

// The pointers do not own anything: the nodes belong to the peer's tree.
struct World {
    Node* monsters = nullptr;
    ReplicatedSpawner* spawner = nullptr;
    std::vector<std::string> spawned_labels;
};

// Every peer gets the same node names, because frames name a node by its path below the root. The
// spawner receives its function and root before it enters the tree.
World build_world(NetPeer& peer) {
    World w;
    w.monsters = peer.tree.root()->add_child(std::make_unique<Node>("Monsters"));
    auto sp = std::make_unique<ReplicatedSpawner>("MonsterSpawner");
    sp->set_spawn_function(make_entity);
    sp->set_spawn_root(w.monsters);
    w.spawner = peer.tree.root()->add_child(std::move(sp));
    return w;
}

// Gives null when the child is absent, which lets the tests use it to wait for a node to come or
// go.
Entity* entity(World& w, const std::string& name) { return dynamic_cast<Entity*>(w.monsters->find_child(name)); }
VisibilityGate* gate_of(World& w, const std::string& name) {
    return w.monsters->find_as<VisibilityGate>(name + "/ZoneVisibility");
}

class SpawnerOverTransport : public testing::TestWithParam<TransportKind> {
protected:
    void SetUp() override {
        set_log_console(false);
        net.start_server();
        sw = build_world(*net.server);
        a = &net.connected_client();
        b = &net.connected_client();
        aw = build_world(*a);
        bw = build_world(*b);
        // The handlers keep pointers to the fixture's own worlds, so both must have been assigned
        // by build_world() before this loop.
        for (World* w : {&aw, &bw})
            w->spawner->spawned.connect([w](Node* n, const Variant& p) {
                w->spawned_labels.push_back(variant_string(p, "label") + "@" + n->name());
            });
    }
    void TearDown() override { set_log_console(true); }

    int id(NetPeer* p) { return p->session.own_peer_id(); }

    NetHarness net{GetParam()};
    World sw, aw, bw;
    NetPeer* a = nullptr;
    NetPeer* b = nullptr;
};

TEST_P(SpawnerOverTransport, SpawnFollowsTheGateOfEachPeer) {
    Node* m = sw.spawner->spawn({{"name", "Monster_1"}, {"label", "loup"}});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_parent(), sw.monsters);
    // Absence cannot be waited for as a condition, since it holds from the start, so traffic is
    // first given time to settle.
    net.settle();
    EXPECT_EQ(entity(aw, "Monster_1"), nullptr);
    EXPECT_EQ(entity(bw, "Monster_1"), nullptr);

    gate_of(sw, "Monster_1")->set_open_for(id(a), true);
    ASSERT_TRUE(net.run_until([&] { return entity(aw, "Monster_1") != nullptr; }));
    EXPECT_EQ(entity(aw, "Monster_1")->label, "loup");
    EXPECT_EQ(aw.spawned_labels, (std::vector<std::string>{"loup@Monster_1"}));
    net.settle();
    EXPECT_EQ(entity(bw, "Monster_1"), nullptr);
    EXPECT_EQ(sw.spawner->peers_having(m), (std::vector<int>{id(a)}));

    // Opened later for the second peer.
    gate_of(sw, "Monster_1")->set_open_for(id(b), true);
    ASSERT_TRUE(net.run_until([&] { return entity(bw, "Monster_1") != nullptr; }));

    // Closed for the first.
    gate_of(sw, "Monster_1")->set_open_for(id(a), false);
    ASSERT_TRUE(net.run_until([&] { return entity(aw, "Monster_1") == nullptr; }));
    EXPECT_NE(entity(bw, "Monster_1"), nullptr);

    // Freed on the server: gone where it still was.
    m->delete_later();
    ASSERT_TRUE(net.run_until([&] { return entity(bw, "Monster_1") == nullptr; }));
    EXPECT_TRUE(sw.spawner->spawned_nodes().empty());
    EXPECT_TRUE(bw.spawner->spawned_nodes().empty());
}

TEST_P(SpawnerOverTransport, CallsAboutAGatedNodeReachOnlyThePeersThatSeeIt) {
    Node* m = sw.spawner->spawn({{"name", "Monster_2"}});
    gate_of(sw, "Monster_2")->set_open_for(id(a), true);
    ASSERT_TRUE(net.run_until([&] { return entity(aw, "Monster_2") != nullptr; }));
    auto* echo = m->find_as<EchoNode>("Echo");
    EXPECT_TRUE(net.server->session.can_address(echo, id(a)));
    // The gate is a sibling of Echo under the entity, yet it decides for Echo too.
    EXPECT_FALSE(net.server->session.can_address(echo, id(b)));
    net.server->session.call_remote(echo, "note", std::string("grogne"));
    net.server->session.call_remote_to(id(b), echo, "note", std::string("interdit"));
    auto* a_echo = entity(aw, "Monster_2")->find_as<EchoNode>("Echo");
    ASSERT_TRUE(net.run_until([&] { return a_echo->count("note") == 1; }));
    // A second delivery would arrive after the wait above has ended; settling before the count is
    // read again would show it.
    net.settle();
    EXPECT_EQ(a_echo->count("note"), 1);
    EXPECT_EQ(net.server->session.dropped_frames(), 0u);
    EXPECT_EQ(b->session.dropped_frames(), 0u) << "b was sent a call about a node it does not have";
}

TEST_P(SpawnerOverTransport, CloseAndReopenInOneFrameLeavesOneNodeOfTheSameName) {
    sw.spawner->spawn({{"name", "Monster_3"}, {"label", "v1"}});
    auto* gate = gate_of(sw, "Monster_3");
    gate->set_open_for(id(a), true);
    ASSERT_TRUE(net.run_until([&] { return entity(aw, "Monster_3") != nullptr; }));
    gate->set_open_for(id(a), false);
    // No network step runs between the two changes. The client still has to handle a removal and a
    // new spawn: two labels are recorded, but one child is left, and it keeps the name Monster_3.
    gate->set_open_for(id(a), true);
    net.settle();
    ASSERT_NE(entity(aw, "Monster_3"), nullptr);
    EXPECT_EQ(aw.monsters->child_count(), 1);
    EXPECT_EQ(aw.spawned_labels.size(), 2u);
}

TEST_P(SpawnerOverTransport, LateJoinerReceivesWhatItMaySeeInSpawnOrder) {
    sw.spawner->spawn({{"name", "Item_1"}, {"label", "un"}, {"gated", false}});
    sw.spawner->spawn({{"name", "Item_2"}, {"label", "deux"}, {"gated", false}});
    // Gated by default and never opened, so the late joiner is to get two items, not three.
    sw.spawner->spawn({{"name", "Item_3"}, {"label", "caché"}});
    // The world and the handler are set up before the harness runs again, so the first spawn
    // frames already find the spawner.
    NetPeer& c = net.add_client();
    World cw = build_world(c);
    std::vector<std::string> labels;
    cw.spawner->spawned.connect([&](Node*, const Variant& p) { labels.push_back(variant_string(p, "label")); });
    ASSERT_TRUE(net.run_until([&] { return c.reached == 1 && labels.size() == 2; }));
    EXPECT_EQ(labels, (std::vector<std::string>{"un", "deux"}));
    net.settle();
    EXPECT_EQ(entity(cw, "Item_3"), nullptr);
}

TEST_P(SpawnerOverTransport, CallsMadeWhenTheServerHearsOfASpawnArriveAfterIt) {
    sw.spawner->spawned.connect([&](Node* n, const Variant&) {
        // The call is made from inside the server's own spawned signal. Were its frame to go out
        // before the spawn frame, the client would have no such node and would count a dropped
        // frame.
        net.server->session.call_remote(n->find_child("Echo"), "note", std::string("né"));
    });
    sw.spawner->spawn({{"name", "Monster_4"}, {"gated", false}});
    ASSERT_TRUE(net.run_until([&] {
        Entity* e = entity(aw, "Monster_4");
        return e && e->find_as<EchoNode>("Echo")->count("note") == 1;
    }));
    EXPECT_EQ(a->session.dropped_frames(), 0u);
}

TEST_P(SpawnerOverTransport, OnlyTheServerSpawns) {
    LogCapture log;
    EXPECT_EQ(aw.spawner->spawn({{"name", "Monster_9"}}), nullptr);
    EXPECT_TRUE(log.contains("seul le serveur"));
    // A client posing as the server with a raw spawn frame is refused.
    auto frame =
        FrameCodec::encode("MonsterSpawner", "_receive_spawn", Variant::array({"Monster_9", {{"name", "Monster_9"}}}));
    // The frame goes straight to the transport, past the checks of spawn() on the client, so that
    // the refusal has to come from the server, which counts it as dropped.
    a->session.transport()->send(1, std::make_shared<const std::string>(frame), Delivery::reliable);
    ASSERT_TRUE(net.run_until([&] { return net.server->session.dropped_frames() == 1; }));
    EXPECT_EQ(entity(sw, "Monster_9"), nullptr);
}

TEST_P(SpawnerOverTransport, RefusedSpawnAndDisconnectLeaveNothingBehind) {
    EXPECT_EQ(sw.spawner->spawn({{"refuse", true}}), nullptr);
    Node* m = sw.spawner->spawn({{"name", "Pet_5"}, {"gated", false}});
    ASSERT_TRUE(net.run_until([&] { return entity(aw, "Pet_5") && entity(bw, "Pet_5"); }));
    // Taken while still connected, since the server's records are looked up by the id the peer had
    // before it left.
    const int ia = id(a);
    gate_of(sw, "Pet_5");  // no gate: seen by all
    a->session.disconnect_peer(1);
    ASSERT_TRUE(net.run_until([&] { return net.server->disconnected.size() == 1; }));
    EXPECT_FALSE(sw.spawner->is_spawned_on(m, ia));
    EXPECT_TRUE(sw.spawner->is_spawned_on(m, id(b)));
}

INSTANTIATE_TEST_SUITE_P(Transports, SpawnerOverTransport,
                         testing::Values(TransportKind::websocket, TransportKind::loopback), kind_name);

}  // namespace
}  // namespace velmora::engine::test
