// The summon estimate: the summoner's stat share, a minute of casting simulated step by
// step, damage per cast with criticals, ticks and poison, and nothing at all when there is
// no summon to build. The detached summon is a plain table: the estimate never touches the
// world.
#include <gtest/gtest.h>

#include "game/data/summon_preview.hpp"
#include "game/data/summon_stat_share.hpp"
#include "support/unit_stats_table.hpp"

using velmora::game::DamageMode;
using velmora::game::DetachedSummon;
using velmora::game::SpellData;
using velmora::game::SpellRef;
using velmora::game::SpellType;
using velmora::game::SummonBuilder;
using velmora::game::SummonPreview;
using velmora::game::SummonStatShare;
using velmora::game::UnitStatsView;
using velmora::test::UnitStatsTable;

namespace {

// Stands in for a built summon. The two flags let a test take away the statistics or the caster
// one at a time, and being copyable lets the fixture hand out a fresh summon per call.
class TableSummon : public DetachedSummon {
public:
    UnitStatsView* stats() override { return has_stats ? &table : nullptr; }
    bool has_caster() const override { return caster; }
    std::vector<SpellRef> caster_spells() const override { return spells; }

    UnitStatsTable table{{"max_vitality", 200.0}, {"max_mana", 100.0}, {"vitality_regen", 5.0}, {"mana_regen", 0.0}};
    std::vector<SpellRef> spells;
    bool has_stats = true;
    bool caster = true;
};

// Equal minimum and maximum make the average exact, so expected figures need no rounding. The
// spell type stays at its default, which counts as a damaging spell.
std::shared_ptr<SpellData> hit(double average, double cooldown) {
    auto s = std::make_shared<SpellData>();
    s->damage_min = s->damage_max = average;
    s->cooldown = cooldown;
    return s;
}

// The builder captures this and reads the prototype when it is called, so a test may change the
// prototype after construction, but a Fixture must not be copied or moved.
struct Fixture {
    SpellData summon_spell;
    TableSummon prototype;
    int built = 0;
    SummonBuilder builder = [this](const std::string& scene) -> std::unique_ptr<DetachedSummon> {
        ++built;
        if (scene != "Scenes/summons/loup") return nullptr;
        // A copy, because the stat share writes into the summon's table; sharing the prototype
        // would let one estimate alter the next.
        return std::make_unique<TableSummon>(prototype);
    };
    Fixture() {
        summon_spell.spell_type = SpellType::SUMMON;
        summon_spell.summon_scene = "Scenes/summons/loup";
    }
};

TEST(SummonShareTest, WorkedExample) {
    UnitStatsTable summon{{"max_vitality", 200.0}, {"vitality_regen", 5.0}, {"damage_bonus", 0.0}};
    UnitStatsTable player{{"max_vitality", 1000.0}, {"vitality_regen", 10.0}, {"damage_bonus", 20.0},
                          {"regen_delay", 3.0},     {"max_mana", 100.0},      {"movement_speed_percent", 10.0}};
    SummonStatShare::apply(summon, player, 50.0);
    // Own value plus 30 % of the player's, then the 50 % power: (200 + 0.3 x 1000) x 1.5 = 750.
    // Current vitality is filled to the new maximum.
    EXPECT_DOUBLE_EQ(summon.stat("max_vitality"), 750.0);
    EXPECT_DOUBLE_EQ(summon.stat("vitality"), 750.0);
    // The summon's own 5 does not simply add up here: 5 + 0.3 x 10 would give 8, the figure kept
    // for a monster's summon below.
    EXPECT_DOUBLE_EQ(summon.stat("vitality_regen"), 4.0);
    // The power applies to this one: (0 + 0.3 x 20) x 1.5 = 9.
    EXPECT_DOUBLE_EQ(summon.stat("damage_bonus"), 9.0);
    // The delay is taken whole from the player; a 30 % share would give 0.9.
    EXPECT_DOUBLE_EQ(summon.stat("regen_delay"), 3.0);
    EXPECT_DOUBLE_EQ(summon.stat("max_mana"), 30.0) << "mana is shared, not multiplied";
    EXPECT_DOUBLE_EQ(summon.stat("mana"), 30.0);
    EXPECT_DOUBLE_EQ(summon.stat("movement_speed_percent"), 3.0);
    UnitStatsTable monster_summon{{"vitality_regen", 5.0}};
    // With zero power and the last argument false, the summon's 5 stays and the share adds 3.
    SummonStatShare::apply(monster_summon, player, 0.0, false);
    EXPECT_DOUBLE_EQ(monster_summon.stat("vitality_regen"), 8.0) << "a monster's summon keeps its own regeneration";
}

// Each refusal has a single cause: whatever a step breaks is put back before the next one, so no
// check passes because of an earlier one.
TEST(SummonPreviewTest, NothingToEstimate) {
    Fixture f;
    SpellData plain;
    EXPECT_FALSE(SummonPreview::estimate(nullptr, nullptr, f.builder));
    EXPECT_FALSE(SummonPreview::estimate(&plain, nullptr, f.builder));
    // An empty std::function throws when called, so the estimate has to test the builder before
    // using it.
    EXPECT_FALSE(SummonPreview::estimate(&f.summon_spell, nullptr, SummonBuilder{}));
    f.summon_spell.summon_scene = "Scenes/summons/absent";
    EXPECT_FALSE(SummonPreview::estimate(&f.summon_spell, nullptr, f.builder));
    f.summon_spell.summon_scene = "Scenes/summons/loup";
    f.prototype.has_stats = false;
    EXPECT_FALSE(SummonPreview::estimate(&f.summon_spell, nullptr, f.builder));
    f.prototype.has_stats = true;
    f.prototype.caster = false;
    EXPECT_FALSE(SummonPreview::estimate(&f.summon_spell, nullptr, f.builder));
}

TEST(SummonPreviewTest, OneSpellEverySecondCastsSixtyOneTimes) {
    Fixture f;
    f.prototype.spells = {hit(100.0, 1.0)};
    auto e = SummonPreview::estimate(&f.summon_spell, nullptr, f.builder);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->has_damage);
    EXPECT_DOUBLE_EQ(e->vitality, 200.0);
    // Casts fall at 0, 1, ... 60 seconds, both ends counted, so 61 casts of 100 are spread over 60
    // seconds: about 101.67.
    EXPECT_NEAR(e->dps, 61.0 * 100.0 / 60.0, 1e-9);
}

TEST(SummonPreviewTest, SupportSummonsHaveNoDamage) {
    Fixture f;
    auto heal = std::make_shared<SpellData>();
    heal->spell_type = SpellType::HEAL;
    heal->heal_min = heal->heal_max = 40.0;
    // The null entry checks that a missing spell is skipped rather than dereferenced.
    f.prototype.spells = {heal, nullptr};
    auto e = SummonPreview::estimate(&f.summon_spell, nullptr, f.builder);
    ASSERT_TRUE(e);
    // An estimate still comes back, since vitality is worth showing; the flag is what tells a
    // support summon from one that hits for nothing.
    EXPECT_FALSE(e->has_damage);
    EXPECT_EQ(e->dps, 0.0);
    EXPECT_EQ(e->vitality, 200.0);
}

TEST(SummonPreviewTest, SummonerStatisticsChangeTheFigures) {
    Fixture f;
    f.prototype.spells = {hit(100.0, 1.0)};
    UnitStatsTable player{
        {"max_vitality", 1000.0}, {"damage_bonus_percent", 100.0}, {"summon_power_bonus_percent", 100.0}};
    auto base = SummonPreview::estimate(&f.summon_spell, nullptr, f.builder);
    auto boosted = SummonPreview::estimate(&f.summon_spell, &player, f.builder);
    ASSERT_TRUE(base && boosted);
    EXPECT_DOUBLE_EQ(boosted->vitality, (200.0 + 300.0) * 2.0);
    // damage bonus percent: 0.3 x 100 = 30, doubled by the power: 60 %.
    EXPECT_NEAR(boosted->dps, base->dps * 1.6, 1e-9);
    EXPECT_EQ(f.prototype.table.stat("max_vitality"), 200.0) << "every estimate builds its own summon";
}

TEST(SummonPreviewTest, DamagePerCast) {
    UnitStatsTable plain;
    auto dot = hit(10.0, 1.0);
    dot->damage_mode = DamageMode::OVER_TIME;
    dot->duration = 2.0;
    dot->tick_interval = 0.5;
    // Duration over interval gives the count: 2.0 / 0.5 = 4 ticks of 10 each.
    EXPECT_DOUBLE_EQ(SummonPreview::damage_per_cast(*dot, plain), 40.0) << "four ticks";
    auto poison = hit(0.0, 1.0);
    poison->poison_damage_min = poison->poison_damage_max = 3.0;
    poison->poison_duration = 5.0;
    poison->poison_tick_interval = 2.0;
    // Only whole ticks count: 5 / 2 = 2.5 is cut to 2, times 3 damage.
    EXPECT_DOUBLE_EQ(SummonPreview::damage_per_cast(*poison, plain), 6.0) << "two poison ticks";
    auto crit = hit(100.0, 1.0);
    crit->can_crit = true;
    crit->crit_chance = 50.0;
    crit->crit_bonus_percent = 100.0;
    // Criticals enter as an average: 100 x (1 + 0.5 x 1.0) = 150.
    EXPECT_DOUBLE_EQ(SummonPreview::damage_per_cast(*crit, plain), 150.0);
    // Both maluses push their value below zero. Simply added, -30 % chance times -200 % bonus
    // would even turn positive and give 160.
    UnitStatsTable cursed{{"crit_chance_bonus", -80.0}, {"crit_damage_bonus_percent", -300.0}};
    EXPECT_DOUBLE_EQ(SummonPreview::damage_per_cast(*crit, cursed), 100.0) << "a malus never makes criticals subtract";
    UnitStatsTable weak{{"damage_bonus_percent", -250.0}};
    // A factor of 1 - 2.5 would make the damage negative; it stops at zero.
    EXPECT_EQ(SummonPreview::damage_per_cast(*crit, weak), 0.0);
    auto buff = hit(100.0, 1.0);
    buff->spell_type = SpellType::BUFF;
    EXPECT_EQ(SummonPreview::damage_per_cast(*buff, plain), 0.0);
}

TEST(SummonPreviewTest, ManaRunsOutForCostlySpellsOnly) {
    // Without regeneration, 100 mana pays for exactly two casts at 50.
    UnitStatsTable stats{{"max_mana", 100.0}, {"mana_regen", 0.0}};
    auto costly = hit(100.0, 0.0);
    costly->mana_cost = 50.0;
    auto free_hit = hit(10.0, 1.0);
    // The costly spell has no cooldown, so mana alone limits it; if its cost were ignored, the
    // result would far exceed the upper bound.
    double dps = SummonPreview::simulate({costly, free_hit}, stats);
    // Two costly casts, then the free one every second once the mana is gone.
    EXPECT_GT(dps, (200.0 + 50 * 10.0) / 60.0);
    // The bounds are about 11.67 and 13.5. They leave room for the time the costly casts take from
    // the free spell, without fixing the exact step.
    EXPECT_LT(dps, (200.0 + 61 * 10.0) / 60.0);
}

}  // namespace
