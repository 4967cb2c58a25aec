// Difficulty levels: the clamp, the three factors at the edges of the range, and the stored
// choices per instance key.
#include <gtest/gtest.h>

#include "game/dungeon/dungeon_difficulty.hpp"

using velmora::game::DungeonDifficulty;

TEST(DungeonDifficulty, LevelsAreClampedAndNeverZero) {
    const std::pair<int64_t, int> cases[] = {{0, 1},   {25, 20}, {-12, -10},      {-10, -10},
                                             {20, 20}, {7, 7},   {INT64_MAX, 20}, {INT64_MIN, -10}};
    for (auto [asked, kept] : cases) EXPECT_EQ(DungeonDifficulty::clamp_difficulty(asked), kept) << asked;
}

TEST(DungeonDifficulty, FactorsAtTheEdgesOfTheRange) {
    struct Case {
        int level;
        double hp, damage, reward;
    } cases[] = {{-10, 0.30, 0.40, 0.10}, {-5, 0.65, 0.70, 0.55}, {-1, 0.93, 0.94, 0.91}, {1, 1, 1, 1},
                 {2, 1.25, 1.10, 1.10},   {10, 3.25, 1.90, 1.90}, {20, 5.75, 2.90, 2.90}, {0, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(DungeonDifficulty::difficulty_hp_multiplier(c.level), c.hp, 1e-9);
        EXPECT_NEAR(DungeonDifficulty::difficulty_damage_multiplier(c.level), c.damage, 1e-9);
        EXPECT_NEAR(DungeonDifficulty::difficulty_reward_multiplier(c.level), c.reward, 1e-9);
    }
}

TEST(DungeonDifficulty, ChoicesLiveByKeyAndDungeonUntilForgotten) {
    DungeonDifficulty d;
    EXPECT_EQ(d.choice("g3", "a"), 1);
    EXPECT_EQ(d.set_choice("g3", "a", 0), 1);
    EXPECT_EQ(d.set_choice("g3", "a", 25), 20);
    d.set_choice("g3", "b", -4);
    d.set_choice("p7", "a", 5);
    EXPECT_EQ(d.choice("g3", "a"), 20);
    EXPECT_EQ(d.choice("g3", "b"), -4);
    // A player who joins a group plays the group's level; its own waits for it.
    d.forget("g3");
    EXPECT_EQ(d.choice("g3", "a"), 1);
    EXPECT_EQ(d.choice("p7", "a"), 5);
}
