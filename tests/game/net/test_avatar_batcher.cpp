// The avatars' relays and vitals gathered per viewer over the loopback network, through
// the game assembly: who is named by which id, what reaches a viewer and what never does.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/avatar_batcher.hpp"
#include "game/net/spawn_world.hpp"

namespace velmora::testing {
namespace {

using engine::Vec2;
using game::AvatarBatch;
using game::AvatarBatcher;

class AvatarBatches : public SpawnWorld {
protected:
    // Two walkers and a watcher in olvaris.
    void three_players() {
        start_server();
        for (GamePeer*& p : players) p = player_in(zone("olvaris"));
        world.step(20);
    }
    game::PlayerCharacter* on_server(GamePeer* p) { return avatar(*server, peer_of(p)); }
    game::PlayerCharacter* seen_by(GamePeer* viewer, GamePeer* p) { return avatar(*viewer, peer_of(p)); }
    static std::vector<uint8_t> bytes_of(const AvatarBatch& batch) {
        std::vector<uint8_t> out;
        batch.encode(out);
        return out;
    }

    GamePeer* players[3] = {};
};

TEST_F(AvatarBatches, EveryDueRelayAndVitalsReachesTheViewerOnTheServersGrid) {
    three_players();
    GamePeer* watcher = players[2];
    // Each avatar has its own id, the same on every peer that knows it.
    std::set<uint32_t> ids;
    for (GamePeer* p : players) {
        const uint32_t id = on_server(p)->relay_id;
        ASSERT_NE(id, 0u);
        ids.insert(id);
        for (GamePeer* viewer : players) EXPECT_EQ(avatar(*viewer, peer_of(p))->relay_id, id);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(*ids.rbegin(), 3u) << "the lowest free ids";

    // Both walkers report positions off the grid in the same frame.
    for (int i = 0; i < 2; ++i) {
        game::PlayerCharacter* own = avatar(*players[i], peer_of(players[i]));
        own->moving = true;
        own->set_position(own->position() + Vec2{4.013, -2.49 * (i + 1)});
        game::CasterBody::of(own)->set_last_direction_index(5 + i);
        own->transform_sync().send();
    }
    on_server(players[0])->stats()->vitality_regen = 0.0;
    on_server(players[0])->stats()->vitality = 7.3;
    world.step(12);
    EXPECT_EQ(nm().avatar_batcher().viewers_pending(), 0u) << "all of it went at the end of its frame";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Vec2 there = on_server(players[i])->position();
        EXPECT_EQ(there, AvatarBatch::on_grid(there));
        EXPECT_EQ(seen_by(watcher, players[i])->position(), there) << "exactly where the server has it";
        EXPECT_EQ(seen_by(watcher, players[i])->animator().last_direction_index, 5 + i);
        EXPECT_TRUE(seen_by(watcher, players[i])->transform_sync().walking());
    }
    EXPECT_NEAR(seen_by(watcher, players[0])->stats()->vitality, 7.3, 1.0 / 32.0);
    EXPECT_NEAR(seen_by(players[1], players[0])->stats()->vitality, 7.3, 1.0 / 32.0);
}

TEST_F(AvatarBatches, AFreedIdWaitsForTheNextFlushAndThenNamesTheNewAvatarEverywhere) {
    three_players();
    GamePeer* leaving = players[1];
    const uint32_t id = on_server(leaving)->relay_id;
    AvatarBatcher& batcher = nm().avatar_batcher();
    // What the frame queued for the leaving avatar is never sent under its id.
    batcher.queue_relay(id, {peer_of(players[0])}, {1, 1}, 0, false);
    leaving->manager->leave_game();
    world.step(2);
    ASSERT_EQ(on_server(leaving), nullptr);
    EXPECT_EQ(batcher.avatar_named(id), nullptr);
    EXPECT_EQ(avatar(*players[0], peer_of(leaving)), nullptr);

    GamePeer* next = player_in(zone("olvaris"));
    world.step(20);
    ASSERT_NE(on_server(next), nullptr);
    EXPECT_EQ(on_server(next)->relay_id, id) << "the lowest free id again";
    game::PlayerCharacter* replica = seen_by(players[0], next);
    ASSERT_NE(replica, nullptr);
    EXPECT_EQ(replica->relay_id, id);
    game::PlayerCharacter* own = avatar(*next, peer_of(next));
    own->set_position(own->position() + Vec2{6, 0});
    own->transform_sync().send();
    world.step(3);
    EXPECT_EQ(replica->position(), on_server(next)->position());

    // An avatar gone in this frame keeps its id out of the next identity until a flush ran.
    auto body = std::make_unique<engine::Node>("Passant");
    engine::Variant identity = engine::Variant::object();
    batcher.tag_identity(identity);
    const uint32_t free_id = identity[AvatarBatcher::IDENTITY_KEY].get<uint32_t>();
    engine::Node* passing = nm().players_root->add_child(std::move(body));
    ASSERT_EQ(batcher.bind(*passing, identity), free_id);
    EXPECT_EQ(batcher.bind(*passing, identity), 0u) << "an id the server gave is not given twice";
    nm().players_root->remove_child(passing).reset();
    batcher.tag_identity(identity);
    EXPECT_NE(identity[AvatarBatcher::IDENTITY_KEY].get<uint32_t>(), free_id);
    batcher.flush();
    batcher.tag_identity(identity);
    EXPECT_EQ(identity[AvatarBatcher::IDENTITY_KEY].get<uint32_t>(), free_id);
}

TEST_F(AvatarBatches, NothingReachesAViewerThatCannotSeeTheAvatarAndNothingButTheServerIsHeard) {
    three_players();
    GamePeer* away = player_in(zone("plaine"));
    world.step(20);
    AvatarBatcher& batcher = nm().avatar_batcher();
    game::PlayerCharacter* walker = on_server(players[0]);
    // Queued to a viewer in another zone (whose gate is closed) and to one that sees it.
    batcher.queue_relay(walker->relay_id, {peer_of(away), peer_of(players[1])}, walker->position(), 1, true);
    batcher.flush();
    EXPECT_EQ(server->session.bytes_waiting(peer_of(away)), 0u);
    EXPECT_GT(server->session.bytes_waiting(peer_of(players[1])), 0u);
    world.step();

    GamePeer* watcher = players[2];
    game::PlayerCharacter* replica = seen_by(watcher, players[0]);
    game::PlayerCharacter* own = avatar(*watcher, peer_of(watcher));
    const Vec2 before = replica->position();
    const Vec2 own_before = own->position();
    AvatarBatcher& heard = watcher->manager->avatar_batcher();
    AvatarBatch batch;
    batch.relays = {{own->relay_id, own_before + Vec2{50, 0}, 2, true},
                    {replica->relay_id, before + Vec2{8, 0}, 3, true}};
    std::vector<uint8_t> bytes = bytes_of(batch);
    {
        // A malformed batch: nothing of it applies, and the log says so.
        engine::LogCapture log;
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
        EXPECT_FALSE(heard.receive(cut.data(), cut.size()));
        EXPECT_TRUE(log.contains("lot d'avatars refusé"));
        EXPECT_EQ(replica->position(), before);
    }
    ASSERT_TRUE(heard.receive(bytes.data(), bytes.size()));
    EXPECT_EQ(replica->position(), (before + Vec2{8, 0}));
    EXPECT_EQ(own->position(), own_before) << "the controlling process moves its avatar itself";

    // A client's batch is not the server's to hear, nor another client's to send.
    const Vec2 kept = walker->position();
    batch.relays = {{walker->relay_id, kept + Vec2{40, 0}, 0, false}};
    watcher->session.call_remote_to(1, &heard, "_avatar_batch", engine::Variant::binary(bytes_of(batch)));
    world.step(2);
    EXPECT_EQ(walker->position(), kept);
}

}  // namespace
}  // namespace velmora::testing
