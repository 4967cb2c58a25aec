// Damage, heal and mana resolution: the armour, penetration and resistance chain, critical
// resistance over seeded rolls, reflection, death that happens once even re-entrantly, heal
// scaling and what reports and broadcasts carry.
#include <cmath>
#include <limits>

#include "combat_fixture.hpp"

using velmora::game::CharacterStats;
using velmora::game::SpellData;
using velmora::test::call_here;
using velmora::test::CombatTest;
using velmora::test::TestUnit;

namespace {

// Drives CharacterStats directly through take_damage, heal, restore_mana and kill_self, then
// compares the resulting vitality or mana with the signals fired and with what the fixture's
// services recorded as reports, results and rewards. Units come from spawn, whose callback sets
// their stats and which leaves them at full vitality, 100 unless max_vitality is changed. Several
// tests therefore lower vitality or mana after spawning. The order of effects matters as much as
// the amounts: a reflection resolves before the death of the unit that reflected it.
class DamageTest : public CombatTest {};

TEST_F(DamageTest, MitigationChain) {
    struct Case {
        const char* what;
        double armor;
        // Penetration removes a share of the armour's reduction, not of the armour value: with a
        // 50 % reduction, 30 leaves 35 %, so 1000 lands as 650. At 80 it counts as 50, leaving 25
        // % and landing 750.
        double penetration;
        bool dot;
        // The kind picks the resistance that applies. HIT_NONE skips the melee one, and HIT_POISON
        // uses poison resistance alone even over time, so 100 becomes 80 with 20 % poison and 40 %
        // over-time resistance.
        int kind;
        std::vector<std::pair<const char*, double>> stats;
        double amount;
        // Resistances multiply after their caps: ranged over time takes 100 to 60 through the 40 %
        // over-time resistance, then to 30 because the 70 % ranged one counts as 50.
        double expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"half armour", 10000, 0, false, SpellData::HIT_NONE, {}, 1000, 500},
        {"30 % penetration", 10000, 30, false, SpellData::HIT_NONE, {}, 1000, 650},
        {"penetration capped to 50", 10000, 80, false, SpellData::HIT_NONE, {}, 1000, 750},
        {"immune whatever the penetration", 20000, 50, false, SpellData::HIT_MELEE, {}, 1000, 0},
        {"negative armour raises damage", -500, 0, false, SpellData::HIT_NONE, {}, 1000, 1050},
        {"negative armour ignores penetration", -500, 50, false, SpellData::HIT_NONE, {}, 1000, 1050},
        {"ranged over time, ranged capped",
         0, 0, true, SpellData::HIT_RANGED,
         {{"dot_resistance_percent", 40}, {"ranged_resistance_percent", 70}}, 100, 30},
        {"poison meets poison resistance only",
         0, 0, true, SpellData::HIT_POISON,
         {{"poison_resistance_percent", 20}, {"dot_resistance_percent", 40}}, 100, 80},
        {"melee resistance", 0, 0, false, SpellData::HIT_MELEE, {{"melee_resistance_percent", 25}}, 100, 75},
        {"life cost meets armour only", 0, 0, false, SpellData::HIT_NONE, {{"melee_resistance_percent", 50}}, 100,
         100},
        {"negative resistance is no weakness", 0, 0, false, SpellData::HIT_MELEE,
         {{"melee_resistance_percent", -80}}, 100, 100},
        {"negative amount is nothing", 0, 0, false, SpellData::HIT_NONE, {}, -40, 0},
        {"not a number is nothing", 0, 0, false, SpellData::HIT_NONE, {}, std::nan(""), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        TestUnit* unit = spawn(c.what, [&](CharacterStats& s) {
            s.max_vitality = 5000.0;
            s.armor = c.armor;
            for (auto& [name, value] : c.stats) s.set_stat(name, value);
        });
        // The sentinel tells a hit for 0 from no signal at all: cases that expect 0 still require
        // took_damage to fire.
        double taken = -1.0;
        unit->stats->took_damage.connect([&](double a) { taken = a; });
        unit->stats->take_damage(c.amount, nullptr, c.dot, c.penetration, false, {}, false, c.kind);
        EXPECT_NEAR(taken, c.expected, 1e-9) << c.what;
        EXPECT_NEAR(unit->stats->vitality, 5000.0 - c.expected, 1e-9) << c.what;
        // Even a hit reduced to nothing restarts the time since the last hit and marks the unit as
        // in combat.
        EXPECT_DOUBLE_EQ(unit->stats->time_since_hit(), 0.0) << c.what;
        EXPECT_EQ(unit->combat_marks, 1) << c.what;
    }
}

TEST_F(DamageTest, CriticalResistanceShrinksOnlyTheBonus) {
    CharacterStats* target = spawn("Target")->stats;
    EXPECT_DOUBLE_EQ(target->resist_crit_roll(300.0, 2.0), 300.0);
    EXPECT_DOUBLE_EQ(target->resist_crit_roll(300.0, 1.0), 300.0);
    target->crit_resistance_percent = 50.0;
    // A roll of 300 at a multiplier of 2 is 150 of base and 150 of bonus; half the bonus is
    // resisted, which leaves 150 + 75 = 225.
    EXPECT_DOUBLE_EQ(target->resist_crit_roll(300.0, 2.0), 225.0);
    target->crit_resistance_percent = 90.0;  // capped to half
    EXPECT_DOUBLE_EQ(target->resist_crit_roll(300.0, 2.0), 225.0);

    // Over seeded rolls, a critical roll lands shrunk and a plain one untouched.
    SpellData spell;
    // Equal bounds pin the plain roll to 100 and a critical one to 200, so under the capped
    // resistance just two landed values are possible, 100 and 150.
    spell.damage_min = 100.0;
    spell.damage_max = 100.0;
    spell.can_crit = true;
    spell.crit_chance = 50.0;
    spell.crit_bonus_percent = 100.0;
    SpellData::random().set_seed(1234);
    int crits = 0;
    for (int i = 0; i < 200; ++i) {
        const double roll = spell.roll_damage(nullptr);
        // roll_damage leaves its critical outcome on the spell, so it must be read before the next
        // roll overwrites it.
        const double multiplier = spell.last_roll_critical ? spell.last_roll_crit_multiplier : 1.0;
        const double landed = target->resist_crit_roll(roll, multiplier);
        if (spell.last_roll_critical) {
            ++crits;
            EXPECT_DOUBLE_EQ(landed, 150.0);
        } else {
            EXPECT_DOUBLE_EQ(landed, 100.0);
        }
    }
    // At 50 % about 100 of the 200 rolls should be critical; the wide band keeps the check from
    // hanging on an exact sequence while still catching a chance that is ignored.
    EXPECT_GT(crits, 60);
    EXPECT_LT(crits, 140);
}

TEST_F(DamageTest, ReflectionReturnsAShareOnce) {
    TestUnit* attacker = spawn("Attacker", [](CharacterStats& s) {
        s.max_vitality = 1000.0;
        s.damage_reflect_percent = 50.0;  // would bounce back if reflections were reflected
    });
    TestUnit* target = spawn("Target", [](CharacterStats& s) {
        s.max_vitality = 1000.0;
        s.damage_reflect_percent = 20.0;
    });
    target->stats->take_damage(500.0, attacker, false, 0.0, false, "Coup", false, SpellData::HIT_MELEE);
    // Had the 100 sent back been reflected again at the attacker's 50 %, the target would stand at
    // 450.
    EXPECT_DOUBLE_EQ(target->stats->vitality, 500.0);
    EXPECT_DOUBLE_EQ(attacker->stats->vitality, 900.0);
    ASSERT_EQ(services->reports.size(), 2u);
    EXPECT_EQ(services->reports[0].kind, "damage_dealt");
    EXPECT_DOUBLE_EQ(services->reports[0].amount, 500.0);
    EXPECT_EQ(services->reports[1].spell, "Renvoi de dégâts");
    EXPECT_DOUBLE_EQ(services->reports[1].amount, 100.0);

    // Over-time hits are never reflected, nor hits without a live source.
    target->stats->take_damage(100.0, attacker, true);
    target->stats->take_damage(100.0, nullptr);
    // Deletion is deferred, so the attacker's stats can still be read below, yet it no longer
    // counts as a live source. The target drops from 500 to 200 over these three hits, so its
    // death can't be what stops the reflection.
    attacker->delete_later();
    target->stats->take_damage(100.0, attacker, false, 0.0, false, "Coup");
    EXPECT_DOUBLE_EQ(attacker->stats->vitality, 900.0);
    EXPECT_EQ(services->reports.size(), 2u);
}

TEST_F(DamageTest, FatalHitReportsOverkillAndDiesOnce) {
    TestUnit* killer = spawn("Killer");
    TestUnit* victim = spawn("Victim");
    victim->stats->vitality = 40.0;
    int deaths = 0;
    victim->stats->died.connect([&] { ++deaths; });
    victim->stats->take_damage(100.0, killer, false, 0.0, false, "Boule de feu", true, SpellData::HIT_RANGED);
    EXPECT_TRUE(victim->stats->is_dead);
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(services->reports.size(), 1u);
    EXPECT_EQ(services->reports[0].kind, "damage_dealt_crit");
    // The report carries the full 100 although just 40 vitality was left, so 60 of it is overkill.
    EXPECT_DOUBLE_EQ(services->reports[0].amount, 100.0);
    ASSERT_EQ(services->damage_results.size(), 1u);
    // The recorded values are the amount, the vitality left, the death flag as 1 and the maximum
    // vitality.
    EXPECT_EQ(services->damage_results[0], (std::vector<double>{100.0, 0.0, 1.0, 100.0}));
    EXPECT_EQ(services->rewards, (std::vector<std::string>{"Victim<-Killer"}));
    // Once is_dead is set, further damage, healing, mana and kill_self have no effect: no second
    // death or reward, and vitality stays at 0.
    victim->stats->take_damage(100.0, killer);
    victim->stats->heal(50.0);
    victim->stats->restore_mana(50.0);
    victim->stats->kill_self();
    EXPECT_EQ(deaths, 1);
    EXPECT_DOUBLE_EQ(victim->stats->vitality, 0.0);
    EXPECT_EQ(services->rewards.size(), 1u);
}

TEST_F(DamageTest, ReentrantHitDuringDeathCannotKillTwice) {
    // The attacker dies of the reflection; its death listener strikes the dying target.
    TestUnit* attacker = spawn("Attacker", [](CharacterStats& s) { s.max_vitality = 10.0; });
    TestUnit* target = spawn("Target", [](CharacterStats& s) { s.damage_reflect_percent = 100.0; });
    int target_deaths = 0;
    target->stats->died.connect([&] { ++target_deaths; });
    // This runs inside the target's own take_damage: the first hit empties the target, and its
    // reflection kills the attacker before the target's death has been handled. The nested hit
    // must not add a second death.
    attacker->stats->died.connect([&] { target->stats->take_damage(500.0, attacker); });
    target->stats->take_damage(100.0, attacker, false, 0.0, false, "Coup");
    EXPECT_TRUE(attacker->stats->is_dead);
    EXPECT_TRUE(target->stats->is_dead);
    EXPECT_EQ(target_deaths, 1);
    // The order shows the nesting: the attacker's death by reflection is rewarded first, then the
    // target's.
    EXPECT_EQ(services->rewards, (std::vector<std::string>{"Attacker<-Target", "Target<-Attacker"}));
}

TEST_F(DamageTest, RevivedUnitCanDieAgain) {
    CharacterStats* s = spawn("Hero")->stats;
    s->take_damage(500.0);
    ASSERT_TRUE(s->is_dead);
    s->is_dead = false;  // what revival code does
    s->vitality = 30.0;
    int deaths = 0;
    // Connected after the first death, so the counter sees just the second. Clearing is_dead is
    // what lets the unit be hurt and die again.
    s->died.connect([&] { ++deaths; });
    s->take_damage(10.0);
    EXPECT_DOUBLE_EQ(s->vitality, 20.0);
    s->take_damage(50.0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(DamageTest, KillSelfGivesNoRewardNorHitSignal) {
    CharacterStats* s = spawn("Monster")->stats;
    s->vitality = 70.0;
    int hits = 0;
    s->took_damage.connect([&](double) { ++hits; });
    s->kill_self();
    EXPECT_TRUE(s->is_dead);
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(services->rewards.empty());
    ASSERT_EQ(services->damage_results.size(), 1u);
    // The amount broadcast is the vitality the unit still had, 70, though no hit signal was sent.
    EXPECT_EQ(services->damage_results[0], (std::vector<double>{70.0, 0.0, 1.0, 100.0}));
}

TEST_F(DamageTest, HealScalingAndReports) {
    TestUnit* healer = spawn("Healer");
    TestUnit* monster = spawn("Monster", [](CharacterStats& s) {
        s.max_vitality = 1000.0;
        s.party_scale_players = 1;
        s.party_hp_multiplier = 0.75;
        s.difficulty_hp_multiplier = 1.5;
    });
    monster->stats->vitality = 100.0;
    std::vector<double> shown;
    monster->stats->floating_number.connect([&](double a, velmora::engine::Color) { shown.push_back(a); });
    monster->stats->heal(100.0, healer, "Soin", false);
    // The heal is scaled by both health multipliers: 100 * 0.75 * 1.5 = 112.5, added to 100.
    EXPECT_DOUBLE_EQ(monster->stats->vitality, 212.5);
    ASSERT_EQ(services->reports.size(), 1u);
    EXPECT_EQ(services->reports[0].kind, "heal_dealt");
    EXPECT_DOUBLE_EQ(services->reports[0].amount, 112.5);

    CharacterStats* full = healer->stats;
    full->heal(80.0, monster, "Soin", true);
    EXPECT_DOUBLE_EQ(full->vitality, 100.0);
    ASSERT_EQ(services->reports.size(), 2u);
    EXPECT_EQ(services->reports[1].kind, "heal_dealt_crit");
    // The report counts vitality really gained, 0 on a full unit, while the broadcast below keeps
    // the 80 that was asked for.
    EXPECT_DOUBLE_EQ(services->reports[1].amount, 0.0);
    EXPECT_EQ(services->heal_results.back(), (std::vector<double>{80.0, 100.0, 100.0}));

    // Zero, negative and infinite amounts are dropped before anything changes, so no floating
    // number appears for them either.
    monster->stats->heal(0.0);
    monster->stats->heal(-20.0);
    monster->stats->heal(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(monster->stats->vitality, 212.5);
    EXPECT_EQ(shown, (std::vector<double>{112.5}));
}

TEST_F(DamageTest, ManaRestoreStopsAtTheMaximum) {
    CharacterStats* s = spawn("Hero")->stats;
    s->mana = 30.0;
    s->restore_mana(50.0);
    EXPECT_DOUBLE_EQ(s->mana, 80.0);
    // 80 + 50 would be 130, so the maximum of 100 cuts it.
    s->restore_mana(50.0);
    EXPECT_DOUBLE_EQ(s->mana, 100.0);
}

TEST_F(DamageTest, ResultBroadcastsActOnlyOnClientsFromTheServer) {
    // An offline process is the authority: broadcasts that reach it change nothing.
    CharacterStats* s = spawn("Copy")->stats;
    int deaths = 0;
    s->died.connect([&] { ++deaths; });
    // The assertion on call_here proves the handler was reached, so unchanged stats mean it
    // declined to act. The values sent differ from the current ones, so applying them would show.
    ASSERT_TRUE(call_here(*s, "_broadcast_damage_result", velmora::engine::Variant::array({100.0, 0.0, true, 100.0})));
    ASSERT_TRUE(call_here(*s, "_broadcast_heal_result", velmora::engine::Variant::array({10.0, 5.0, 100.0})));
    ASSERT_TRUE(call_here(*s, "_broadcast_restore_mana_result", velmora::engine::Variant::array({10.0, 5.0})));
    EXPECT_DOUBLE_EQ(s->vitality, 100.0);
    EXPECT_DOUBLE_EQ(s->mana, 100.0);
    EXPECT_EQ(deaths, 0);
}

}  // namespace
