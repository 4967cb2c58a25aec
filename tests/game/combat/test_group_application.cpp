// Group application and the on-hit chain: melee and ranged hits, criticals against
// resistance, execute, life steal, the on-hit self spell scaled by the foes touched,
// knockbacks and pulls, slows and poisons with their stack cap.
#include <cmath>

#include "caster_fixture.hpp"

namespace velmora::test {
namespace {

using game::PlayerSpellCaster;
using game::SpellType;

// Drives apply_to_group directly on the caster, so no cast, flight time or cooldown stands between
// a roll and the result a test checks.
class GroupApplicationTest : public CasterTest {
protected:
    // Fills the arguments these tests never vary. Call sites write the roll in braces: the amount
    // first, then the critical flag and the critical multiplier, as in {200.0, true, 2.0}.
    void hit(FixtureBody* me, const game::SpellRef& s, engine::Vec2 at, PlayerSpellCaster::Roll roll) {
        me->caster->apply_to_group(roll, at, true, false, s, 1.0);
    }
};

TEST_F(GroupApplicationTest, MeleeUpTo150PixelsRangedBeyond) {
    FixtureBody* me = caster_at();
    me->stats->melee_damage_bonus_percent = 100.0;
    FixtureBody* melee = dummy({150.0, 0.0});
    FixtureBody* ranged = dummy({0.0, 151.0});
    auto s = spell();
    // With a radius of 10 each hit reaches only the dummy it is aimed at. Exactly 150 px still
    // counts as melee and gets the 100 % bonus, 100 to 200; at 151 px the bonus does not apply.
    s->aoe_radius = 10.0;
    hit(me, s, {150.0, 0.0}, {100.0});
    hit(me, s, {0.0, 151.0}, {100.0});
    EXPECT_NEAR(lost(melee), 200.0, 1e-6);
    EXPECT_NEAR(lost(ranged), 100.0, 1e-6);
}

TEST_F(GroupApplicationTest, CriticalIsHalvedByHalfResistance) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({10.0, 0.0});
    target->stats->crit_resistance_percent = 50.0;
    // The roll already contains the critical: 200 at a multiplier of 2 is a base of 100 plus 100
    // extra. Resistance of 50 % takes half of the extra part only, so 100 + 50 = 150.
    hit(me, spell(), {10.0, 0.0}, {200.0, true, 2.0});
    EXPECT_NEAR(lost(target), 150.0, 1e-6);
}

TEST_F(GroupApplicationTest, ExecuteCountsTheVitalityBeforeTheHit) {
    // The second target would drop from 210 to 110 and so under the threshold. A check made after
    // the hit would give it the bonus too; the expected 100 shows that the earlier vitality
    // decides.
    for (auto [vitality, expected] : {std::pair{200.0, 150.0}, {210.0, 100.0}}) {
        FixtureBody* me = caster_at();
        FixtureBody* target = dummy({10.0, 0.0});
        target->stats->vitality = vitality;
        auto s = spell();
        s->execute_threshold_percent = 20.0;
        s->execute_bonus_percent = 50.0;
        hit(me, s, {10.0, 0.0}, {100.0});
        EXPECT_NEAR(vitality - target->stats->vitality, expected, 1e-6) << vitality;
        // Both units leave the tree, otherwise the next pass would find the old target on the same
        // spot.
        me->get_parent()->remove_child(me);
        target->get_parent()->remove_child(target);
    }
}

TEST_F(GroupApplicationTest, OnHitSelfSpellScalesWithTheFoesTouched) {
    FixtureBody* me = caster_at();
    me->stats->buff_power_bonus_percent = 20.0;
    for (double y : {0.0, 10.0, -10.0}) dummy({10.0, y});
    dummy({10.0, 5.0}, 0.0)->stats->is_dead = true;  // a corpse touches nothing
    auto self_buff = spell(SpellType::BUFF, 0.0, "Spells/test/rage");
    self_buff->set_stat_amount("armor_bonus", 10.0);
    // The hit itself deals nothing, yet each living foe in the area still counts as touched.
    auto s = spell(SpellType::DAMAGE, 0.0);
    s->on_hit_self_spell = self_buff;
    hit(me, s, {10.0, 0.0}, {0.0});
    // 3 × (100 + 20) − 100 = 260 % more: 3.6 times the amount.
    EXPECT_NEAR(me->stats->armor, 36.0, 1e-9);
}

TEST_F(GroupApplicationTest, LifeStealComesOnlyFromLivingTargets) {
    FixtureBody* me = caster_at();
    me->stats->vitality = 100.0;
    FixtureBody* corpse = dummy({10.0, 0.0});
    corpse->stats->is_dead = true;
    auto s = spell();
    s->life_steal_percent = 50.0;
    hit(me, s, {10.0, 0.0}, {100.0});
    EXPECT_NEAR(me->stats->vitality, 100.0, 1e-9);
    // The corpse still lies on the same spot, so the second hit covers both. Only the living dummy
    // feeds the caster: 100 + 50 % of 100 = 150.
    dummy({10.0, 0.0});
    hit(me, s, {10.0, 0.0}, {100.0});
    EXPECT_NEAR(me->stats->vitality, 150.0, 1e-6);
}

TEST_F(GroupApplicationTest, KilledTargetGetsNoSlowOrKnockback) {
    FixtureBody* me = caster_at();
    FixtureBody* weak = dummy({10.0, 0.0}, 50.0);
    // Stands in the same area and survives, which proves that the spell does slow and push; the
    // unmoved weak target is then due to its death alone.
    FixtureBody* strong = dummy({10.0, 10.0});
    auto s = spell();
    s->slow_percent = 40.0;
    s->knockback_distance = 100.0;
    hit(me, s, {10.0, 0.0}, {100.0});
    EXPECT_TRUE(weak->stats->is_dead);
    EXPECT_NEAR(weak->global_position().x, 10.0, 1e-9);
    EXPECT_EQ(weak->stats->applied_slow(), 0.0);
    EXPECT_GT(strong->global_position().x, 50.0);
    EXPECT_NEAR(strong->stats->applied_slow(), 40.0, 1e-9);
}

TEST_F(GroupApplicationTest, PullStopsAGapShortOfItsOrigin) {
    // The stopping point is accepted within a band, so the pull is repeated to sample it more than
    // once.
    for (int i = 0; i < 20; ++i) {
        FixtureBody* me = caster_at();
        FixtureBody* target = dummy({100.0, 0.0});
        auto s = spell(SpellType::DAMAGE, 0.0);
        s->aoe_radius = 150.0;
        // A negative distance pulls. 200 px is more than the 100 px available, so the gap decides
        // where the target stops: it ends 12 to 30 px from the origin, having moved 70 to 88 px.
        s->knockback_distance = -200.0;
        hit(me, s, {100.0, 0.0}, {0.0});
        const double moved = 100.0 - target->global_position().x;
        EXPECT_GE(moved, 70.0 - 1e-9);
        EXPECT_LE(moved, 88.0 + 1e-9);
        me->get_parent()->remove_child(me);
        target->get_parent()->remove_child(target);
    }
}

TEST_F(GroupApplicationTest, PoisonsTickStackAndStopAtTheCap) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({10.0, 0.0}, 100000.0);
    auto s = spell(SpellType::DAMAGE, 0.0);
    s->poison_damage_min = s->poison_damage_max = 2.0;
    s->poison_duration = 5.0;
    s->poison_tick_interval = 1.0;
    hit(me, s, {10.0, 0.0}, {0.0});
    run(5.5, 0.25);
    EXPECT_NEAR(lost(target), 10.0, 1e-6);  // five ticks at 1, 2, 3, 4 and 5 s
    EXPECT_EQ(me->caster->poison_stacks(s.get(), target), 0);

    // Thirty applications in the same instant go past the cap, and the surplus adds no stacks.
    for (int i = 0; i < 30; ++i) hit(me, s, {10.0, 0.0}, {0.0});
    EXPECT_EQ(me->caster->poison_stacks(s.get(), target), PlayerSpellCaster::MAX_POISON_STACKS);
    // Long enough for one tick of each stack and too short for a second, so the loss grows by 2
    // per stack on top of the earlier 10.
    run(1.1, 0.25);
    EXPECT_NEAR(lost(target), 10.0 + 2.0 * PlayerSpellCaster::MAX_POISON_STACKS, 1e-6);
}

}  // namespace
}  // namespace velmora::test
