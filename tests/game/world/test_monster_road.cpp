// Monsters on a loopback server, from the zone map's spawner to the kill: a spawner waits
// for the first player of its zone, then keeps its packs full inside the zone outline, and
// a monster that dies is freed and replaced.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/monster_spawner.hpp"
#include "game/net/spawn_world.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/server_zone_sleep.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;

class MonsterRoad : public SpawnWorld {
protected:
    std::vector<game::Monster*> monsters_of(const std::string& zone_path) {
        std::vector<game::Monster*> out;
        for (int i = 0; i < nm().monsters_root->child_count(); ++i) {
            auto* m = dynamic_cast<game::Monster*>(nm().monsters_root->child(i));
            if (m && !m->is_dead && !m->is_queued_for_deletion() && m->current_zone == zone_path) out.push_back(m);
        }
        return out;
    }
};

TEST_F(MonsterRoad, ASpawnerWaitsForAPlayerThenKeepsItsPackFullInsideTheOutline) {
    Variant spawner = map_object(5, "Meute", "MonsterSpawner", 64, 64, 128, 128);
    spawner["properties"] =
        Variant::array({{{"name", "monster_pool"},
                         {"type", "string"},
                         {"value", Variant::array({{{"monster_scene", "Scenes/test/gobelin"}, {"spawn_weight", 1}}})}},
                        {{"name", "max_monsters"}, {"type", "int"}, {"value", 3}},
                        {{"name", "pack_size_min"}, {"type", "int"}, {"value", 3}},
                        {{"name", "pack_size_max"}, {"type", "int"}, {"value", 3}},
                        {{"name", "spawn_interval_min"}, {"type", "float"}, {"value", 0.2}},
                        {{"name", "spawn_interval_max"}, {"type", "float"}, {"value", 0.2}}});
    test::write_raw(data.path / "Scenes/zone/plaine.tmj", small_map(Variant::array({spawner}), true));
    start_server();
    world.step(60);
    EXPECT_TRUE(monsters_of(zone("plaine")).empty());  // nobody has entered the zone yet

    player_in(zone("plaine"));
    world.step(80);
    const auto pack = monsters_of(zone("plaine"));
    ASSERT_EQ(pack.size(), 3u);
    std::set<std::string> packs;
    for (game::Monster* m : pack) {
        EXPECT_GE(m->position().x, 30.0);
        EXPECT_LE(m->position().x, 226.0);
        EXPECT_GE(m->position().y, 30.0);
        EXPECT_LE(m->position().y, 226.0);
        EXPECT_EQ(m->get_meta("spawner_key").get<std::string>().rfind(zone("plaine") + "|", 0), 0u);
        packs.insert(m->ai()->pack_id);
        EXPECT_TRUE(m->ai()->pack_follow);
    }
    EXPECT_EQ(packs.size(), 1u);
    EXPECT_EQ(*packs.begin(), "spawn_" + std::to_string(pack[0]->monster_id()));

    // A death frees the body at the end of its frame; the next attempt fills the room.
    engine::NodeRef<game::Monster> fallen(pack[0]);
    pack[0]->stats()->take_damage(1.0e9);
    world.step();
    EXPECT_FALSE(fallen.alive());
    world.step(20);
    EXPECT_EQ(monsters_of(zone("plaine")).size(), 3u);
}

// Every spawner of the shipped open zones, on the server, once a player stands there: each
// attempt lays its pack inside the zone's outline and off the walls, near its drawn area,
// and the player's client builds what the server spawned. The bosses join their group.
TEST_F(MonsterRoad, TheShippedZonesSpawnersLayTheirPacksInsideTheOutline) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(VELMORA_DATA_DIR) / "Scenes";
    for (const char* folder : {"monstre", "zone/tilesets"})
        fs::create_directory_symlink(shipped / folder, data.path / "Scenes" / folder);
    for (const char* name : {"Pimmora", "ile_zelunga"})
        fs::copy_file(shipped / "zone" / (std::string(name) + ".tmj"),
                      data.path / "Scenes/zone" / (std::string(name) + ".tmj"));
    start_server();
    int bosses = 0;
    for (const char* name : {"Pimmora", "ile_zelunga"}) {
        SCOPED_TRACE(name);
        const std::string path = zone(name);
        GamePeer* client = player_in(path);
        engine::Node* root = nm().zones().hosted_zone_root(path);
        ASSERT_NE(root, nullptr);
        std::vector<game::MonsterSpawner*> spawners;
        std::function<void(engine::Node*)> find = [&](engine::Node* n) {
            if (auto* s = dynamic_cast<game::MonsterSpawner*>(n)) spawners.push_back(s);
            for (int i = 0; i < n->child_count(); ++i) find(n->child(i));
        };
        find(root);
        ASSERT_GE(spawners.size(), 3u);
        const std::vector<engine::Vec2> outline = game::MapLimit::get_polygon(nm().tree(), path);
        ASSERT_GE(outline.size(), 3u);
        for (game::MonsterSpawner* spawner : spawners) {
            SCOPED_TRACE(spawner->name());
            int made = 0;
            for (int attempt = 0; attempt < 3; ++attempt) made += spawner->attempt_spawn();
            EXPECT_GT(made, 0);
            EXPECT_LE(spawner->living_count(), spawner->max_monsters);
        }
        world.step(5);
        const auto here = monsters_of(path);
        ASSERT_FALSE(here.empty());
        for (game::Monster* m : here) {
            EXPECT_TRUE(game::MapLimit::is_inside(outline, m->position())) << m->name();
            EXPECT_GE(game::MapLimit::edge_distance(outline, m->position()),
                      game::MonsterSpawner::SPAWN_EDGE_MARGIN - 1.0);
            if (m->is_in_group(game::Monster::BOSS_GROUP)) ++bosses;
            // The player's client built the same monster.
            EXPECT_NE(client->manager->monsters_root->find_child(m->name()), nullptr) << m->name();
        }
    }
    EXPECT_EQ(bosses, 2);
}

// A wolf spawned beside a player on the server keeps biting while the player stands there:
// the zone sleeper's decision at its arrival sees the player.
TEST_F(MonsterRoad, AWolfSpawnedBesideAPlayerKeepsBiting) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(VELMORA_DATA_DIR) / "Scenes/monstre", data.path / "Scenes/monstre");
    world.fixed_steps = true;  // the sleeper's passes and the wolf's cast lock run at the fixed rate
    start_server();
    GamePeer* client = player_in(zone("olvaris"));
    auto* avatar = dynamic_cast<engine::WorldNode*>(nm().player_of(peer_of(client)));
    ASSERT_NE(avatar, nullptr);
    int bites = 0;
    game::CharacterStats::of(avatar)->took_damage.connect(avatar, [&bites](double) { ++bites; });
    Variant spawn = {{"scene_path", "Scenes/monstre/loup"},
                     {"monster_id", nm().next_monster_id()},
                     {"position", engine::vec2_to_variant(avatar->position() + engine::Vec2{40, 0})},
                     {"zone", zone("olvaris")},
                     {"faction", "enemies"}};
    auto* wolf = dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(spawn));
    ASSERT_NE(wolf, nullptr);
    // Ten seconds beside the player: a bite every cooldown, not one and then sleep.
    world.step(400);
    EXPECT_GE(bites, 4);
    EXPECT_FALSE(game::ServerZoneSleep::is_asleep(wolf));
}

// The leash on the server, with the real brain and the test clock: a wolf hit once from
// afar chases its attacker, who keeps out of its reach; thirty seconds after the hit it gives
// up and walks back to where it stood.
TEST_F(MonsterRoad, AWolfHitOnceChasesForThirtySecondsThenGivesUpAndWalksHome) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(VELMORA_DATA_DIR) / "Scenes/monstre", data.path / "Scenes/monstre");
    world.fixed_steps = true;
    start_server();
    GamePeer* client = player_in(zone("olvaris"));
    auto* avatar = dynamic_cast<engine::WorldNode*>(nm().player_of(peer_of(client)));
    ASSERT_NE(avatar, nullptr);
    const engine::Vec2 home = avatar->position() + engine::Vec2{400, 0};
    Variant spawn = {{"scene_path", "Scenes/monstre/loup"},
                     {"monster_id", nm().next_monster_id()},
                     {"position", engine::vec2_to_variant(home)},
                     {"zone", zone("olvaris")},
                     {"faction", "enemies"}};
    auto* wolf = dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(spawn));
    ASSERT_NE(wolf, nullptr);
    world.step(10);
    EXPECT_FALSE(wolf->ai()->forced_aggro);  // 400 px is beyond its aggro range
    const int64_t hit_at = world.clock.ticks_msec();
    wolf->stats()->take_damage(1.0, avatar);
    // The attacker runs rings around the wolf's home, always 300 px ahead of it: the wolf
    // follows, out of its reach, without straying far.
    double strayed = 0.0;
    double turn = 0.0;
    auto flee = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            turn += 2.0 * M_PI * 0.025 / 8.0;
            avatar->set_position(wolf->position() + engine::Vec2{std::cos(turn), std::sin(turn)} * 300.0);
            world.step();
            strayed = std::max(strayed, wolf->position().distance_to(home));
        }
    };
    flee(static_cast<int>((game::MonsterAI::AGGRO_TIMEOUT_MSEC - 1000) / 25));
    EXPECT_TRUE(wolf->ai()->forced_aggro);
    EXPECT_GT(strayed, 200.0);  // it chased
    EXPECT_FALSE(game::ServerZoneSleep::is_asleep(wolf));
    for (int i = 0; i < 80 && wolf->ai()->forced_aggro; ++i) flee(1);
    EXPECT_FALSE(wolf->ai()->forced_aggro);
    const int64_t gave_up = world.clock.ticks_msec() - hit_at;
    EXPECT_GE(gave_up, game::MonsterAI::AGGRO_TIMEOUT_MSEC);
    EXPECT_LE(gave_up, game::MonsterAI::AGGRO_TIMEOUT_MSEC + 200);
    EXPECT_TRUE(wolf->ai()->returning_home);
    ASSERT_TRUE(wolf->ai()->home().has_value());
    EXPECT_LE(wolf->ai()->home()->distance_to(home), 1.0);

    // The attacker stands still far away; the wolf walks home and stops there.
    avatar->set_position(home + engine::Vec2{0, 1000});
    const double away = wolf->position().distance_to(home);
    EXPECT_GT(away, 150.0);
    int walked = 0;
    while (wolf->ai()->returning_home && walked < game::MonsterAI::HOME_RETURN_TIMEOUT / 0.025) {
        world.step();
        ++walked;
    }
    EXPECT_FALSE(wolf->ai()->returning_home);
    EXPECT_FALSE(wolf->ai()->forced_aggro);
    EXPECT_LE(wolf->position().distance_to(home), game::MonsterAI::HOME_REACHED);
    // At its own pace, not by a jump.
    EXPECT_GE(walked * 0.025 * wolf->speed, away - game::MonsterAI::HOME_REACHED - 10.0);
}

}  // namespace
}  // namespace velmora::testing
