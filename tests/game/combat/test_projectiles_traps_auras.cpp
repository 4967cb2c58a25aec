// What a cast leaves in the world: projectile fans and their hits, traps and their
// arming, cap and ends, auras and their ticks, refresh and ends.
#include <cmath>
#include <numbers>

#include "caster_fixture.hpp"
#include "game/combat/aura.hpp"
#include "game/combat/projectile.hpp"
#include "game/combat/trap.hpp"

namespace velmora::test {
namespace {

using game::DeliveryMode;
using game::PlayerSpellCaster;
using game::Projectile;
using game::SpellType;

class PlacedSpellTest : public CasterTest {
protected:
    // Returns live projectiles in the order they were added to the root, which the fan test
    // depends on. Nodes queued for deletion are still in the tree and have to be skipped.
    std::vector<Projectile*> projectiles() {
        std::vector<Projectile*> out;
        for (int i = 0; i < tree.root()->child_count(); ++i)
            if (auto* p = dynamic_cast<Projectile*>(tree.root()->child(i)); p && !p->is_queued_for_deletion())
                out.push_back(p);
        return out;
    }
    // The small radius of 5 keeps a hit to the unit struck, unless a test widens it.
    static std::shared_ptr<game::SpellData> missile(int count, double spread) {
        auto s = spell(SpellType::DAMAGE, 10.0);
        s->delivery_mode = DeliveryMode::PROJECTILE;
        s->projectile_count = count;
        s->projectile_spread_angle = spread;
        s->aoe_radius = 5.0;
        return s;
    }
};

TEST_F(PlacedSpellTest, FansSpreadAsDesigned) {
    struct Case {
        int count;
        double spread;
        std::vector<double> degrees;
    };
    // A full circle divides by the count: 360 / 5 = 72 degrees, with 216 and 288 read as -144 and
    // -72. A narrower fan divides by the count less one and starts half the count, rounded down,
    // before the aim: four at 60 degrees step by 20 from -40. An even fan therefore leans to one
    // side, with one projectile still on the aim.
    for (const Case& c : {Case{5, 360.0, {0.0, 72.0, 144.0, -144.0, -72.0}}, Case{2, 60.0, {-60.0, 0.0}},
                          Case{4, 60.0, {-40.0, -20.0, 0.0, 20.0}}, Case{3, 0.0, {0.0, 0.0, 0.0}}}) {
        FixtureBody* me = caster_at();
        me->caster->resolve(missile(c.count, c.spread), {100.0, 0.0});
        std::vector<double> degrees;
        for (Projectile* p : projectiles())
            degrees.push_back(std::round(p->direction.angle() * 180.0 / std::numbers::pi));
        EXPECT_EQ(degrees, c.degrees) << c.count << " at " << c.spread;
        // Leftover projectiles would be collected again in the next case.
        for (Projectile* p : projectiles()) p->get_parent()->remove_child(p);
        me->get_parent()->remove_child(me);
    }
}

TEST_F(PlacedSpellTest, VolleyHitsAUnitOnceAndSpreadsItsAreaOnEveryHit) {
    FixtureBody* me = caster_at();
    FixtureBody* in_path = dummy({100.0, 0.0});
    // Without spread the three projectiles follow the same path, so all of them reach the dummy.
    // The loss of 10 instead of 30 comes from the volley rule.
    auto s = missile(3, 0.0);
    s->aoe_radius = 30.0;
    me->caster->resolve(s, {100.0, 0.0});
    run(1.0, 0.02);
    EXPECT_NEAR(lost(in_path), 10.0, 1e-9);

    // Without the volley rule each projectile hits it.
    s->projectile_hit_once_per_volley = false;
    me->caster->resolve(s, {100.0, 0.0});
    run(1.0, 0.02);
    // Three separate hits of 10 on top of the earlier 10.
    EXPECT_NEAR(lost(in_path), 40.0, 1e-9);
}

TEST_F(PlacedSpellTest, DeadUnitsNeitherStopNorAbsorbAProjectile) {
    FixtureBody* me = caster_at();
    FixtureBody* corpse = dummy({100.0, 0.0});
    corpse->stats->is_dead = true;
    FixtureBody* behind = dummy({200.0, 0.0});
    // The aim point is the corpse itself, so the projectile has to fly on past both to reach the
    // unit at 200 px.
    me->caster->resolve(missile(1, 0.0), {100.0, 0.0});
    run(1.0, 0.02);
    EXPECT_NEAR(lost(behind), 10.0, 1e-9);
}

TEST_F(PlacedSpellTest, BareProjectileFliesAtTheDefaultSpeedWhenItsOwnIsNone) {
    FixtureBody* me = caster_at();
    auto s = missile(1, 0.0);
    s->projectile_speed = 0.0;
    me->caster->resolve(s, {100.0, 0.0});
    ASSERT_EQ(projectiles().size(), 1u);
    run(0.1, 0.05);
    ASSERT_EQ(projectiles().size(), 1u);
    // 60 px in 0.1 s is a default speed of 600 px per second. After 0.6 s in total, at most 360 px
    // of flight, the projectile must be gone.
    EXPECT_NEAR(projectiles()[0]->traveled(), 60.0, 1e-6);
    run(0.5, 0.05);
    EXPECT_TRUE(projectiles().empty());
}

TEST_F(PlacedSpellTest, HealProjectileNeverHitsItsCaster) {
    FixtureBody* me = caster_at();
    // The caster is wounded and the projectile starts at its position, so a hit on itself would
    // show as regained vitality.
    me->stats->vitality = 500.0;
    FixtureBody* ally = unit("Ami", false, {100.0, 0.0}, 1000.0);
    ally->stats->vitality = 500.0;
    auto s = missile(1, 0.0);
    s->spell_type = SpellType::HEAL;
    s->heal_min = s->heal_max = 50.0;
    me->caster->resolve(s, {100.0, 0.0});
    run(1.0, 0.02);
    EXPECT_GT(ally->stats->vitality, 500.0);
    EXPECT_NEAR(me->stats->vitality, 500.0, 1e-9);
}

TEST_F(PlacedSpellTest, ProjectileActsOnlyInItsLaunchZone) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({200.0, 0.0});
    me->caster->resolve(missile(1, 0.0), {100.0, 0.0});
    run(0.1, 0.05);
    // The zone changes while the projectile is in flight and before it reaches the target. It then
    // ends without a hit instead of acting for a caster who has left.
    me->current_zone = "Scenes/zone/b";
    run(1.0, 0.05);
    EXPECT_EQ(lost(target), 0.0);
    EXPECT_TRUE(projectiles().empty());
}

class TrapTest : public PlacedSpellTest {
protected:
    static std::shared_ptr<game::SpellData> trap_spell(SpellType type = SpellType::DAMAGE) {
        auto s = spell(type, 40.0);
        s->delivery_mode = DeliveryMode::TRAP;
        return s;
    }
};

TEST_F(TrapTest, ArmsAfterAQuarterSecond) {
    FixtureBody* me = caster_at();
    FixtureBody* foe = dummy({50.0, 0.0});
    me->caster->resolve(trap_spell(), {50.0, 0.0});
    // The foe stands on the trap from the start, so only the arming delay protects it: nothing at
    // 0.2 s, the full 40 by 0.3 s.
    run(0.2, 0.05);
    EXPECT_EQ(lost(foe), 0.0);
    run(0.1, 0.05);
    EXPECT_NEAR(lost(foe), 40.0, 1e-9);
    // A trap that has gone off leaves the caster's list, so it works once.
    EXPECT_TRUE(me->caster->active_traps().empty());
}

TEST_F(TrapTest, KeepsTheFiveNewest) {
    FixtureBody* me = caster_at();
    for (int i = 0; i < 7; ++i) me->caster->resolve(trap_spell(), {10.0 * i, 100.0});
    std::vector<int64_t> ids;
    for (game::Trap* t : me->caster->active_traps()) ids.push_back(t->trap_id);
    // Numbers start at 1 and are not reused. The sixth and seventh traps push out 1 and 2, and the
    // list stays ordered from oldest to newest.
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 4, 5, 6, 7}));
}

TEST_F(TrapTest, HealTrapResolvesOnlyItsAlsoCasts) {
    FixtureBody* me = caster_at();
    FixtureBody* foe = dummy({50.0, 0.0});
    auto s = trap_spell(SpellType::HEAL);
    s->also_cast = {spell(SpellType::DAMAGE, 7.0, "Spells/test/eclat")};
    me->caster->resolve(s, {50.0, 0.0});
    EXPECT_EQ(lost(foe), 0.0);  // also-casts wait for the trigger
    run(0.3, 0.05);
    // Exactly 7: the 40 of the trap's own spell is not dealt, only the additional cast.
    EXPECT_NEAR(lost(foe), 7.0, 1e-9);
}

TEST_F(TrapTest, KnockbackStopsOnTheFirstArmedTrap) {
    FixtureBody* me = caster_at();
    FixtureBody* foe = dummy({0.0, 200.0});
    me->caster->resolve(trap_spell(), {100.0, 200.0});
    // The trap lies on the path but is not armed yet, so it does not stop the movement. The foe
    // itself waits 100 px away and does not set it off while the delay runs.
    EXPECT_EQ(PlayerSpellCaster::first_on_path(&tree, foe, {0.0, 200.0}, {300.0, 200.0}), nullptr);
    run(0.3, 0.05);
    game::Trap* trap = PlayerSpellCaster::first_on_path(&tree, foe, {0.0, 200.0}, {300.0, 200.0});
    ASSERT_NE(trap, nullptr);
    // A path 100 px to the side misses the armed trap.
    EXPECT_EQ(PlayerSpellCaster::first_on_path(&tree, foe, {0.0, 300.0}, {300.0, 300.0}), nullptr);
    // The caster's own side walks over it.
    EXPECT_EQ(PlayerSpellCaster::first_on_path(&tree, me, {0.0, 200.0}, {300.0, 200.0}), nullptr);
}

TEST_F(TrapTest, CasterThatChangesZoneLosesItsTraps) {
    FixtureBody* me = caster_at();
    me->caster->resolve(trap_spell(), {50.0, 300.0});
    me->caster->resolve(trap_spell(), {80.0, 300.0});
    me->current_zone = "Scenes/zone/b";
    // A single frame is enough for both traps to go.
    run(0.05, 0.05);
    EXPECT_TRUE(me->caster->active_traps().empty());
}

class AuraTest : public PlacedSpellTest {
protected:
    // A duration of 0 means the aura has no time limit. The resource path identifies it: aura_for
    // looks it up by that path, and a recast with the same path refreshes it.
    static std::shared_ptr<game::SpellData> aura_spell(SpellType type, double duration) {
        auto s = spell(type, 10.0, "Spells/test/aura");
        s->delivery_mode = DeliveryMode::AURA;
        s->duration = duration;
        s->aoe_radius = 100.0;
        return s;
    }
};

TEST_F(AuraTest, DamageAuraTicksNoFasterThanTheFloor) {
    FixtureBody* me = caster_at();
    FixtureBody* foe = dummy({50.0, 0.0}, 100000.0);
    auto s = aura_spell(SpellType::DAMAGE, 0.0);
    // Asks for a tick every 0.05 s and gets one every 0.2 s. Five ticks of 10 make 50; at the
    // requested pace the foe would lose about four times as much.
    s->tick_interval = 0.05;
    me->caster->resolve(s, {});
    run(1.0, 0.05);
    EXPECT_NEAR(lost(foe), 50.0, 1e-9);  // at 0, 0.2, 0.4, 0.6, 0.8 s

    // A line aura's area stands on its caster and covers nobody.
    FixtureBody* other = unit("Autre", false, {0.0, 500.0});
    FixtureBody* near_other = dummy({0.0, 520.0});
    auto line = aura_spell(SpellType::DAMAGE, 0.0);
    line->resource_path = "Spells/test/ligne";
    line->aoe_shape = game::AoeShape::LINE;
    other->caster->resolve(line, {});
    run(0.5, 0.05);
    EXPECT_EQ(lost(near_other), 0.0);
}

TEST_F(AuraTest, RecastRefreshesAndOldTimerDoesNotCutTheNewAura) {
    FixtureBody* me = caster_at();
    auto s = aura_spell(SpellType::BUFF, 1.0);
    me->caster->resolve(s, {});
    run(0.6, 0.05);
    // Recast at 0.6 s. The first timer would end at 1.0 s, so finding the aura at 1.2 s shows that
    // the old timer no longer counts; the new one ends at 1.6 s, before the last check at 1.7 s.
    me->caster->resolve(s, {});
    run(0.6, 0.05);
    game::Aura* aura = me->caster->aura_for(s->resource_path);
    ASSERT_NE(aura, nullptr);
    // Looking up the path finds one aura at most, so the nodes are counted to prove that the
    // recast left no second one in the tree.
    int auras = 0;
    for (int i = 0; i < tree.root()->child_count(); ++i)
        if (auto* a = dynamic_cast<game::Aura*>(tree.root()->child(i)); a && !a->is_queued_for_deletion()) ++auras;
    EXPECT_EQ(auras, 1);
    run(0.5, 0.05);
    EXPECT_EQ(me->caster->aura_for(s->resource_path), nullptr);
}

TEST_F(AuraTest, BuffOutlastsTheAuraAndEndlessAuraEndsWithItsCaster) {
    FixtureBody* me = caster_at();
    FixtureBody* friend_ = unit("Ami", false, {30.0, 0.0});
    auto s = aura_spell(SpellType::BUFF, 1.0);
    s->set_stat_amount("armor_bonus", 10.0);
    // The buff has its own time of 2 s from its last application. At 1.1 s the aura is over and
    // the armor is still there; at 3.2 s even an application at the aura's very end has run out.
    s->buff_duration = 2.0;
    me->caster->resolve(s, {});
    run(1.1, 0.05);
    EXPECT_EQ(me->caster->aura_for(s->resource_path), nullptr);
    EXPECT_NEAR(friend_->stats->armor, 10.0, 1e-9);
    run(2.1, 0.05);
    EXPECT_NEAR(friend_->stats->armor, 0.0, 1e-9);

    auto endless = aura_spell(SpellType::BUFF, 0.0);
    me->caster->resolve(endless, {});
    run(30.0, 0.5);
    EXPECT_NE(me->caster->aura_for(endless->resource_path), nullptr);
    // Time alone did not end the aura in 30 s; the death of its caster does.
    me->stats->is_dead = true;
    run(0.1, 0.05);
    EXPECT_EQ(me->caster->aura_for(endless->resource_path), nullptr);
}

// Counts the pairs a debuff aura hands to party scaling.
class CountingServices : public game::CombatServices {
public:
    // Replaces the reaction to an interaction with a counter, so the test sees how often the aura
    // reports and no scaling takes place.
    void note_interaction(engine::Node*, game::CharacterStats&) override { ++notes; }
    int notes = 0;
};

TEST_F(AuraTest, DebuffAuraNotesEachFoeOncePerQuarterSecond) {
    FixtureBody* me = caster_at();
    FixtureBody* foe = dummy({30.0, 0.0});
    auto counting = std::make_shared<CountingServices>();
    foe->stats->set_services(counting);
    auto s = aura_spell(SpellType::DEBUFF, 0.0);
    s->set_stat_amount("armor_bonus", 5.0);
    me->caster->resolve(s, {});
    run(1.0, 0.05);  // twenty physics frames
    // Twenty frames pass but only four reports are made, one per 0.25 s, so reporting does not
    // follow the frame rate.
    EXPECT_EQ(counting->notes, 4);
    // The debuff takes the amount away, and repeated application over the second does not stack
    // it: -5, not a multiple.
    EXPECT_NEAR(foe->stats->armor, -5.0, 1e-9);
}

}  // namespace
}  // namespace velmora::test
