// The zone sleeper: zone roots without players and monsters far from every player of their
// zone stop working, whole packs wake together, and nothing loses its state.
#include <gtest/gtest.h>

#include "engine/net/replicated_spawner.hpp"
#include "engine/physics/sensor_area.hpp"
#include "hosting_fixture.hpp"

using namespace velmora;
using velmora::engine::Node;
using velmora::engine::Vec2;
using velmora::game::ServerZoneSleep;
using velmora::testing::HostingWorld;
using velmora::testing::map_object;

namespace {

// Counts the frames it gets: stops counting while its zone sleeps.
class FrameCounter : public Node {
public:
    FrameCounter() : Node("FrameCounter") {}
    int frames = 0;

protected:
    // Without this request the count would stay at zero, and a frozen count could not be told from
    // a sleeping zone.
    void on_ready() override { set_update_enabled(true); }
    void update(double) override { ++frames; }
};

// Hosts a small server with four zones plus Zone_test, which the late-loading test asks for by
// itself. Tests place players and monsters, let fixed steps run, then read the sleep state of
// roots and monsters.
class ZoneSleep : public HostingWorld {
protected:
    // The zone files have to exist before host() runs, and the base fixture has to be set up
    // before they are written. Two of them carry a sensor area, for the test that looks at areas.
    void SetUp() override {
        HostingWorld::SetUp();
        write_zone("alpha", engine::Variant::array({map_object(1, "Seuil", "SensorArea", 10, 10, 32, 32)}));
        write_zone("beta");
        write_zone("grotte_varth");
        write_zone("arene");
        write_zone("Zone_test", engine::Variant::array({map_object(1, "Piege", "SensorArea", 10, 10, 32, 32)}));
        use_temp_data();
        host();
    }
    Node* root(const std::string& name) { return manager().zones().hosted_zone_root(zone(name)); }
    // Long enough for the sleeper's periodic pass.
    void settle() { step(static_cast<int>(ServerZoneSleep::PASS_INTERVAL / 0.025) + 1); }
};

}  // namespace

// Covers the life of zone roots: all awake on a fresh server, asleep once a player is elsewhere,
// awake again when one enters the zone or an instance of it.
TEST_F(ZoneSleep, ZoneRootsSleepWithoutPlayersAndWakeWhenOneEntersAnyInstance) {
    auto& nm = manager();
    auto* counter = root("beta")->add_child(std::make_unique<FrameCounter>());
    root("arene")->set_processing(false);  // a mode of its own, given back on waking
    settle();
    // Until a player is somewhere, every zone keeps running.
    for (const auto& [key, r] : nm.zones().hosted_zone_roots())
        EXPECT_FALSE(nm.zones().is_zone_root_asleep(key)) << key;
    // Shows that the counter does run in an awake zone, so the equality checked further down
    // proves sleep and not a counter that never started.
    EXPECT_GT(counter->frames, 0);

    auto* player = add_player(zone("alpha"), {0, 0});
    // One step is enough here, where settle() would wait for the interval: a player appearing in a
    // zone brings the pass forward.
    step();
    EXPECT_FALSE(nm.zones().is_zone_root_asleep(zone("alpha")));
    for (const char* name : {"beta", "grotte_varth", "arene"})
        EXPECT_TRUE(nm.zones().is_zone_root_asleep(zone(name))) << name;
    const int frames = counter->frames;
    settle();
    EXPECT_EQ(counter->frames, frames);

    // The player is now in instance g2, yet the root asked about is the plain zone's. Instances
    // share one root, so the suffix must be ignored when roots are matched with players.
    player->current_zone = zone("grotte_varth") + ":g2";
    step();
    EXPECT_FALSE(nm.zones().is_zone_root_asleep(zone("grotte_varth")));
    EXPECT_TRUE(nm.zones().is_zone_root_asleep(zone("alpha")));

    player->current_zone = zone("arene") + ":p1";
    step();
    EXPECT_FALSE(nm.zones().is_zone_root_asleep(zone("arene")));
    // The root is already known to be awake, so processing being off is the mode set at the start
    // of the test. Waking has to restore the saved mode instead of simply turning processing on.
    EXPECT_FALSE(root("arene")->processing());

    // The last player leaves: every root sleeps at the next fixed frame.
    player->delete_later();
    // delete_later() defers the removal, hence a second step for the sleeper to see the zones
    // without their player.
    step(2);
    // An empty server now sleeps, unlike at the start of the test: the grace given to a server
    // without players ends once a player has been seen.
    for (const auto& [key, r] : nm.zones().hosted_zone_roots()) EXPECT_TRUE(nm.zones().is_zone_root_asleep(key)) << key;
    // A zone that is not hosted is reported as not asleep, so callers cannot read false as proof
    // that the zone is running.
    EXPECT_EQ(nm.zones().is_zone_root_asleep(zone("absente")), false);
}

TEST_F(ZoneSleep, AreasAreSwitchedOffAndALateHostedZoneSleepsLikeTheOthers) {
    auto& nm = manager();
    auto* threshold = root("alpha")->find_as<engine::SensorArea>("Reperes/Seuil");
    ASSERT_NE(threshold, nullptr);
    // Read before this test adds a player or runs a step, so the area is off without the root
    // having been put to sleep by a pass.
    EXPECT_FALSE(threshold->is_monitoring());
    EXPECT_FALSE(threshold->is_monitorable());

    add_player(zone("alpha"), {0, 0});
    step();
    nm.zones().ensure_zone_loaded(zone("Zone_test"));
    Node* late = root("Zone_test");
    ASSERT_NE(late, nullptr);
    // No step runs between loading and this check: a zone hosted while players are elsewhere must
    // be asleep as soon as ensure_zone_loaded() returns.
    EXPECT_TRUE(nm.zones().is_zone_root_asleep(zone("Zone_test")));
    auto* trap = late->find_as<engine::SensorArea>("Reperes/Piege");
    ASSERT_NE(trap, nullptr);
    EXPECT_FALSE(trap->is_monitoring());
    EXPECT_FALSE(trap->is_monitorable());

    add_player(zone("Zone_test"), {0, 0});
    step();
    EXPECT_FALSE(nm.zones().is_zone_root_asleep(zone("Zone_test")));
}

// Two thresholds keep a monster near the limit from flickering: a sleeper wakes at 1400 or less,
// an awake one sleeps beyond 1700, and between the two it keeps its state.
TEST_F(ZoneSleep, MonstersWakeWithin1400AndSleepBeyond1700) {
    auto* player = add_player(zone("alpha"), {0, 0});
    player->add_to_group("allies");  // avatars are never put to sleep, whatever their groups
    step();
    struct Case {
        double distance;
        bool asleep_before;
        bool asleep_after;
    };
    // Both limits are inclusive for being awake: 1400 wakes and 1401 does not, 1700 stays awake
    // and 1701 does not. Distance 1500 appears twice, since the result there depends on the
    // starting state alone.
    const Case cases[] = {
        {100, true, false},   {1400, true, false},  {1401, true, true},  {1500, true, true},
        {1500, false, false}, {1700, false, false}, {1701, false, true}, {2000, false, true},
    };
    std::vector<game::Monster*> monsters;
    for (const Case& c : cases) {
        // The player stands at the origin, so the y coordinate is the distance. No pack is named,
        // so a near monster does not wake the others.
        game::Monster* m = add_monster(zone("alpha"), {0, c.distance});
        // Uses the sleeper's own function and meta key, so that the pass recognises the monster as
        // one it may wake.
        if (c.asleep_before) ServerZoneSleep::put_to_sleep(*m, ServerZoneSleep::META_MODE);
        monsters.push_back(m);
    }
    settle();
    for (size_t i = 0; i < monsters.size(); ++i) {
        SCOPED_TRACE(cases[i].distance);
        SCOPED_TRACE(cases[i].asleep_before ? "asleep before" : "awake before");
        EXPECT_EQ(asleep(monsters[i]), cases[i].asleep_after);
        EXPECT_EQ(monsters[i]->processing(), !cases[i].asleep_after);
    }
    EXPECT_FALSE(asleep(player));
    EXPECT_TRUE(player->processing());

    // While nobody changes zone, the pass waits its interval.
    game::Monster* far = monsters.back();
    // This is the monster from the last row, asleep at 2000. At 50 it qualifies for waking, but
    // one step leaves it asleep until the interval has run out.
    far->set_position({0, 50});
    step();
    EXPECT_TRUE(asleep(far));
    settle();
    EXPECT_FALSE(asleep(far));
}

// Distance is judged for the pack as a whole, by its nearest member, and a pack is identified by
// its zone as well as its name.
TEST_F(ZoneSleep, APackWakesTogetherWithinItsOwnZone) {
    auto* player = add_player(zone("alpha"), {0, 0});
    // Keeps beta awake, so the namesake there is judged by distance (7000 from this player) and
    // its sleep is not just that of an empty zone.
    add_player(zone("beta"), {9000, 0});
    game::Monster* near = add_monster(zone("alpha"), {1000, 0}, "loups");
    game::Monster* mate = add_monster(zone("alpha"), {2000, 0}, "loups");
    game::Monster* stranger = add_monster(zone("alpha"), {2000, 0}, "ours");
    game::Monster* alone = add_monster(zone("alpha"), {2000, 0});
    game::Monster* namesake = add_monster(zone("beta"), {2000, 0}, "loups");
    settle();
    EXPECT_FALSE(asleep(near));
    EXPECT_FALSE(asleep(mate));
    EXPECT_TRUE(asleep(stranger));
    EXPECT_TRUE(asleep(alone));
    EXPECT_TRUE(asleep(namesake));

    // The player walks along the line of the pack: the whole pack follows its nearest member.
    struct Walk {
        double player_x;
        bool pack_asleep;
    };
    // The rows depend on their order, as each starts from the state the previous one left. At -600
    // the nearest wolf is 1600 away and would stay awake had the pack not fallen asleep at -800.
    const Walk walk[] = {
        {-500, false},                 // nearest at 1500: awake monsters keep awake up to 1700
        {-800, true},                  // nearest at 1800: the pack sleeps
        {-600, true},                  // nearest at 1600: a sleeping pack needs 1400
        {-400, false},                 // nearest at 1400: the pack wakes
        {-800, true},  {3300, false},  // the far mate at 1300 wakes its pack mate 2300 away
    };
    for (const Walk& w : walk) {
        SCOPED_TRACE(w.player_x);
        player->set_position({w.player_x, 0});
        settle();
        EXPECT_EQ(asleep(near), w.pack_asleep);
        EXPECT_EQ(asleep(mate), w.pack_asleep);
        EXPECT_EQ(near->processing(), !w.pack_asleep);
    }
}

// A monster that is summoned, forced to attack or walking home is exempt from the distance rule,
// but not from the rule that a zone without players sleeps.
TEST_F(ZoneSleep, BusyMonstersStayAwakeWhereverTheyStandWhileTheirZoneHasAPlayer) {
    auto* player = add_player(zone("alpha"), {0, 0});
    game::Monster* summon = add_monster(zone("alpha"), {5000, 0});
    ai(summon)->summoner = player;
    game::Monster* forced = add_monster(zone("alpha"), {5000, 0});
    ai(forced)->forced_aggro = true;
    game::Monster* homing = add_monster(zone("alpha"), {5000, 0});
    ai(homing)->returning_home = true;
    // Stands at the same spot with none of the three reasons, which shows that distance alone
    // would put the others to sleep.
    game::Monster* idle = add_monster(zone("alpha"), {5000, 0});
    game::Monster* summon_in_empty_zone = add_monster(zone("beta"), {0, 0});
    ai(summon_in_empty_zone)->summoner = player;
    settle();
    EXPECT_FALSE(asleep(summon));
    EXPECT_FALSE(asleep(forced));
    EXPECT_FALSE(asleep(homing));
    EXPECT_TRUE(asleep(idle));
    EXPECT_TRUE(asleep(summon_in_empty_zone));

    // A summoner gone leaves an ordinary far monster.
    player->delete_later();
    // A new player keeps alpha occupied. Without one the summon would sleep because its zone is
    // empty, and the loss of its summoner would go untested.
    add_player(zone("alpha"), {0, 0});
    settle();
    EXPECT_TRUE(asleep(summon));
}

// In these instances distance does not count: a monster about 12700 away from the player is awake,
// while one at the player's own coordinates in another instance sleeps.
TEST_F(ZoneSleep, DungeonInstancesAreAwakeOnlyWhereAPlayerIs) {
    add_player(zone("grotte_varth") + ":g1", {0, 0});
    add_player(zone("arene") + ":p4", {0, 0});
    game::Monster* deep = add_monster(zone("grotte_varth") + ":g1", {9000, 9000});
    game::Monster* other_instance = add_monster(zone("grotte_varth") + ":g2", {0, 0});
    game::Monster* arena_far = add_monster(zone("arene") + ":p4", {9000, 0});
    settle();
    EXPECT_FALSE(asleep(deep));
    EXPECT_TRUE(asleep(other_instance));
    EXPECT_FALSE(asleep(arena_far));
    EXPECT_FALSE(manager().zones().is_zone_root_asleep(zone("grotte_varth")));
}

TEST_F(ZoneSleep, AMonsterSpawnedInAnEmptyZoneSleepsFromTheEndOfItsFrame) {
    auto& nm = manager();
    nm.monster_spawner->set_spawn_function([this](const engine::Variant& payload) -> std::unique_ptr<Node> {
        return make_monster(payload.at("zone").get<std::string>(), {payload.at("x").get<double>(), 0});
    });
    add_player(zone("alpha"), {0, 0});
    settle();

    Node* lonely = nm.monster_spawner->spawn({{"zone", zone("beta")}, {"x", 0.0}});
    Node* near = nm.monster_spawner->spawn({{"zone", zone("alpha")}, {"x", 300.0}});
    ASSERT_TRUE(lonely && near);
    // The spawn itself leaves the monster awake; the decision is put off to the end of the frame.
    EXPECT_FALSE(asleep(lonely));
    tree.process_frame(0.025);  // the frame ends; no fixed step, no pass
    EXPECT_TRUE(asleep(lonely));
    EXPECT_FALSE(lonely->processing());
    EXPECT_FALSE(asleep(near));
}

TEST_F(ZoneSleep, AMonsterSpawnedBesideAPlayerWhoArrivedInTheSameFrameIsAwake) {
    auto& nm = manager();
    nm.monster_spawner->set_spawn_function([this](const engine::Variant& payload) -> std::unique_ptr<Node> {
        return make_monster(payload.at("zone").get<std::string>(), {payload.at("x").get<double>(), 0});
    });
    add_player(zone("beta"), {0, 0});
    settle();
    // A player enters alpha and a pack is spawned for them before the sleeper's next pass.
    add_player(zone("alpha"), {0, 0});
    Node* wolf = nm.monster_spawner->spawn({{"zone", zone("alpha")}, {"x", 40.0}});
    Node* far = nm.monster_spawner->spawn({{"zone", zone("alpha")}, {"x", 3000.0}});
    ASSERT_TRUE(wolf && far);
    // The last pass knew of a player in beta alone. The check at the end of the frame must
    // therefore look at the players present now, or the wolf would be put to sleep beside its
    // player.
    tree.process_frame(0.025);
    EXPECT_FALSE(asleep(wolf));
    EXPECT_TRUE(wolf->processing());
    // The distance rule applies at this early check too: having a player in the zone does not keep
    // a monster 3000 away awake.
    EXPECT_TRUE(asleep(far));
    settle();
    EXPECT_FALSE(asleep(wolf));
}
