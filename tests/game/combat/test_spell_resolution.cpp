// Resolution by type: random draws and their label, echoes, also-casts and their depth
// cap, self damage, damage and heal runs, group buffs, landings and charges.
#include <cmath>

#include "caster_fixture.hpp"
#include "engine/core/log.hpp"

namespace velmora::test {
namespace {

using game::SpellData;
using game::SpellType;

class SpellResolutionTest : public CasterTest {};

TEST_F(SpellResolutionTest, DoubleDrawResolvesTheFaceFourTimes) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({10.0, 0.0});
    auto face = spell(SpellType::DAMAGE, 10.0, "Spells/test/face");
    face->spell_name = "Coup";
    auto draw = spell(SpellType::DAMAGE, 0.0);
    // With a single face to draw from, both reels must show the same one, so the double is certain
    // without fixing the random seed. The draw itself deals 0, and all damage comes from the face.
    draw->tirage = {face};
    draw->tirage_rouleaux = 2;
    std::vector<std::string> labels;
    me->caster->floating_label.connect([&](std::string text, engine::Color) { labels.push_back(text); });
    me->caster->resolve(draw, {10.0, 0.0});
    // Two reels resolve the face once each, and the double counts each twice: 2 x 2 x 10 = 40.
    EXPECT_NEAR(lost(target), 40.0, 1e-9);
    EXPECT_EQ(labels, std::vector<std::string>{"Coup  Coup ×2 !"});

    // One reel never makes a double.
    draw->tirage_rouleaux = 1;
    me->caster->resolve(draw, {10.0, 0.0});
    // The total runs on from the first draw: 40 plus a single 10.
    EXPECT_NEAR(lost(target), 50.0, 1e-9);
    EXPECT_EQ(labels.back(), "Coup");
}

TEST_F(SpellResolutionTest, SelfDamageFaceResolvesAtTheCaster) {
    FixtureBody* me = caster_at();
    FixtureBody* at_caster = dummy({5.0, 0.0});
    FixtureBody* at_point = dummy({250.0, 0.0});
    auto face = spell(SpellType::DAMAGE, 10.0);
    // Any self damage moves the face from the ordered point to the caster. One percent of the
    // caster's 1000 vitality is the 10 it loses, while the dummy beside it takes the face's
    // ordinary 10 damage.
    face->self_damage_percent = 1.0;
    auto draw = spell(SpellType::DAMAGE, 0.0);
    draw->tirage = {face};
    me->caster->resolve(draw, {250.0, 0.0});
    EXPECT_NEAR(lost(at_caster), 10.0, 1e-9);
    EXPECT_EQ(lost(at_point), 0.0);
    EXPECT_NEAR(lost(me), 10.0, 1e-6);
}

TEST_F(SpellResolutionTest, SelfDamageTakesExactlyThePercentageWhateverTheArmour) {
    for (double armor : {0.0, 2500.0, 9000.0}) {
        FixtureBody* me = caster_at();
        me->stats->armor = armor;
        auto s = spell(SpellType::BUFF, 0.0);
        s->self_damage_percent = 10.0;
        // A buff with radius 0 reaches nobody, so the self damage is the only effect left to
        // measure: 10 percent of 1000 is 100 at every armour value.
        s->aoe_radius = 0.0;
        me->caster->resolve(s, {});
        EXPECT_NEAR(lost(me), 100.0, 1e-6) << armor;
        me->get_parent()->remove_child(me);
    }
}

TEST_F(SpellResolutionTest, EchoRepeatsOnceAndNeverEchoesAgain) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({10.0, 0.0});
    auto s = spell(SpellType::DAMAGE, 10.0);
    // At 100 percent the echo is certain, and so would be an echo of the echo if one were allowed.
    // The total must therefore stop at 20.
    s->echo_chance = 100.0;
    me->caster->resolve(s, {10.0, 0.0});
    EXPECT_NEAR(lost(target), 10.0, 1e-9);
    // The echo comes with a delay: after 0.3 seconds the target has still lost only the first 10.
    run(0.3);
    EXPECT_NEAR(lost(target), 10.0, 1e-9);
    run(2.0);
    EXPECT_NEAR(lost(target), 20.0, 1e-9);
}

TEST_F(SpellResolutionTest, NestedCastsStopAtTheDepthCapWithAnErrorLine) {
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({10.0, 0.0});
    // Seven spells, each also casting the next: only the first five resolve.
    std::shared_ptr<SpellData> chain;
    // The chain is built from its tail, so the last link made, maillon6, is the one cast. Each
    // link deals 1, and the five that resolve are maillon6 down to maillon2.
    for (int i = 0; i < 7; ++i) {
        auto link = spell(SpellType::DAMAGE, 1.0, "Spells/test/maillon" + std::to_string(i));
        if (chain) link->also_cast = {chain};
        chain = link;
    }
    engine::LogCapture log;
    me->caster->resolve(chain, {10.0, 0.0});
    EXPECT_NEAR(lost(target), 5.0, 1e-9);
    // The refused sixth link ends the chain, so the seventh is never tried and a single error is
    // logged.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
}

TEST_F(SpellResolutionTest, OverTimeRunsTickAtEveryIntervalBelowTheDuration) {
    struct Case {
        double duration;
        double interval;
        double ticks;
    };
    // Ticks fall on the multiples of the interval below the duration, zero included. For 2.0 and
    // 0.5 these are 0, 0.5, 1.0 and 1.5, which makes four. When the interval equals or exceeds the
    // duration, only the tick at zero remains.
    for (const Case& c : {Case{2.0, 0.5, 4.0}, Case{0.5, 1.0, 1.0}, Case{1.0, 1.0, 1.0}}) {
        FixtureBody* me = caster_at();
        FixtureBody* target = dummy({10.0, 0.0});
        auto s = spell(SpellType::DAMAGE, 10.0);
        s->damage_mode = game::DamageMode::OVER_TIME;
        s->duration = c.duration;
        s->tick_interval = c.interval;
        me->caster->resolve(s, {10.0, 0.0});
        // Runs past the longest duration, so that a tick too many would show in the total.
        run(5.0);
        EXPECT_NEAR(lost(target), 10.0 * c.ticks, 1e-9) << c.duration << " / " << c.interval;
        me->get_parent()->remove_child(me);
        target->get_parent()->remove_child(target);
    }
}

TEST_F(SpellResolutionTest, DoubledHealTickDoublesTheRollNotTheFlatBonus) {
    FixtureBody* me = caster_at();
    me->stats->heal_bonus = 20.0;
    me->stats->vitality = 100.0;
    auto s = spell(SpellType::HEAL, 0.0);
    s->heal_min = s->heal_max = 100.0;
    s->self_only = true;
    // The factor 2 applies to the roll of 100 and the flat bonus of 20 is added once: 220, not
    // 240. Equal minimum and maximum fix the roll, and starting at 100 vitality leaves room for
    // the whole heal.
    me->caster->heal_tick(s, {}, 2.0);
    EXPECT_NEAR(me->stats->vitality, 100.0 + 220.0 * me->stats->heal_dealt_multiplier(), 1e-9);
}

TEST_F(SpellResolutionTest, BuffsReachTheOwnSideDebuffsTheOtherAndRadiusZeroNobody) {
    FixtureBody* me = caster_at();
    FixtureBody* friend_ = unit("Ami", false, {20.0, 0.0});
    // Friend and foe stand on the same spot, so only their side can decide who receives which
    // spell.
    FixtureBody* foe = dummy({20.0, 0.0});
    auto buff = spell(SpellType::BUFF, 0.0, "Spells/test/buff");
    buff->set_stat_amount("armor_bonus", 50.0);
    auto debuff = spell(SpellType::DEBUFF, 0.0, "Spells/test/debuff");
    // The amount is written as a positive number, and the debuff type turns it into a loss: the
    // foe ends at -30.
    debuff->set_stat_amount("armor_bonus", 30.0);
    me->caster->resolve(buff, {10.0, 0.0});
    me->caster->resolve(debuff, {10.0, 0.0});
    EXPECT_NEAR(me->stats->armor, 50.0, 1e-9);
    EXPECT_NEAR(friend_->stats->armor, 50.0, 1e-9);
    EXPECT_NEAR(foe->stats->armor, -30.0, 1e-9);

    auto none = spell(SpellType::BUFF, 0.0, "Spells/test/rien");
    none->set_stat_amount("armor_bonus", 5.0);
    none->aoe_radius = 0.0;
    // Each shape is tried because each has its own area test. A single one that let radius 0
    // through would lift the friend's armour from 50 to 55.
    for (auto shape : {game::AoeShape::CIRCLE, game::AoeShape::CROSS, game::AoeShape::CONE}) {
        none->aoe_shape = shape;
        me->caster->resolve(none, {10.0, 0.0});
    }
    EXPECT_NEAR(friend_->stats->armor, 50.0, 1e-9);
}

TEST_F(SpellResolutionTest, LandingMovesTheCasterAndCastsItsExtrasThere) {
    FixtureBody* me = caster_at();
    FixtureBody* near_landing = dummy({200.0, 0.0});
    auto blast = spell(SpellType::DAMAGE, 25.0, "Spells/test/souffle");
    auto leap = spell(SpellType::DISPLACEMENT, 0.0);
    // The extra spell has to hit at the landing point, 200 away from where the caster stood when
    // the order was given.
    leap->also_cast = {blast};
    me->caster->resolve(leap, {200.0, 0.0});
    EXPECT_NEAR(me->global_position().x, 200.0, 1e-9);
    EXPECT_NEAR(lost(near_landing), 25.0, 1e-9);

    // A dead caster's pending displacement moves nobody.
    me->stats->is_dead = true;
    // The order back to 0 is ignored, so the caster's body stays at 200.
    me->caster->resolve(leap, {0.0, 0.0});
    EXPECT_NEAR(me->global_position().x, 200.0, 1e-9);
}

TEST_F(SpellResolutionTest, ChargeHitsEachFoeBesideItsPathOnce) {
    FixtureBody* me = caster_at();
    FixtureBody* beside = dummy({150.0, 20.0});
    FixtureBody* off_path = dummy({150.0, 80.0});
    auto charge = spell(SpellType::CHARGE, 30.0);
    charge->charge_speed = 300.0;
    // One dummy stands 20 from the path and is within this width, the other stands 80 away and is
    // not.
    charge->charge_hit_width = 60.0;
    me->caster->resolve(charge, {300.0, 0.0});
    // The 300 pixels take one second at this speed. Steps of 0.02 seconds move the caster 6 pixels
    // each, so it passes the near dummy during several steps and must still hit it only once.
    run(1.5, 0.02);
    EXPECT_NEAR(me->global_position().x, 300.0, 1e-9);
    EXPECT_NEAR(lost(beside), 30.0, 1e-9);
    EXPECT_EQ(lost(off_path), 0.0);
    // The caster stays locked for at least the one second that the charge lasts.
    EXPECT_GE(me->lock, 1.0);

    // Half a pixel is no charge at all.
    me->lock = 0.0;
    me->caster->resolve(charge, {300.5, 0.0});
    run(0.2);
    EXPECT_EQ(me->lock, 0.0);
    EXPECT_NEAR(me->global_position().x, 300.0, 1e-9);
}

TEST_F(SpellResolutionTest, SummonsResolveNothingAndSaySoOnce) {
    FixtureBody* me = caster_at();
    auto summon = spell(SpellType::SUMMON, 0.0);
    // One capture spans both calls, so a count of one means that the second summon adds no further
    // notice.
    engine::LogCapture log;
    me->caster->resolve(summon, {});
    me->caster->resolve(summon, {});
    EXPECT_EQ(log.count(engine::LogLevel::Info), 1);
}

}  // namespace
}  // namespace velmora::test
