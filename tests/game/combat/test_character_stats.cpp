// Unit statistics: the experience curve and level-ups, regeneration and its delay, stat
// deltas that can never kill nor leave a living unit at 0, armour and dealt multipliers,
// mana spending, and records whose levels or experience are out of bounds.
#include <limits>

#include "combat_fixture.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/data/stat_table.hpp"

using velmora::game::CharacterStats;
using velmora::test::CombatTest;

namespace {

// Checks the arithmetic of unit statistics against fixed figures: experience, level bonuses,
// regeneration, named stat changes and the damage and healing formulas. Tests that need a clock or
// a placed unit spawn one through the fixture, while the formula and scene tests use a bare
// CharacterStats. Most cases set fields directly, call one operation and read back both the fields
// and the signals it raised. Two ideas return throughout: out-of-range input is brought to the
// nearest allowed value, and a stat change can be undone exactly by its opposite.
TEST(ExperienceCurve, ReferenceLevelsAndSum) {
    struct Case {
        int64_t level;
        int64_t needed;
    };
    // Up to level 32 the figures fit 60 × level × (level + 1)², for example 60 × 2 × 9 = 1080.
    // From 33 to 65 a factor grows evenly from 1 to 2.5, and it stays at 2.5 afterwards: 150 × 99
    // × 10,000 = 148,500,000. The pairs 32 and 33, and 64 and 65, sit on both sides of the two
    // changes.
    for (Case c : {Case{1, 240}, Case{2, 1080}, Case{32, 2090880}, Case{33, 2392920}, Case{64, 39822545},
                   Case{65, 42471000}, Case{99, 148500000}})
        EXPECT_EQ(CharacterStats::xp_for_level(c.level), c.needed) << "level " << c.level;
    int64_t sum = 0;
    // Stops at 99 because reaching level 100 takes 99 steps. The total does not fit in 32 bits,
    // hence the int64_t.
    for (int64_t l = 1; l <= 99; ++l) sum += CharacterStats::xp_for_level(l);
    EXPECT_EQ(sum, 3613285860);
    EXPECT_EQ(CharacterStats::cumulative_xp(100, 0), 3613285860);
    // Out-of-range levels read as the nearest real level instead of overflowing.
    EXPECT_EQ(CharacterStats::xp_for_level(-7), 240);
    // The largest integer reads as level 100; used as it stands, it would overflow in the first
    // multiplication.
    EXPECT_EQ(CharacterStats::xp_for_level(std::numeric_limits<int64_t>::max()), CharacterStats::xp_for_level(100));
}

class StatsTest : public CombatTest {};

TEST_F(StatsTest, OneAwardRaisesSeveralLevels) {
    CharacterStats* s = spawn("Hero")->stats;
    std::vector<std::string> events;
    s->xp_gained.connect([&](int64_t a) { events.push_back("gained " + std::to_string(a)); });
    s->leveled_up.connect([&](int64_t l) { events.push_back("level " + std::to_string(l)); });
    s->xp_changed.connect(
        [&](int64_t x, int64_t n) { events.push_back("xp " + std::to_string(x) + "/" + std::to_string(n)); });
    // 1320 is exactly 240 + 1080, the cost of levels 1 and 2, so the unit arrives at level 3 with
    // nothing left over.
    s->add_xp(1320);
    EXPECT_EQ(s->level, 3);
    EXPECT_EQ(s->xp, 0);
    // One gain for the whole award, one signal per level reached, and a single experience signal
    // at the end with the final values. Level 3 asks for 60 × 3 × 16 = 2880.
    EXPECT_EQ(events, (std::vector<std::string>{"gained 1320", "level 2", "level 3", "xp 0/2880"}));
    // Each level above the first gives 5, so two levels give 10 to vitality, damage and healing.
    EXPECT_DOUBLE_EQ(s->max_vitality, 110.0);
    EXPECT_DOUBLE_EQ(s->damage_bonus_percent, 10.0);
    EXPECT_DOUBLE_EQ(s->heal_bonus_percent, 10.0);
    EXPECT_DOUBLE_EQ(s->level_vitality_bonus, 10.0);
}

TEST_F(StatsTest, ExperienceAtTheMaximumLevel) {
    CharacterStats* s = spawn("Hero")->stats;
    s->level = 99;
    // Level 99 needs 148,500,000, so 100 are missing. An award of 1000 fills them and leaves 900
    // at level 100.
    s->xp = 148499900;
    std::vector<int64_t> overflow;
    std::vector<int64_t> needed;
    s->max_level_xp.connect([&](int64_t a) { overflow.push_back(a); });
    s->xp_changed.connect([&](int64_t, int64_t n) { needed.push_back(n); });
    s->add_xp(1000);
    EXPECT_EQ(s->level, 100);
    EXPECT_EQ(s->xp, 900);
    s->add_xp(500);
    EXPECT_EQ(s->xp, 1400);
    // What exceeds the last level is reported separately: 900 from the first award, then the whole
    // 500 of the second. The amount needed reads 0 since no level follows.
    EXPECT_EQ(overflow, (std::vector<int64_t>{900, 500}));
    EXPECT_EQ(needed, (std::vector<int64_t>{0, 0}));
    // Stacked awards saturate rather than wrap into negative experience.
    s->add_xp(std::numeric_limits<int64_t>::max());
    // Either award added to the 1400 held would pass the largest int64_t, so the sum has to be
    // checked before adding.
    s->add_xp(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(s->xp, std::numeric_limits<int64_t>::max());
}

TEST_F(StatsTest, NonPositiveAwardsChangeNothing) {
    CharacterStats* s = spawn("Hero")->stats;
    int signals = 0;
    s->xp_gained.connect([&](int64_t) { ++signals; });
    s->xp_changed.connect([&](int64_t, int64_t) { ++signals; });
    s->add_xp(0);
    s->add_xp(-5);
    EXPECT_EQ(s->xp, 0);
    EXPECT_EQ(signals, 0);
}

TEST_F(StatsTest, SyncLevelRebuildsBonusesAndClampsRecords) {
    CharacterStats* s = spawn("Hero")->stats;
    int level_signals = 0;
    s->leveled_up.connect([&](int64_t) { ++level_signals; });
    s->sync_level(10);
    EXPECT_EQ(s->level, 10);
    // Nine levels above the first at 5 each give 45. This is a rebuild from a record, not a level
    // gained in play, so no level signal is raised.
    EXPECT_DOUBLE_EQ(s->max_vitality, 145.0);
    EXPECT_DOUBLE_EQ(s->damage_bonus_percent, 45.0);
    EXPECT_DOUBLE_EQ(s->heal_bonus_percent, 45.0);
    EXPECT_EQ(level_signals, 0);

    CharacterStats* big = spawn("Forged")->stats;
    big->sync_level(5000);
    EXPECT_EQ(big->level, 100);
    // The level is cut to 100 before the bonuses are worked out: 99 × 5 = 495. Levels below 1
    // count as 1 and give no bonus.
    EXPECT_DOUBLE_EQ(big->level_vitality_bonus, 495.0);
    CharacterStats* low = spawn("Broken")->stats;
    low->sync_level(-3);
    EXPECT_EQ(low->level, 1);
    EXPECT_DOUBLE_EQ(low->max_vitality, 100.0);
}

TEST_F(StatsTest, RegenerationWaitsForTheDelayButManaDoesNot) {
    CharacterStats* s = spawn("Monster", [](CharacterStats& st) {
                            st.regen_delay = 5.0;
                            st.vitality_regen = 10.0;
                            st.mana_regen = 10.0;
                        })->stats;
    s->take_damage(50.0);
    s->mana = 0.0;
    // Just short of the 5 second delay after the hit, vitality has not moved, while mana has grown
    // for 4.9 seconds at 10 a second.
    run(4.9, 0.1);
    EXPECT_DOUBLE_EQ(s->vitality, 50.0);
    EXPECT_NEAR(s->mana, 49.0, 1e-6);
    // The clock reaches 5.9 seconds, so at most about 0.9 seconds of regeneration have counted.
    // The upper bound would catch a delay that pays back the waiting time.
    run(1.0, 0.1);
    EXPECT_GT(s->vitality, 50.0);
    EXPECT_LE(s->vitality, 60.0 + 1e-6);
}

TEST_F(StatsTest, DeadUnitRegeneratesNothing) {
    CharacterStats* s = spawn("Monster")->stats;
    s->mana = 10.0;
    s->kill_self();
    run(2.0);
    EXPECT_DOUBLE_EQ(s->vitality, 0.0);
    EXPECT_DOUBLE_EQ(s->mana, 10.0);
}

TEST_F(StatsTest, NegativeVitalityBonusLeavesTheUnitAliveAtOne) {
    CharacterStats* s = spawn("Hero", [](CharacterStats& st) { st.max_vitality = 300.0; })->stats;
    s->vitality = 150.0;
    // 150 - 200 would be -50, so the pool stops at 1. The maximum takes the whole change, from 300
    // to 100.
    s->apply_stat_delta("vitality_bonus", -200.0);
    EXPECT_DOUBLE_EQ(s->max_vitality, 100.0);
    EXPECT_DOUBLE_EQ(s->vitality, 1.0);
    EXPECT_FALSE(s->is_dead);
    // A malus past the whole maximum keeps the stored total reversible, the used one at 1.
    s->apply_stat_delta("vitality_bonus", -250.0);
    // The stored maximum may go below 0, so that adding the same amounts back gives the exact
    // start: -150 + 450 = 300. Code that needs a usable maximum reads effective_max_vitality,
    // which stops at 1.
    EXPECT_DOUBLE_EQ(s->max_vitality, -150.0);
    EXPECT_DOUBLE_EQ(s->effective_max_vitality(), 1.0);
    EXPECT_DOUBLE_EQ(s->vitality, 1.0);
    s->apply_stat_delta("vitality_bonus", 450.0);
    EXPECT_DOUBLE_EQ(s->max_vitality, 300.0);
    EXPECT_FALSE(s->is_dead);
}

TEST_F(StatsTest, TakingABonusOffAndPuttingItBackNeverHeals) {
    struct Case {
        const char* stat;
        double bonus;
        double low;  // the pool before the swap, of a maximum of 1000
    };
    // First case: 10 - 500 stops at 1, so 9 were taken and 491 are owed. Giving 500 back pays the
    // 491 first and adds the last 9, which makes 10 again. The last case goes from 600 to 400 and
    // back, with no debt at all.
    for (Case c : {Case{"vitality_bonus", 500.0, 10.0}, Case{"vitality_bonus", 990.0, 1.0},
                   Case{"mana_bonus", 800.0, 5.0}, Case{"vitality_bonus", 200.0, 600.0}}) {
        // Compares the text; comparing the two char pointers would test addresses instead.
        const bool life = std::string_view(c.stat) == "vitality_bonus";
        CharacterStats* s = spawn("Hero", [&](CharacterStats& st) {
                                st.max_vitality = 1000.0;
                                st.max_mana = 1000.0;
                            })->stats;
        // A reference, so the same steps below run on either pool.
        double& pool = life ? s->vitality : s->mana;
        pool = c.low;
        s->apply_stat_delta(c.stat, -c.bonus);
        s->apply_stat_delta(c.stat, c.bonus);
        EXPECT_DOUBLE_EQ(pool, c.low) << c.stat << " " << c.bonus;
        EXPECT_DOUBLE_EQ(life ? s->vitality_debt() : s->mana_debt(), 0.0) << c.stat;
        // Two removals in a row owe both; the gains pay them back in turn.
        s->apply_stat_delta(c.stat, -c.bonus);
        // In the first case the debt grows from 491 to 991. The first gain lowers it to 491 with
        // the pool still at 1, and the second clears it and brings back 10.
        s->apply_stat_delta(c.stat, -c.bonus);
        s->apply_stat_delta(c.stat, c.bonus);
        s->apply_stat_delta(c.stat, c.bonus);
        EXPECT_DOUBLE_EQ(pool, c.low) << c.stat << " twice";
    }
}

TEST_F(StatsTest, WhatARemovalOwesEndsWithDeathRevivalOrAFullPool) {
    CharacterStats* s = spawn("Hero", [](CharacterStats& st) { st.max_vitality = 1000.0; })->stats;
    s->vitality = 10.0;
    s->apply_stat_delta("vitality_bonus", -500.0);
    // The removal asked for 500 and the pool could give 9 before reaching 1.
    EXPECT_DOUBLE_EQ(s->vitality_debt(), 491.0);
    // Filling the pool to its lowered maximum of 500 cancels the debt, so the bonus that returns
    // below is paid in full: 500 + 500.
    s->heal(10000.0);
    EXPECT_DOUBLE_EQ(s->vitality, 500.0);
    EXPECT_DOUBLE_EQ(s->vitality_debt(), 0.0);
    s->apply_stat_delta("vitality_bonus", 500.0);
    EXPECT_DOUBLE_EQ(s->vitality, 1000.0);

    s->vitality = 10.0;
    s->apply_stat_delta("vitality_bonus", -500.0);
    // Death cancels the debt. Without that, the 500 given back after the revival would be
    // swallowed in part, and 100 would not become 600.
    s->kill_self();
    EXPECT_DOUBLE_EQ(s->vitality_debt(), 0.0);
    s->revive();
    EXPECT_FALSE(s->is_dead);
    EXPECT_DOUBLE_EQ(s->vitality, 500.0);
    s->vitality = 100.0;
    s->apply_stat_delta("vitality_bonus", 500.0);
    EXPECT_DOUBLE_EQ(s->vitality, 600.0);
}

TEST_F(StatsTest, StatDeltasByName) {
    CharacterStats* s = spawn("Hero")->stats;
    int changes = 0;
    s->stats_changed.connect([&] { ++changes; });
    s->apply_stat_delta("armor_bonus", 40.0);
    s->apply_stat_delta("mana_regen_bonus", 2.0);
    s->apply_stat_delta("crit_chance_bonus", 7.0);
    s->apply_stat_delta("invisibility", 1.0);
    // An unknown name changes no field and raises no error, but it still sends stats_changed. That
    // is why six calls give six signals.
    s->apply_stat_delta("no_such_stat", 3.0);
    s->apply_stat_delta("max_vitality", 999.0);  // not a bonus stat: only named fields move
    EXPECT_DOUBLE_EQ(s->armor, 40.0);
    // The bonus of 2 is added to the 5 a unit starts with.
    EXPECT_DOUBLE_EQ(s->mana_regen, 7.0);
    EXPECT_DOUBLE_EQ(s->crit_chance_bonus, 7.0);
    EXPECT_TRUE(s->is_invisible());
    EXPECT_DOUBLE_EQ(s->max_vitality, 100.0);
    EXPECT_EQ(changes, 6);
}

TEST_F(StatsTest, EveryBonusKeyMovesItsOwnStatisticAndNoOther) {
    for (std::string_view key : velmora::game::BONUS_STATS) {
        // A fresh unit for each key, so that no earlier change can hide or offset the one being
        // measured.
        CharacterStats* s = spawn("Unit")->stats;
        const velmora::engine::Variant before = s->get_stat_block();
        s->apply_stat_delta(key, 3.0);
        const velmora::engine::Variant after = s->get_stat_block();
        int moved = 0;
        for (auto it = before.begin(); it != before.end(); ++it) {
            const double delta = after.at(it.key()).get<double>() - it.value().get<double>();
            // Comparing exactly with zero is right here: a field that was not touched holds the
            // very same number in both blocks.
            if (delta == 0.0) continue;
            ++moved;
            EXPECT_DOUBLE_EQ(delta, 3.0) << key << " moved " << it.key();
        }
        // More than one would mean a key leaking into another statistic, and none would mean a key
        // that no mirrored field receives.
        EXPECT_EQ(moved, 1) << key;
    }
    // The block keeps its order, whatever the order of the table.
    CharacterStats* s = spawn("Ordered")->stats;
    const velmora::engine::Variant block = s->get_stat_block();
    std::vector<std::string> keys;
    for (const auto& [key, value] : block.items()) keys.push_back(key);
    ASSERT_EQ(keys.size(), CharacterStats::MIRRORED_STATS.size());
    // The block must list its keys in the order of MIRRORED_STATS, position by position.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], CharacterStats::MIRRORED_STATS[i]);
    EXPECT_EQ(keys.front(), "level");
    EXPECT_EQ(keys.back(), "invisibility");
}

TEST(StatsScene, ASceneLevelIsTheLevelWithoutLevelUpBonuses) {
    velmora::engine::ClassRegistry registry;
    CharacterStats::register_class(registry);
    CharacterStats s;
    // Going through the registry sets the level alone. The same level through sync_level would add
    // 49 × 5 = 245 to the bonuses.
    ASSERT_TRUE(registry.set_field(s, "level", 50));
    EXPECT_EQ(s.level, 50);
    EXPECT_DOUBLE_EQ(s.damage_bonus_percent, 0.0);
    EXPECT_DOUBLE_EQ(s.heal_bonus_percent, 0.0);
    EXPECT_DOUBLE_EQ(s.max_vitality, 100.0);
    EXPECT_DOUBLE_EQ(s.level_damage_bonus_percent, 0.0);
    // The registry applies the same upper limit as the other ways of setting a level.
    ASSERT_TRUE(registry.set_field(s, "level", 900));
    EXPECT_EQ(s.level, CharacterStats::MAX_LEVEL);

    // The other scene fields: a maximum fills its pool, rewards never go below 0.
    ASSERT_TRUE(registry.set_field(s, "max_vitality", 340.0));
    EXPECT_DOUBLE_EQ(s.vitality, 340.0);
    ASSERT_TRUE(registry.set_field(s, "max_mana", 20.0));
    EXPECT_DOUBLE_EQ(s.mana, 20.0);
    ASSERT_TRUE(registry.set_field(s, "xp_reward", -5));
    EXPECT_EQ(s.xp_reward, 0);
    ASSERT_TRUE(registry.set_field(s, "armor", 12.5));
    ASSERT_TRUE(registry.set_field(s, "regen_delay", 3.0));
    ASSERT_TRUE(registry.set_field(s, "vitality_regen", 2.0));
    EXPECT_DOUBLE_EQ(s.armor, 12.5);
    EXPECT_DOUBLE_EQ(s.regen_delay, 3.0);
    EXPECT_DOUBLE_EQ(s.vitality_regen, 2.0);
    EXPECT_EQ(registry.get_field(s, "level"), 100);
    // Not a scene field.
    std::string why;
    // This statistic moves through apply_stat_delta, but a scene is not allowed to set it, so the
    // registry refuses the field.
    EXPECT_FALSE(registry.set_field(s, "crit_chance_bonus", 10.0, why));
}

TEST(StatsFormulas, ArmourReduction) {
    CharacterStats s;
    struct Case {
        double armor;
        double percent;
    };
    // From 0 to 10,000 the figures fit armour / 100 × (1 - armour / 20,000): 5000 gives 50 × 0.75
    // = 37.5. Negative armour costs a plain 1 % per 100, and from 20,000 up the reduction stays at
    // 100.
    for (Case c : {Case{-500, -5}, Case{-100, -1}, Case{0, 0}, Case{1000, 9.5}, Case{2000, 18}, Case{5000, 37.5},
                   Case{10000, 50}, Case{15000, 62.5}, Case{20000, 100}, Case{90000, 100}}) {
        s.armor = c.armor;
        EXPECT_NEAR(s.armor_damage_reduction_percent(), c.percent, 1e-9) << "armour " << c.armor;
    }
}

TEST(StatsFormulas, DealtMultipliers) {
    CharacterStats s;
    EXPECT_DOUBLE_EQ(s.damage_dealt_multiplier(), 1.0);
    s.damage_dealt_percent = -90.0;
    // -90 % would leave 0.1, but this percentage cannot bring the multiplier below 0.25. The final
    // percentage has a lower floor: -150 % stops at 0 rather than turning damage negative.
    EXPECT_DOUBLE_EQ(s.damage_dealt_multiplier(), 0.25);
    s.damage_dealt_percent = 0.0;
    s.final_damage_percent = -150.0;
    EXPECT_DOUBLE_EQ(s.damage_dealt_multiplier(), 0.0);
    s.final_damage_percent = 20.0;
    s.hero_efficiency = 0.8;
    s.party_damage_multiplier = 1.5;
    s.difficulty_damage_multiplier = 2.0;
    // The four factors multiply: 1.2 × 0.8 × 1.5 × 2 = 2.88.
    EXPECT_DOUBLE_EQ(s.damage_dealt_multiplier(), 1.2 * 0.8 * 1.5 * 2.0);
    s.final_heal_percent = -200.0;
    EXPECT_DOUBLE_EQ(s.heal_dealt_multiplier(), 0.0);
    s.final_heal_percent = 50.0;
    // The party and difficulty factors are still 1.5 and 2 here, yet healing uses just its own
    // percentage and the hero efficiency: 1.5 × 0.8 = 1.2.
    EXPECT_DOUBLE_EQ(s.heal_dealt_multiplier(), 1.5 * 0.8);
}

TEST_F(StatsTest, SpendMana) {
    CharacterStats* s = spawn("Hero")->stats;
    int changes = 0;
    s->mana_changed.connect([&](double, double) { ++changes; });
    s->mana = 29.9;
    // Spending is all or nothing: 29.9 does not pay for 30, nothing is taken and no signal is
    // sent. Exactly 30 is enough.
    EXPECT_FALSE(s->spend_mana(30.0));
    EXPECT_DOUBLE_EQ(s->mana, 29.9);
    EXPECT_EQ(changes, 0);
    s->mana = 30.0;
    EXPECT_TRUE(s->has_mana(30.0));
    EXPECT_TRUE(s->spend_mana(30.0));
    EXPECT_DOUBLE_EQ(s->mana, 0.0);
    EXPECT_EQ(changes, 1);
}

TEST_F(StatsTest, RemoteVitalsAndDifficulty) {
    CharacterStats* s = spawn("Other")->stats;
    // Values from another peer are bounded on arrival: vitality 500 is cut to the maximum of 200,
    // mana -3 becomes 0 and level 250 becomes 100.
    s->apply_remote_vitals(500.0, 200.0, -3.0, 80.0, 250);
    EXPECT_DOUBLE_EQ(s->max_vitality, 200.0);
    EXPECT_DOUBLE_EQ(s->vitality, 200.0);
    EXPECT_DOUBLE_EQ(s->mana, 0.0);
    EXPECT_EQ(s->level, 100);

    auto unit = std::make_unique<velmora::test::TestUnit>("Elite");
    // Applied before the unit enters the tree. The maximum becomes 100 × 1.5, and the pool is
    // found full at 150 once the unit is placed.
    unit->stats->apply_difficulty_factors(1.5, 2.0, 3.0);
    EXPECT_DOUBLE_EQ(unit->stats->max_vitality, 150.0);
    EXPECT_DOUBLE_EQ(unit->stats->vitality_regen, 7.5);
    // Ownership passes to the tree and leaves unit empty, so the checks that follow go through
    // placed.
    auto* placed = tree.root()->add_child(std::move(unit));
    EXPECT_DOUBLE_EQ(placed->stats->vitality, 150.0);
    EXPECT_DOUBLE_EQ(placed->stats->damage_dealt_multiplier(), 2.0);
}

}  // namespace
