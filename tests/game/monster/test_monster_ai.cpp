// The monster brain: whom it fights and when, what it casts and where, how it gives up,
// walks home, keeps its pack and follows its summoner.
#include <cmath>

#include "game/combat/character_stats.hpp"
#include "monster_fixture.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;
using game::SpellType;

class MonsterAITest : public MonsterTest {};

// The spell reaches 200 px, further than the 150 px aggro range. At 160 px the foe could still be
// hit, so it is the aggro range that ends the fight.
TEST_F(MonsterAITest, ASoloMonsterFightsAFoeWithinItsAggroRangeAndTurnsIdleWhereItStandsWhenTheFoeStepsOut) {
    game::Monster* m = monster(1, {0, 0}, {spell(SpellType::DAMAGE, 200.0)});
    Foe* target = foe("Joueur", {140, 0});
    EXPECT_DOUBLE_EQ(m->ai()->aggro_range, 150.0);
    run(0.2);
    ASSERT_FALSE(caster(m)->casts.empty());
    EXPECT_EQ(caster(m)->casts.back().slot, 0);
    EXPECT_EQ(caster(m)->casts.back().point, Vec2(140, 0));
    EXPECT_TRUE(m->ai()->is_fighting());

    target->set_position({160, 0});
    // Counted after the foe has stepped out and before time runs on, so a single late cast would
    // change the number.
    const size_t casts = caster(m)->casts.size();
    run(2.5);
    EXPECT_EQ(caster(m)->casts.size(), casts);
    EXPECT_FALSE(m->ai()->is_fighting());
    EXPECT_FALSE(m->ai()->returning_home);
    EXPECT_FALSE(m->moving);
}

// At 400 px the archer is outside both the aggro range and the 50 px spell, so the hit alone can
// start the chase.
TEST_F(MonsterAITest, AHitFromAfarIsChasedThenDroppedAfterTheTimeoutAndASoloMonsterWalksHome) {
    game::Monster* m = monster(1, {0, 0}, {spell(SpellType::DAMAGE, 50.0)});
    Foe* attacker = foe("Archer", {400, 0});
    run(0.05);
    m->stats()->take_damage(1.0, attacker);
    run(0.75);
    EXPECT_TRUE(m->ai()->forced_aggro);
    // At 200 px/s, 0.75 s covers about 150 px; the bound of 100 leaves slack for the start.
    EXPECT_GT(m->position().x, 100.0);  // chasing while a spell is ready

    // Nothing ready: it stands and waits, still forced, until the timeout runs out.
    caster(m)->cooldowns[0] = 1000.0;
    run(0.1);
    const Vec2 stood = m->position();
    EXPECT_FALSE(m->moving);
    // More than 150 px still separates the two, so the aggro range cannot be what holds the
    // monster here; the forced state does.
    EXPECT_GT(attacker->position().distance_to(stood), 150.0);
    // Counted from the hit, 0.75 + 0.1 + 28 = 28.85 s have passed after this run and 31.35 s after
    // the next one, so the timeout has to fall between the two.
    run(28.0);
    EXPECT_TRUE(m->ai()->forced_aggro);
    run(2.5);
    EXPECT_FALSE(m->ai()->forced_aggro);
    // It stood more than 150 px short of x = 400, so less than 250 px remain to walk and 15 s is
    // ample. Any spot within HOME_REACHED counts as home.
    run(15.0);
    EXPECT_FALSE(m->ai()->returning_home);
    EXPECT_LE(m->position().length(), game::MonsterAI::HOME_REACHED);
}

// Slots follow the order of the spell list: the heal is slot 0 and the damage spell slot 1.
TEST_F(MonsterAITest, SpellChoiceSkipsCoolingSlotsHealsTheWoundedFirstAndWaitsWhenNothingIsReady) {
    auto heal = spell(SpellType::HEAL, 300.0, "Spells/Monsters/test/soin");
    auto hit = spell(SpellType::DAMAGE, 200.0);
    game::Monster* healer = monster(1, {0, 0}, {heal, hit});
    game::Monster* ally = monster(2, {100, 0});
    foe("Joueur", {120, 0});
    run(0.05);

    struct Case {
        double ally_share;
        double heal_cooldown;
        int slot;
    };
    // An ally at 70 % gets the heal and one at 80 % does not, so the limit lies between them. In
    // the third case the ally is at half, but the heal has 3 s left to cool and the damage spell
    // takes its place.
    for (const Case& c : {Case{0.7, 0.0, 0}, Case{0.8, 0.0, 1}, Case{0.5, 3.0, 1}}) {
        SCOPED_TRACE(c.ally_share);
        ally->stats()->vitality = 100.0 * c.ally_share;
        caster(healer)->cooldowns[0] = c.heal_cooldown;
        EXPECT_EQ(healer->ai()->choose_spell(120.0, {120, 0}), c.slot);
        if (c.slot == 0) {
            // choose_spell receives the foe's position, yet a heal aims at the wounded ally; the
            // chosen point is read back through pending_cast_pos.
            EXPECT_EQ(healer->ai()->pending_cast_pos(), ally->position());
        }
    }

    // Every slot cooling down with a foe in range: no cast, no walk.
    caster(healer)->cooldowns = {{0, 5.0}, {1, 5.0}};
    caster(healer)->casts.clear();
    // Set by hand so that the stop checked below has to come from the AI.
    healer->moving = true;
    run(0.3);
    EXPECT_TRUE(caster(healer)->casts.empty());
    EXPECT_FALSE(healer->moving);
}

TEST_F(MonsterAITest, AnActiveBuffIsRecastOnlyNearItsEndAndSummonsAlternateSides) {
    auto buff = spell(SpellType::BUFF, 200.0, "Spells/Monsters/test/rage");
    buff->buff_duration = 10.0;
    auto summon = spell(SpellType::SUMMON, 100.0, "Spells/Monsters/test/appel");
    game::Monster* m = monster(1, {0, 0}, {buff});
    run(0.05);
    m->stats()->apply_buff(buff, 1);
    ASSERT_FALSE(m->stats()->get_active_buffs().empty());
    // The time left is written directly instead of waiting out the 10 s. With 2.0 s left the buff
    // still blocks its own recast, with 1.5 s it no longer does.
    for (auto [left, castable] : {std::pair{2.0, false}, std::pair{1.5, true}}) {
        m->stats()->get_active_buffs()[0].remaining = left;
        EXPECT_EQ(m->ai()->choose_spell(50.0, {50, 0}) == 0, castable) << left;
    }

    // The new list replaces the buff, so slot 0 now means the summon.
    m->ai()->spells = {summon};
    std::vector<double> angles;
    for (int i = 0; i < 3; ++i) {
        // The foe is 500 px away, five times the summon's range of 100, and the spell is chosen
        // all the same: the distance to the foe does not hold a summon back.
        ASSERT_EQ(m->ai()->choose_spell(500.0, {500, 0}), 0);
        const Vec2 aim = m->ai()->pending_cast_pos();
        EXPECT_NEAR(aim.length(), game::MonsterAI::SUMMON_SPAWN_OFFSET, 1e-9);
        // The monster stands at the origin and the foe lies along +x, so the angle of the aim is
        // also its turn away from the foe.
        angles.push_back(std::atan2(aim.y, aim.x) * 180.0 / M_PI);
    }
    EXPECT_NEAR(angles[0], -70.0, 1e-9);
    EXPECT_NEAR(angles[1], 70.0, 1e-9);
    EXPECT_NEAR(angles[2], -70.0, 1e-9);
}

TEST_F(MonsterAITest, HittingOnePackMemberForcesThePackAndTheLowestLivingIdLeads) {
    game::Monster* twelve = monster(12, {0, 0});
    game::Monster* nine = monster(9, {30, 0});
    game::Monster* other_pack = monster(20, {60, 0});
    for (game::Monster* m : {twelve, nine}) {
        m->ai()->pack_id = "spawn_9";
        m->ai()->pack_follow = true;
    }
    other_pack->ai()->pack_id = "spawn_20";
    Foe* hitter = foe("Joueur", {2000, 0});
    run(0.05);
    // Ids compare as numbers: 9 comes before 12, while as text "12" would sort first.
    EXPECT_EQ(twelve->ai()->find_pack_leader(), nine);
    EXPECT_EQ(nine->ai()->find_pack_leader(), nine);

    twelve->stats()->take_damage(1.0, hitter);
    // No frame runs between the hit and these checks, so the alert has to reach the pack inside
    // take_damage itself.
    EXPECT_TRUE(twelve->ai()->forced_aggro);
    EXPECT_TRUE(nine->ai()->forced_aggro);
    EXPECT_FALSE(other_pack->ai()->forced_aggro);

    nine->stats()->take_damage(1.0e6, hitter);
    run(0.05);
    // The survivor leads itself: a leader is never its own follower, so it can walk home.
    EXPECT_EQ(twelve->ai()->find_pack_leader(), twelve);
}

TEST_F(MonsterAITest, AFollowerThatSeesAFoeAlertsItsWholePack) {
    game::Monster* scout = monster(1, {0, 0}, {spell(SpellType::DAMAGE, 50.0)});
    game::Monster* mate = monster(2, {1000, 0});
    for (game::Monster* m : {scout, mate}) {
        m->ai()->pack_id = "spawn_1";
        m->ai()->pack_follow = true;
    }
    // The foe is 140 px from the scout but 860 px from its mate, which can therefore learn of it
    // only through the pack.
    foe("Joueur", {140, 0});
    run(0.1);
    EXPECT_TRUE(scout->ai()->forced_aggro);
    EXPECT_TRUE(mate->ai()->forced_aggro);
}

TEST_F(MonsterAITest, ASummonStaysOnItsLeash) {
    Foe* master = foe("Invocateur", {0, 0});
    struct Case {
        double distance;
        bool jumps;
        bool walks;
    };
    // Three bands around the master: at 520 px the summon is moved at once, at 300 px it walks, at
    // 50 px it stays put.
    for (const Case& c : {Case{520, true, false}, Case{300, false, true}, Case{50, false, false}}) {
        SCOPED_TRACE(c.distance);
        // The id comes from the distance (620, 400, 150), which keeps the three summons apart.
        game::Monster* s = monster(100 + static_cast<int>(c.distance), {c.distance, 0}, {}, "allies");
        s->ai()->summoner = master;
        s->moving = false;
        tree.process_frame(0.05);
        if (c.jumps) {
            EXPECT_NEAR(s->position().length(), s->ai()->leash_range / 2.0, 1e-6);
        } else {
            // The walking case is still at 300 px too: this frame sets `moving`, and the first
            // step comes later.
            EXPECT_NEAR(s->position().x, c.distance, 1e-9);
        }
        EXPECT_EQ(s->moving, c.walks);
        // The deletion is deferred, so an empty frame follows to free this summon before the next
        // case makes its own.
        s->delete_later();
        tree.process_frame(0.0);
    }
}

TEST_F(MonsterAITest, InvisibleFoesAreNeverChosenAndAFocusThatVanishesIsForgotten) {
    game::Monster* m = monster(1, {0, 0}, {spell(SpellType::DAMAGE, 200.0)});
    // The hidden foe is the nearer one, so choosing the other at 120 px shows that invisibility
    // outweighs distance.
    Foe* hidden = foe("Ombre", {50, 0});
    Foe* seen = foe("Joueur", {120, 0});
    hidden->stats->invisibility = 1.0;
    run(0.05);
    EXPECT_EQ(m->ai()->find_target(), seen);
    seen->stats->invisibility = 1.0;
    run(0.05);
    EXPECT_EQ(m->ai()->find_target(), nullptr);
}

TEST_F(MonsterAITest, KillingAPlayersSummonTurnsTheMonsterOnTheSummoner) {
    game::Monster* m = monster(1, {0, 0}, {spell(SpellType::DAMAGE, 200.0)});
    Foe* player = foe("Joueur", {600, 0});
    game::Monster* pet = monster(2, {100, 0}, {}, "allies");
    pet->ai()->summoner = player;
    run(0.1);
    EXPECT_EQ(m->ai()->last_foe(), pet);

    // Passing the monster as the attacker credits it with the kill. The focus then goes to the
    // pet's summoner, although 600 px is far outside the aggro range.
    pet->stats()->take_damage(1.0e6, m);
    run(0.1);
    EXPECT_EQ(m->ai()->focus(), player);
    EXPECT_TRUE(m->ai()->forced_aggro);
    // A nearer visible foe still comes first while the focus lives.
    Foe* near = foe("Voisin", {100, 0});
    run(0.05);
    EXPECT_EQ(m->ai()->find_target(), near);
}

}  // namespace
}  // namespace velmora::test
