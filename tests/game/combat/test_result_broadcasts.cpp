// The result broadcasts over a real loopback link: a client copy replays what the server
// resolved (vitality, hit, death once), and a client ignores results it resolves itself
// or that come from anyone but the server; it never resolves damage, heals or mana.
#include <memory>

#include "combat_fixture.hpp"
#include "support/item_test_data.hpp"
#include "support/loopback_game.hpp"

using velmora::engine::LoopbackNetwork;
using velmora::engine::ManualClock;
using velmora::engine::Variant;
using velmora::game::CharacterStats;
using velmora::test::call_here;
using velmora::test::TestUnit;
using velmora::testing::GamePeer;
using velmora::testing::LoopbackFactory;
using velmora::testing::pump;

namespace {

// SetUp gives this one number to the server through --port and to the client in the address it
// joins, so the two ends can't drift apart.
constexpr int TEST_PORT = 47791;

class ResultBroadcastTest : public ::testing::Test {
protected:
    // The order matters: the server pumps a frame and hosts before the client is built and joins,
    // and three shared frames then carry the handshake. The units are placed only once the link is
    // up.
    void SetUp() override {
        server = std::make_unique<GamePeer>(
            clock, factory, std::vector<std::string>{"--test-client", "--port=" + std::to_string(TEST_PORT)});
        pump(clock, {server.get()});
        ASSERT_EQ(server->manager->host_dedicated_server(), 0);
        client = std::make_unique<GamePeer>(clock, factory, std::vector<std::string>{"--test-client"});
        ASSERT_EQ(client->manager->join_game("ws://localhost:" + std::to_string(TEST_PORT)), 0);
        pump(clock, {server.get(), client.get()}, 3);
        // Peer 1 is the server, so an id above 1 proves that the client has been given its own id
        // and that results can be addressed to it.
        ASSERT_GT(client->session.own_peer_id(), 1);
        server_unit = place(*server);
        client_unit = place(*client);
    }
    // Both processes build the same Arena and Loup names under their root, because a remote call
    // finds its target by node path. With different names the server's call would have no
    // counterpart on the client. The tree owns the unit, and the returned pointer only borrows it.
    static TestUnit* place(GamePeer& peer) {
        auto arena = std::make_unique<velmora::engine::Node>("Arena");
        auto* unit = arena->add_child(std::make_unique<TestUnit>("Loup"));
        peer.tree.root()->add_child(std::move(arena));
        return unit;
    }
    void pump_all(int frames = 2) { pump(clock, {server.get(), client.get()}, frames); }

    velmora::test::FixtureUserDir user_dir;
    ManualClock clock;
    // Declared before the factory, which keeps a reference to it, and before both peers. Members
    // are destroyed in reverse order, so the peers go first, while clock, network and factory
    // still exist.
    LoopbackNetwork network;
    LoopbackFactory factory{network};
    std::unique_ptr<GamePeer> server;
    std::unique_ptr<GamePeer> client;
    TestUnit* server_unit = nullptr;
    TestUnit* client_unit = nullptr;
};

TEST_F(ResultBroadcastTest, ClientCopyReplaysTheServersResults) {
    CharacterStats* copy = client_unit->stats;
    // Guards the whole test: on an authority the results below would be ignored instead of
    // replayed.
    ASSERT_FALSE(copy->is_authority());
    std::vector<double> hits;
    int deaths = 0;
    copy->took_damage.connect([&](double a) { hits.push_back(a); });
    copy->died.connect([&] { ++deaths; });
    const int peer = client->session.own_peer_id();
    auto* from = server_unit->stats;

    // The numbers are the damage dealt, the vitality left, whether the hit killed, and the maximum
    // vitality. The copy takes over 70 of 120 as sent. Subtracting 30 itself from its starting 100
    // would also give 70, but the maximum can only come from the message.
    server->session.call_remote_to(peer, from, "_broadcast_damage_result", 30.0, 70.0, false, 120.0);
    pump_all();
    EXPECT_DOUBLE_EQ(copy->max_vitality, 120.0);
    EXPECT_NEAR(copy->vitality, 70.0, 1.0);  // local regeneration between corrections
    EXPECT_LT(copy->time_since_hit(), 0.2);
    server->session.call_remote_to(peer, from, "_broadcast_heal_result", 20.0, 90.0, 120.0);
    // The last number is the resulting mana, not an amount to add: the copy must end near 42
    // whatever it held before.
    server->session.call_remote_to(peer, from, "_broadcast_restore_mana_result", 5.0, 42.0);
    pump_all(1);
    EXPECT_NEAR(copy->vitality, 90.0, 1.0);
    EXPECT_NEAR(copy->mana, 42.0, 1.0);
    // The same fatal result goes out twice. Both reach took_damage, hence two entries of 500 in
    // the hits, but died fires only on the change from alive to dead, so the count stays at one.
    server->session.call_remote_to(peer, from, "_broadcast_damage_result", 500.0, 0.0, true, 120.0);
    server->session.call_remote_to(peer, from, "_broadcast_damage_result", 500.0, 0.0, true, 120.0);
    pump_all();
    EXPECT_TRUE(copy->is_dead);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(hits, (std::vector<double>{30.0, 500.0, 500.0}));

    // A malformed call is dropped by the method table, never half applied.
    server->session.call_remote_to(peer, from, "_broadcast_heal_result", "beaucoup", 1.0, 1.0);
    pump_all();
    // The second argument was a valid vitality of 1.0, so a handler that skipped only the bad text
    // would leave 1 here instead of 0.
    EXPECT_DOUBLE_EQ(copy->vitality, 0.0);
}

TEST_F(ResultBroadcastTest, ClientNeitherResolvesNorTakesLocalResults) {
    CharacterStats* copy = client_unit->stats;
    auto spell = std::make_shared<velmora::game::SpellData>();
    spell->buff_duration = 5.0;
    spell->set_stat_amount("armor_bonus", 10.0);
    // From here on, each call would alter an authority's stats. The expectations below read back
    // vitality, death, level, buffs and speed to show that none of them moved on the copy.
    copy->take_damage(50.0);
    copy->heal(50.0);
    copy->restore_mana(50.0);
    copy->kill_self();
    copy->add_xp(1000);
    copy->apply_buff(spell, 1);
    copy->apply_slow(50.0, 1.0);
    // The assertion only says that the call was made. That it had no effect shows in the vitality,
    // which stays at 100 instead of dropping to 1.
    ASSERT_TRUE(call_here(*copy, "_broadcast_damage_result", Variant::array({99.0, 1.0, true, 100.0})));
    EXPECT_DOUBLE_EQ(copy->vitality, 100.0);
    EXPECT_FALSE(copy->is_dead);
    EXPECT_EQ(copy->level, 1);
    EXPECT_TRUE(copy->get_active_buffs().empty());
    EXPECT_DOUBLE_EQ(copy->movement_speed_percent, 0.0);

    // The server is the authority: a client's broadcast at it changes nothing there.
    client->session.call_remote_to(1, copy, "_broadcast_damage_result", 99.0, 1.0, true, 100.0);
    pump_all();
    EXPECT_FALSE(server_unit->stats->is_dead);
    EXPECT_DOUBLE_EQ(server_unit->stats->vitality, 100.0);
}

}  // namespace

namespace {

TEST_F(ResultBroadcastTest, ClientTakesPartyScaleOnlyFromTheServer) {
    CharacterStats* copy = client_unit->stats;
    const int peer = client->session.own_peer_id();
    // Called locally, not sent by the server, so the maximum must stay at 100 instead of becoming
    // 10.
    ASSERT_TRUE(call_here(*copy, "_broadcast_party_scale", Variant::array({10.0, 5.0, 0.0})));
    EXPECT_DOUBLE_EQ(copy->max_vitality, 100.0);

    // The first number becomes the maximum vitality and the last the regeneration. The copy still
    // holds 100 when the maximum falls to 75, so its current vitality has to come down too.
    server->session.call_remote_to(peer, server_unit->stats, "_broadcast_party_scale", 75.0, 900.0, 3.75);
    pump_all();
    EXPECT_DOUBLE_EQ(copy->max_vitality, 75.0);
    EXPECT_LE(copy->vitality, 75.0);  // clamped to the new maximum
    EXPECT_DOUBLE_EQ(copy->vitality_regen, 3.75);

    // The authority keeps its own scale whoever tells it otherwise.
    server_unit->stats->apply_scaled_vitals(10.0, 10.0, 0.0);
    EXPECT_DOUBLE_EQ(server_unit->stats->max_vitality, 100.0);
}

}  // namespace
