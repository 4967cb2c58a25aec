// Buffs, slows, knockback and the mirrors clients get: scaling and exact take-back,
// refresh and exclusive groups, the strongest-slow rule and its expiry on the test clock,
// knockback shortened by resistance, walls and traps, boss bar entries, stat blocks.
#include "combat_fixture.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::game::CharacterStats;
using velmora::game::SpellType;
using velmora::test::CombatTest;
using velmora::test::TestUnit;

namespace {

// Spawns units through the shared fixture, puts buffs, slows and pushes on their CharacterStats,
// then moves the test clock with run and compares the resulting fields with hand-worked totals.
// BuffTest adds nothing to CombatTest, so the spawned units, the clock and the services object
// come from there. Applying an effect changes a stat at once, and the passing of time takes it
// back, so the order of apply, run and expect is part of each case. The later tests feed the same
// state through stat blocks and mirror lists, as a client would receive it.
class BuffTest : public CombatTest {};

TEST_F(BuffTest, ScaledBuffIsTakenBackExactlyWhenItExpires) {
    auto spell = buff_spell("Spells/Test/rage", SpellType::BUFF, 10.0);
    spell->set_stat_amount("damage_bonus_percent", 10.0);
    spell->scaling_percent_per_level = 2.0;
    CharacterStats* s = spawn("Hero")->stats;
    s->damage_bonus_percent = 7.0;
    // Level 11 is ten levels above the first, so 2 % a level makes the 10 into 12, and the 50 %
    // bonus then multiplies that into 18. Adding the two percentages together would give 17. With
    // the 7 already there the total is 25.
    s->apply_buff(spell, 11, 0.0, 50.0);
    EXPECT_NEAR(s->damage_bonus_percent, 25.0, 1e-9);
    ASSERT_EQ(s->get_active_buffs().size(), 1u);
    EXPECT_NEAR(s->get_active_buffs()[0].amounts.at(0).second, 18.0, 1e-9);
    // The buff lasts 10 seconds: at 9.9 it still stands, at 10.1 it is gone. The amount subtracted
    // must be the stored 18, not the unscaled 10, or the stat would end at 15 instead of 7.
    run(9.9, 0.1);
    EXPECT_EQ(s->get_active_buffs().size(), 1u);
    run(0.2, 0.1);
    EXPECT_TRUE(s->get_active_buffs().empty());
    EXPECT_NEAR(s->damage_bonus_percent, 7.0, 1e-9);
}

TEST_F(BuffTest, RecastOnlyResetsTheTimeAndReportsAtMostOncePerSecond) {
    auto spell = buff_spell("Spells/Test/aura", SpellType::BUFF, 2.0);
    spell->set_stat_amount("armor_bonus", 100.0);
    spell->scaling_percent_per_level = 10.0;
    CharacterStats* s = spawn("Hero")->stats;
    s->apply_buff(spell, 1);
    int changes = 0;
    // Connected after the first cast, so the signal of that cast is not in the count.
    s->stats_changed.connect([&] { ++changes; });
    run(0.5);
    s->apply_buff(spell, 50, 0.0, 200.0);  // stronger caster: amounts stay
    EXPECT_DOUBLE_EQ(s->armor, 100.0);
    // The recast at 0.5 seconds puts the time back to the full 2 seconds but keeps the amount of
    // the first caster. It comes within a second of the first cast, so it raises no signal.
    EXPECT_DOUBLE_EQ(s->get_active_buffs()[0].remaining, 2.0);
    EXPECT_EQ(changes, 0);
    run(0.5);
    // A full second has now passed since the first cast, so this refresh is reported. The one
    // right after it falls in the new second and stays silent.
    s->apply_buff(spell, 1);
    EXPECT_EQ(changes, 1);
    s->apply_buff(spell, 1);
    EXPECT_EQ(changes, 1);
    // Replace takes the old amounts back and applies the new caster's.
    s->apply_buff(spell, 11, 0.0, 0.0, true);
    // Level 11 at 10 % a level doubles the base 100. A result of 300 would mean that the old 100
    // had not been taken back first.
    EXPECT_DOUBLE_EQ(s->armor, 200.0);
}

TEST_F(BuffTest, DebuffsNeverRaiseAndSlowResistanceShrinksSpeedMaluses) {
    auto slow = buff_spell("Spells/Test/glu", SpellType::DEBUFF, 5.0);
    // Written as a positive number on purpose: a debuff turns it into -30, and 20 % slow
    // resistance then leaves -24. The armour malus is already negative, keeps its sign and is not
    // touched by that resistance.
    slow->set_stat_amount("movement_speed_percent", 30.0);
    auto sunder = buff_spell("Spells/Test/brise", SpellType::DEBUFF, 5.0);
    sunder->set_stat_amount("armor_bonus", -50.0);
    CharacterStats* s = spawn("Monster", [](CharacterStats& st) { st.slow_resistance_percent = 20.0; })->stats;
    s->apply_buff(slow, 1);
    s->apply_buff(sunder, 1);
    EXPECT_NEAR(s->movement_speed_percent, -24.0, 1e-9);
    EXPECT_DOUBLE_EQ(s->armor, -50.0);
}

TEST_F(BuffTest, ExclusiveGroupKeepsTheNewcomer) {
    auto strong = buff_spell("Spells/Test/fort", SpellType::BUFF, 10.0);
    strong->set_stat_amount("damage_bonus", 50.0);
    strong->buff_group = "posture";
    auto weak = buff_spell("Spells/Test/faible", SpellType::BUFF, 10.0);
    weak->set_stat_amount("damage_bonus", 5.0);
    weak->buff_group = "posture";
    CharacterStats* s = spawn("Hero")->stats;
    // The stronger buff goes first so that strength cannot explain the result. The second one
    // shares its group, so the 50 is taken back before the 5 counts; both together would read 55.
    s->apply_buff(strong, 1);
    s->apply_buff(weak, 1);
    ASSERT_EQ(s->get_active_buffs().size(), 1u);
    EXPECT_EQ(s->get_active_buffs()[0].spell, weak);
    EXPECT_DOUBLE_EQ(s->damage_bonus, 5.0);
}

TEST_F(BuffTest, VitalityBuffEndingNeverKills) {
    auto spell = buff_spell("Spells/Test/robustesse", SpellType::BUFF, 1.0);
    spell->set_stat_amount("vitality_bonus", 200.0);
    // Regeneration is off so that the final vitality is exactly the floor of 1, with nothing added
    // during the run.
    CharacterStats* s = spawn("Hero", [](CharacterStats& st) { st.vitality_regen = 0.0; })->stats;
    s->apply_buff(spell, 1);
    EXPECT_DOUBLE_EQ(s->vitality, 300.0);
    // Vitality falls from 300 to 50. When the buff ends, taking 200 away would give -150, so the
    // pool stops at 1 while the maximum returns to 100.
    s->take_damage(250.0);
    run(1.1);
    EXPECT_DOUBLE_EQ(s->max_vitality, 100.0);
    EXPECT_DOUBLE_EQ(s->vitality, 1.0);
    EXPECT_FALSE(s->is_dead);
}

TEST_F(BuffTest, DeadUnitsFreezeTheirBuffsAndTakeNoNewOnes) {
    auto spell = buff_spell("Spells/Test/garde", SpellType::BUFF, 10.0);
    spell->set_stat_amount("armor_bonus", 10.0);
    auto other = buff_spell("Spells/Test/autre", SpellType::BUFF, 10.0);
    other->set_stat_amount("armor_bonus", 10.0);
    CharacterStats* s = spawn("Hero")->stats;
    s->apply_buff(spell, 1);
    s->kill_self();
    // Twice the buff's duration passes, yet the remaining time stays at 10 because the countdown
    // stops on a dead unit. The armour of 10 at the end shows that the old buff still counts and
    // the new one was refused.
    run(20.0, 0.5);
    ASSERT_EQ(s->get_active_buffs().size(), 1u);
    EXPECT_DOUBLE_EQ(s->get_active_buffs()[0].remaining, 10.0);
    s->apply_buff(other, 1);
    EXPECT_EQ(s->get_active_buffs().size(), 1u);
    EXPECT_DOUBLE_EQ(s->armor, 10.0);
}

TEST_F(BuffTest, OnlyTheStrongestSlowCounts) {
    CharacterStats* s = spawn("Monster")->stats;
    int changes = 0;
    s->stats_changed.connect([&] { ++changes; });
    s->apply_slow(40.0, 2.0);
    // Weaker but longer: it is kept in the background and changes nothing yet, so the signal count
    // stays at 1.
    s->apply_slow(25.0, 4.0);
    EXPECT_DOUBLE_EQ(s->movement_speed_percent, -40.0);
    EXPECT_EQ(changes, 1);
    // Same strength with a shorter time. It must neither raise a signal nor cut the first slow
    // short.
    s->apply_slow(40.0, 1.0);
    EXPECT_EQ(changes, 1);
    // At 2.05 seconds the 40 % slow has run out and the 25 % one takes over. At 4.05 that one is
    // over too, and the speed is back to exactly 0.
    run(2.05);
    EXPECT_DOUBLE_EQ(s->movement_speed_percent, -25.0);
    run(2.0);
    EXPECT_DOUBLE_EQ(s->movement_speed_percent, 0.0);
    // Zero and negative strengths are ignored; a negative one let through would act as a speed
    // bonus.
    s->apply_slow(0.0, 5.0);
    s->apply_slow(-10.0, 5.0);
    EXPECT_DOUBLE_EQ(s->applied_slow(), 0.0);
}

TEST_F(BuffTest, SlowsPastAHundredStopTheUnitWithoutReversingIt) {
    CharacterStats* s = spawn("Monster")->stats;
    // The strength is capped at 100 when read back, which gives a speed factor of 0 and not -1.5.
    s->apply_slow(250.0, 1.0);
    EXPECT_DOUBLE_EQ(s->applied_slow(), 100.0);
    EXPECT_DOUBLE_EQ(s->movement_speed_factor(), 0.0);
    auto glue = buff_spell("Spells/Test/glu", SpellType::DEBUFF, 5.0);
    glue->set_stat_amount("movement_speed_percent", 80.0);
    // The slow of 100 and the debuff of 80 add up to 180 %, and the factor still stops at 0. Once
    // the slow ends after a second, the debuff alone leaves 0.2.
    s->apply_buff(glue, 1);
    EXPECT_DOUBLE_EQ(s->movement_speed_factor(), 0.0);
    run(1.1);
    EXPECT_NEAR(s->movement_speed_factor(), 0.2, 1e-9);
}

TEST_F(BuffTest, SlowExpiryOutlivesDeathButNotTheUnit) {
    TestUnit* unit = spawn("Monster");
    unit->stats->apply_slow(50.0, 1.0);
    unit->stats->kill_self();
    // Unlike the buffs of a dead unit, which freeze, a slow keeps running out after death.
    run(1.1);
    EXPECT_DOUBLE_EQ(unit->stats->movement_speed_percent, 0.0);
    TestUnit* gone = spawn("Gone");
    gone->stats->apply_slow(50.0, 1.0);
    gone->delete_later();
    run(1.5);  // the timer fires after the unit is freed: nothing to touch
    SUCCEED();
}

TEST_F(BuffTest, KnockbackShortenedByResistanceWallsAndTraps) {
    TestUnit* unit = spawn("Monster", [](CharacterStats& s) { s.knockback_resistance_percent = 30.0; });
    unit->set_position({0.0, 0.0});
    // A resistance of 30 % leaves 70 of the push of 100.
    unit->stats->apply_knockback({100.0, 0.0});
    EXPECT_NEAR(unit->position().x, 70.0, 1e-9);

    services->wall = true;
    // Resistance is cleared so that the shorter distance, 50 of 100, comes from the wall alone.
    unit->stats->knockback_resistance_percent = 0.0;
    unit->set_position({0.0, 0.0});
    unit->stats->apply_knockback({0.0, 100.0});
    EXPECT_NEAR(unit->position().y, 50.0, 1e-9);

    services->wall = false;
    // The trap lies on the path, 30 along a push of 100. The unit stops on it instead of passing
    // over, and the trap is sprung once, not at each step of the movement.
    services->trap = Vec2{30.0, 0.0};
    unit->set_position({0.0, 0.0});
    unit->stats->apply_knockback({100.0, 0.0});
    EXPECT_NEAR(unit->position().x, 30.0, 1e-9);
    EXPECT_EQ(services->traps_sprung, 1);
}

TEST_F(BuffTest, BossBarMergesTimedEffectsWithBuffs) {
    TestUnit* boss = spawn("Boss");
    // Group membership has to come before the effects: a timed effect noted on a unit outside the
    // group is not kept, as the plain unit at the end shows.
    boss->add_to_group("bosses");
    auto frost = buff_spell("Spells/Test/givre", SpellType::BUFF, 3.0);
    frost->set_stat_amount("armor_bonus", 5.0);
    auto shield = buff_spell("Spells/Test/bouclier", SpellType::BUFF, 8.0);
    shield->set_stat_amount("armor_bonus", 50.0);
    auto unnamed = buff_spell("", SpellType::BUFF, 8.0);
    unnamed->set_stat_amount("armor_bonus", 1.0);
    // The slow names frost as its source, and the frost buff follows with 3 seconds. Both share
    // one path, so they make one entry, which keeps the longer time of 5 seconds and the flag set
    // by the slow.
    boss->stats->apply_slow(30.0, 5.0, frost);
    boss->stats->apply_buff(frost, 1);
    boss->stats->apply_buff(shield, 1);
    boss->stats->apply_buff(unnamed, 1);
    Variant entries = boss->stats->build_effect_entries();
    // One slow and three buffs give two entries: the two frost effects merge and the buff called
    // unnamed is left out.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0][0], "Spells/Test/givre");
    EXPECT_NEAR(entries[0][1].get<double>(), 5.0, 1e-9);
    EXPECT_EQ(entries[0][3], true);
    EXPECT_EQ(entries[1][0], "Spells/Test/bouclier");
    EXPECT_EQ(entries[1][3], false);
    // A plain unit keeps no timed effects.
    TestUnit* plain = spawn("Plain");
    plain->stats->note_timed_effect(frost, 5.0);
    EXPECT_TRUE(plain->stats->build_effect_entries().empty());
}

TEST_F(BuffTest, StatBlockRoundTripAndLevelSignals) {
    CharacterStats* server = spawn("Server")->stats;
    server->level = 6;
    server->xp = 50;
    server->armor = 321.0;
    server->max_vitality = 150.0;
    Variant block = server->get_stat_block();
    EXPECT_EQ(block.size(), CharacterStats::MIRRORED_STATS.size());
    EXPECT_FALSE(block.contains("damage_dealt_percent"));

    CharacterStats* owner = spawn("Owner")->stats;
    // The owner is one level behind the server, so the block has to produce both a gain and a
    // level change.
    owner->level = 5;
    owner->xp = 100;
    std::vector<std::string> events;
    owner->xp_gained.connect([&](int64_t a) { events.push_back("gained " + std::to_string(a)); });
    owner->leveled_up.connect([&](int64_t l) { events.push_back("level " + std::to_string(l)); });
    owner->xp_changed.connect(
        [&](int64_t x, int64_t n) { events.push_back("xp " + std::to_string(x) + "/" + std::to_string(n)); });
    owner->apply_stat_block(block);
    EXPECT_EQ(owner->level, 6);
    EXPECT_DOUBLE_EQ(owner->armor, 321.0);
    // The gain spans the level boundary: what was still needed to finish level 5, plus the 50
    // already earned in level 6. The expected order is gain, new experience, then level.
    const int64_t gained = CharacterStats::xp_for_level(5) - 100 + 50;
    EXPECT_EQ(events,
              (std::vector<std::string>{"gained " + std::to_string(gained),
                                        "xp 50/" + std::to_string(CharacterStats::xp_for_level(6)), "level 6"}));
    // Forged or broken blocks: levels clamped, wrong types and foreign keys ignored.
    owner->apply_stat_block(Variant{{"level", 900}, {"xp", -40}, {"armor", "beaucoup"}, {"vitality", 1}});
    EXPECT_EQ(owner->level, 100);
    EXPECT_EQ(owner->xp, 0);
    EXPECT_DOUBLE_EQ(owner->armor, 321.0);
    // An empty block must be accepted; the check is simply that the call returns.
    owner->apply_stat_block(Variant::object());
}

TEST_F(BuffTest, MirrorEntriesSkipMissingSpells) {
    velmora::test::FixtureDataRoot root;
    // The spell file is written into a temporary data root, and the lookup goes through that
    // root's own cache, handed over as the second argument.
    root.write("Spells/Test/force", Variant{{"resource_type", "SpellData"}, {"spell_type", "BUFF"}});
    CharacterStats* s = spawn("Owner")->stats;
    s->apply_mirror_buffs(Variant::array({Variant::array({"Spells/Test/force", 4.5}),
                                          Variant::array({"Spells/Test/absent", 3.0, {{"armor_bonus", 5}}, true}),
                                          Variant::array({"Spells/Test/force"}), 17}),
                          root.cache);
    // One of four entries survives. The second names a spell with no file, the third has no
    // remaining time and the fourth is a plain number. The survivor came without amounts or flag,
    // so those stay empty and false.
    ASSERT_EQ(s->get_active_buffs().size(), 1u);
    const auto& entry = s->get_active_buffs()[0];
    EXPECT_DOUBLE_EQ(entry.remaining, 4.5);
    EXPECT_TRUE(entry.amounts.empty());
    EXPECT_TRUE(entry.display_amounts.empty());
    EXPECT_FALSE(entry.malus);
    // Mirrored entries count down on the client's own clock: 4.5 seconds are over after 5.
    run(5.0);
    EXPECT_TRUE(s->get_active_buffs().empty());
}

}  // namespace
