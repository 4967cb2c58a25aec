// The world boss encounter: its schedule file, the contribution rule, the words of its
// announcements, and the shipped Abyssor offline on the test clock (rise, shell, pinning,
// exposure, the reset of an abandoned fight, deeds far from the boss).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/monster/world_boss.hpp"
#include "game/monster/world_boss_contribution.hpp"
#include "game/monster/world_boss_schedule.hpp"
#include "monster_fixture.hpp"

namespace velmora::game {

class WorldBossTestAccess {
public:
    static void credit(WorldBoss& boss, engine::Node* unit, const std::string& kind, int amount) {
        boss.on_credited(unit, kind, amount);
    }
};

}  // namespace velmora::game

namespace velmora::test {
namespace {

using game::WorldBoss;
using game::WorldBossContribution;
using game::WorldBossSchedule;

class ScheduleTest : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("wb_schedule_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path file = dir / WorldBossSchedule::STATE_FILE;
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void put(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(ScheduleTest, ReadingGivesZeroForAnythingButAFiniteNumberOfThatBoss) {
    const WorldBossSchedule schedule(file);
    EXPECT_EQ(schedule.read("abyssor"), 0.0);  // no file
    const std::pair<const char*, double> cases[] = {
        {"pas du json", 0.0},           {"[1, 2]", 0.0},
        {R"({"autre": 5})", 0.0},       {R"({"abyssor": "demain"})", 0.0},
        {R"({"abyssor": 1e999})", 0.0}, {R"({"abyssor": 1700000123.5})", 1700000123.5},
    };
    for (const auto& [text, expected] : cases) {
        put(text);
        EXPECT_EQ(schedule.read("abyssor"), expected) << text;
    }
}

TEST_F(ScheduleTest, WritingKeepsTheOtherBossesAndReplacesADamagedFile) {
    const WorldBossSchedule schedule(file);
    put(R"({"kraken": 42})");
    ASSERT_TRUE(schedule.write("abyssor", 1000.0));
    EXPECT_EQ(schedule.read("kraken"), 42.0);
    EXPECT_EQ(schedule.read("abyssor"), 1000.0);
    put("{cassé");
    ASSERT_TRUE(schedule.write("abyssor", 0.0));
    EXPECT_EQ(schedule.read("abyssor"), 0.0);
    EXPECT_TRUE(engine::read_json(file).has_value());
}

TEST_F(ScheduleTest, AFailedWriteIsReportedAsAFailure) {
    const WorldBossSchedule schedule(dir / "absent" / "sous-dossier" / WorldBossSchedule::STATE_FILE);
    EXPECT_FALSE(schedule.write("abyssor", 5.0));
}

TEST(WorldBossRules, TheDelayAfterAStartFollowsTheRecordWithinTheRespawnDelay) {
    const double now = 1'000'000.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double recorded, expected;
    } cases[] = {
        {0.0, 10.0},              // no entry, or the boss was up
        {now - 50.0, 10.0},       // a rise already past
        {now + 1000.0, 1000.0},   // a pending rise keeps its time
        {now + 300.0, 300.0},     // too close for a warning, still on time
        {now + 90000.0, 7200.0},  // further than a respawn: now + respawn_delay
        {nan, 10.0},              // not a number: no entry
        {std::numeric_limits<double>::infinity(), 10.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldBossSchedule::delay_after_start(c.recorded, now, 7200.0, 10.0), c.expected) << c.recorded;
}

TEST(WorldBossRules, ContributionCountsHealingTwiceAgainstHalfAPercent) {
    WorldBossContribution contrib;
    EXPECT_FALSE(contrib.add(7, "heal_dealt", 800.0));  // healing never engages the boss
    EXPECT_TRUE(contrib.add(8, "damage_dealt", 1499.0));
    EXPECT_TRUE(contrib.add(9, "damage_dealt_crit", 1500.0));
    EXPECT_FALSE(contrib.add(10, "damage_dealt", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(contrib.count(), 3);
    EXPECT_EQ(WorldBossContribution::threshold(300000.0), 1500.0);
    EXPECT_EQ(contrib.winners(300000.0, nullptr), (std::vector<int64_t>{7, 9}));
    EXPECT_EQ(contrib.winners(300000.0, [](int64_t peer) { return peer != 9; }), (std::vector<int64_t>{7}));
    contrib.forget_if([](int64_t peer) { return peer == 7; });
    EXPECT_EQ(contrib.score(7), 0.0);
    EXPECT_EQ(contrib.count(), 2);
}

TEST(WorldBossRules, AnnouncementWordsCountsAndPhases) {
    const std::pair<double, const char*> delays[] = {
        {7200.0, "2 h"}, {5400.0, "2 h"}, {1800.0, "30 min"}, {20.0, "1 min"}, {6.0, "1 min"}};
    for (const auto& [seconds, text] : delays) EXPECT_EQ(WorldBoss::delay_text(seconds), text) << seconds;
    EXPECT_EQ(WorldBoss::counted_players(1, 0), 4);
    EXPECT_EQ(WorldBoss::counted_players(7, 0), 7);
    EXPECT_EQ(WorldBoss::counted_players(6, 8), 8);
    EXPECT_EQ(WorldBoss::next_phase(0, 0.71), 0);
    EXPECT_EQ(WorldBoss::next_phase(0, 0.69), 1);
    // From 71 % to 30 % in one step: phase 1 on that step, phase 2 on the next.
    EXPECT_EQ(WorldBoss::next_phase(0, 0.30), 1);
    EXPECT_EQ(WorldBoss::next_phase(1, 0.30), 2);
    EXPECT_EQ(WorldBoss::next_phase(2, 0.01), 2);
}

// The shipped controller scene, offline, on the test clock.
class WorldBossTest : public MonsterTest {
protected:
    void SetUp() override {
        use_shipped_data();
        std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(WorldBossScenarioScene);
        controller = dynamic_cast<WorldBoss*>(built.get());
        ASSERT_NE(controller, nullptr);
        controller->first_spawn_delay = 0.5;
        controller->reset_after = 2.0;
        auto zone = std::make_unique<engine::WorldNode>("Antre");
        zone->add_child(std::move(built));
        tree.root()->add_child(std::move(zone));
    }
    static constexpr const char* WorldBossScenarioScene = "Scenes/monstre/abyssor_world_boss";
    WorldBoss* controller = nullptr;
};

TEST_F(WorldBossTest, TheBossRisesShelledAndSizedForFourWithFourPinnedTentacles) {
    run(0.4);
    EXPECT_EQ(controller->boss(), nullptr);
    run(0.3);
    game::Monster* boss = controller->boss();
    ASSERT_NE(boss, nullptr);
    const engine::Variant s = controller->debug_state();
    EXPECT_TRUE(s["alive"].get<bool>());
    EXPECT_TRUE(s["shielded"].get<bool>());
    EXPECT_GE(s["armor"].get<double>(), game::CharacterStats::ARMOR_FOR_IMMUNITY);
    EXPECT_EQ(s["max_hp"].get<double>(), 300000.0);
    EXPECT_EQ(s["tentacles"].get<int>(), 4);
    EXPECT_TRUE(boss->has_meta(WorldBoss::BOSS_META));
    // The body is a boss by its title (the HUD's boss bar shows it); its tentacles are not.
    EXPECT_TRUE(boss->is_boss());
    EXPECT_TRUE(boss->is_in_group(game::Monster::BOSS_GROUP));
    EXPECT_EQ(boss->boss_display_name(), "Abyssor Géant");
    for (game::Monster* t : controller->tentacles()) EXPECT_EQ(t->stats()->effective_max_vitality(), 10000.0);
    for (game::Monster* t : controller->tentacles()) EXPECT_FALSE(t->is_boss());

    // Knocked away, the boss and a tentacle are back on their spots at the next step.
    game::Monster* tentacle = controller->tentacles().front();
    const engine::Vec2 slot = tentacle->position();
    boss->set_position({600.0, 600.0});
    boss->moving = true;
    tentacle->set_position(slot + engine::Vec2{300.0, 0.0});
    run(0.3);
    EXPECT_EQ(boss->position(), controller->position());
    EXPECT_FALSE(boss->moving);
    EXPECT_EQ(tentacle->position(), slot);
}

TEST_F(WorldBossTest, DeedsFarFromTheBossNeitherEngageNorCount) {
    run(0.7);
    ASSERT_NE(controller->boss(), nullptr);
    // A player of the lair 2000 px away: out of reach, and not a reason to start a fight.
    Foe* far = foe("Lointain", {2000.0, 0.0});
    far->add_to_group("player");
    game::WorldBossTestAccess::credit(*controller, far, "damage_dealt", 5000);
    run(0.5);
    EXPECT_EQ(controller->debug_state()["contributors"].get<int>(), 0);
    EXPECT_FALSE(controller->debug_state()["fighting"].get<bool>());

    // Within reach the same deed counts and, with the player present, engages.
    Foe* near = foe("Proche", {0.0, 900.0});
    near->add_to_group("player");
    game::WorldBossTestAccess::credit(*controller, near, "damage_dealt", 5000);
    run(0.5);
    EXPECT_EQ(controller->debug_state()["contributors"].get<int>(), 1);
    EXPECT_TRUE(controller->debug_state()["fighting"].get<bool>());
}

TEST_F(WorldBossTest, CuttingEveryTentacleExposesAndAnAbandonedFightResetsEverything) {
    run(0.7);
    game::Monster* boss = controller->boss();
    ASSERT_NE(boss, nullptr);
    Foe* player = foe("Joueur", {0.0, 700.0});
    player->add_to_group("player");
    game::WorldBossTestAccess::credit(*controller, player, "damage_dealt", 100);
    run(0.3);
    ASSERT_TRUE(controller->debug_state()["fighting"].get<bool>());
    for (game::Monster* t : controller->tentacles()) t->stats()->take_damage(1.0e7);
    engine::Variant s = controller->debug_state();
    EXPECT_FALSE(s["shielded"].get<bool>());
    EXPECT_EQ(s["expose_left"].get<double>(), controller->expose_time);
    EXPECT_LT(s["armor"].get<double>(), 4000.0);
    boss->stats()->take_damage(50000.0);
    EXPECT_LT(boss->stats()->vitality, 300000.0);

    // Everybody leaves: after `reset_after` the boss is whole again, shelled, with four tentacles.
    player->set_position({0.0, 5000.0});
    run(controller->reset_after + 0.6);
    s = controller->debug_state();
    EXPECT_FALSE(s["fighting"].get<bool>());
    EXPECT_EQ(s["phase"].get<int>(), 1);
    EXPECT_FALSE(s["enraged"].get<bool>());
    EXPECT_EQ(s["expose_left"].get<double>(), 0.0);
    EXPECT_EQ(s["contributors"].get<int>(), 0);
    EXPECT_EQ(s["players"].get<int>(), WorldBoss::MIN_PLAYERS);
    EXPECT_TRUE(s["shielded"].get<bool>());
    EXPECT_EQ(s["tentacles"].get<int>(), 4);
    EXPECT_EQ(s["hp"].get<double>(), s["max_hp"].get<double>());
}

}  // namespace
}  // namespace velmora::test
