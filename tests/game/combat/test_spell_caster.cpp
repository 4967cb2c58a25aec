// The cast pipeline: the order of checks, cooldowns and their reduction, the range clamp,
// the server's check of a reported cast with its tolerances, the report's sender and
// numbers, jump spots, and casts that outlive or lose their unit.
#include <cmath>

#include "caster_fixture.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"

namespace velmora::test {
namespace {

using game::PlayerSpellCaster;
using game::SpellType;

// Adds nothing to CasterTest but a suite name, and serves as the base of CastReportTest below.
class SpellCasterTest : public CasterTest {};

TEST_F(SpellCasterTest, ServerToleratesSmallCooldownAndManaGaps) {
    struct Case {
        double cooldown_left;
        double mana;
        bool accepted;
        double mana_after;
    };
    // The spell costs 10 mana. A cooldown with 0.40 seconds left still passes and 0.41 does not.
    // With 9.5 mana the cast passes and the pool stops at 0 instead of going to -0.5, while 8.9 is
    // too far short and stays untouched.
    for (const Case& c : {Case{0.40, 100.0, true, 90.0}, Case{0.41, 100.0, false, 100.0}, Case{0.0, 9.5, true, 0.0},
                          Case{0.0, 8.9, false, 8.9}}) {
        SCOPED_TRACE(testing::Message() << "cooldown " << c.cooldown_left << " mana " << c.mana);
        FixtureBody* me = caster_at();
        me->caster->spells = {spell()};
        me->caster->set_cooldown(0, c.cooldown_left);
        me->stats->mana = c.mana;
        EXPECT_EQ(me->caster->server_cast(0, {10.0, 0.0}), c.accepted);
        EXPECT_NEAR(me->stats->mana, c.mana_after, 1e-9);
        // Casting early does not shorten the spacing of casts.
        if (c.accepted) {
            // The remaining time is added to the new cooldown: a cast accepted 0.40 seconds early
            // leaves 10.40, so a client that casts early every time gains nothing.
            EXPECT_NEAR(me->caster->cooldown_left(0), 10.0 + c.cooldown_left, 1e-9);
        }
        // Takes this row's caster out of the tree, so that the next row starts with a fresh unit
        // and no leftover cooldown or mana.
        me->get_parent()->remove_child(me);
    }
}

TEST_F(SpellCasterTest, UltimateSlotNeedsChargeAndIgnoresItsCooldown) {
    FixtureBody* hero = caster_at();
    hero->ultimate = true;
    // All six slots share one spell object, so slot 5 differs from the others only by its index
    // and by the ultimate flag.
    hero->caster->spells.assign(6, spell(SpellType::DAMAGE, 0.0));
    // A cooldown this long would block any ordinary slot. The cast at full charge further down
    // must succeed in spite of it.
    hero->caster->set_cooldown(5, 50.0);
    // Just short of full charge, both the server's check and the local order must refuse, so there
    // is no tolerance here as there is for cooldown and mana.
    hero->charge = 0.99;
    EXPECT_FALSE(hero->caster->server_cast(5, {}));
    hero->caster->try_cast(5, {});
    EXPECT_TRUE(hero->broadcasts.empty());
    hero->charge = 1.0;
    hero->caster->try_cast(5, {});
    ASSERT_EQ(hero->broadcasts.size(), 1u);
    EXPECT_EQ(hero->charge, 0.0);
    // The ultimate empties the charge, and its own cast must not feed any mana back into it.
    EXPECT_EQ(hero->charged_mana, 0.0);

    // A monster's slot 5 is an ordinary slot.
    FixtureBody* monster = unit("Monster", true, {});
    monster->caster->spells.assign(6, spell(SpellType::DAMAGE, 0.0));
    monster->caster->set_cooldown(5, 1.0);
    monster->caster->try_cast(5, {});
    EXPECT_TRUE(monster->broadcasts.empty());
}

TEST_F(SpellCasterTest, CooldownReductionIsCappedFromAboveOnly) {
    // The base cooldown is 10 seconds. A reduction of 70 percent counts as 50 and gives 5, while
    // -20 is not clamped and lengthens the cooldown to 12.
    for (auto [reduction, expected] : {std::pair{70.0, 5.0}, {-20.0, 12.0}, {0.0, 10.0}}) {
        FixtureBody* me = caster_at();
        me->stats->cooldown_reduction_percent = reduction;
        me->caster->spells = {spell()};
        me->caster->try_cast(0, {});
        EXPECT_NEAR(me->caster->cooldown_left(0), expected, 1e-9) << reduction;
        // Spent mana becomes ultimate charge only for units that have one.
        EXPECT_NEAR(me->stats->mana, 990.0, 1e-9);
        me->get_parent()->remove_child(me);
    }
}

TEST_F(SpellCasterTest, FailedChecksDropTheOrderSilently) {
    FixtureBody* me = caster_at();
    // The list holds two entries: slot 1 exists but is empty and slot 7 lies past the end. Both
    // must be refused without touching a spell.
    me->caster->spells = {spell(), nullptr};
    me->stats->mana = 5.0;
    me->caster->try_cast(0, {});  // not enough mana
    me->caster->try_cast(1, {});  // empty slot
    me->caster->try_cast(7, {});  // no such slot
    // Mana is restored first so that death is the only reason left to refuse the last order.
    me->stats->mana = 100.0;
    me->stats->is_dead = true;  // a corpse on the authority
    me->caster->try_cast(0, {});
    EXPECT_TRUE(me->broadcasts.empty());
    EXPECT_EQ(me->caster->cooldown_left(0), 0.0);
}

TEST_F(SpellCasterTest, PointBeyondReachMovesOntoTheReach) {
    // The caster stands away from the origin so that the clamp is seen to measure from the unit: a
    // reach of 300 from x 100 ends at 400, not at 300.
    FixtureBody* me = caster_at({100.0, 100.0});
    FixtureBody* near = dummy({400.0, 100.0});
    FixtureBody* far = dummy({700.0, 100.0});
    me->caster->spells = {spell()};
    me->caster->try_cast(0, {1100.0, 100.0});
    ASSERT_EQ(me->broadcasts.size(), 1u);
    EXPECT_NEAR(me->broadcasts[0].point.x, 400.0, 1e-9);
    EXPECT_NEAR(me->broadcasts[0].point.y, 100.0, 1e-9);
    EXPECT_EQ(me->facing, 0);
    EXPECT_EQ(me->animations, std::vector<std::string>{"cast"});
    EXPECT_EQ(me->interrupts, 1);
    EXPECT_GT(lost(near), 0.0);
    // The clicked point lay beyond this dummy too. Only the dummy at the clamped point is hit, so
    // the effect uses the moved point and not the one that was ordered.
    EXPECT_EQ(lost(far), 0.0);
}

TEST_F(SpellCasterTest, CastTimeOutlivesDeathButNotRemoval) {
    auto slow = spell();
    slow->cast_time = 1.0;
    FixtureBody* me = caster_at();
    FixtureBody* target = dummy({20.0, 0.0});
    me->caster->spells = {slow};
    me->caster->try_cast(0, {20.0, 0.0});
    me->stats->is_dead = true;
    // The cast takes 1.0 second. At 0.9 nothing has landed, and at 1.1 the full 100 has, although
    // the caster died in between.
    run(0.9);
    EXPECT_EQ(lost(target), 0.0);
    run(0.2);
    EXPECT_NEAR(lost(target), 100.0, 1e-6);

    FixtureBody* gone = unit("Gone", false, {});
    gone->caster->spells = {slow};
    gone->caster->try_cast(0, {20.0, 0.0});
    // Removal during the cast cancels it: the 1.5 seconds run well past the cast time, yet the
    // target still shows only the 100 lost to the first caster.
    gone->delete_later();
    run(1.5);
    EXPECT_NEAR(lost(target), 100.0, 1e-6);
}

TEST_F(SpellCasterTest, ChangingSpellsNeedsFullRest) {
    FixtureBody* me = caster_at();
    me->caster->spells = {spell()};
    EXPECT_TRUE(me->caster->can_change_spells());
    me->caster->try_cast(0, {});
    EXPECT_FALSE(me->caster->can_change_spells());
    // Twenty steps of half a second use up the whole cooldown, which leaves missing mana as the
    // only obstacle. The lines after it fill the mana and then take one point of vitality, so each
    // of the three conditions is seen to block alone.
    run(10.0, 0.5);
    EXPECT_FALSE(me->caster->can_change_spells());  // mana not back yet
    me->stats->mana = me->stats->max_mana;
    EXPECT_TRUE(me->caster->can_change_spells());
    me->stats->vitality -= 1.0;
    EXPECT_FALSE(me->caster->can_change_spells());
}

// The report as it arrives from the network: through the body's remote table, with the
// true sender given by the session.
class CastReportTest : public SpellCasterTest {
protected:
    CastReportTest() : session(tree) {}
    // The authority peer is the one whose reports the body accepts, so the owner set here decides
    // which sender is heard.
    FixtureBody* avatar(int owner) {
        FixtureBody* me = unit("Player_" + std::to_string(owner), false, {});
        me->set_authority_peer(owner);
        game::CastWorld::of(me)->force_online(true);
        return me;
    }
    // The sender is handed to the session beside the frame and is not part of the encoded
    // arguments, so a report cannot name another peer as its origin.
    void report(FixtureBody* me, int from, const engine::Variant& slot, const engine::Variant& point) {
        session.deliver_packet(from, engine::FrameCodec::encode(engine::MultiplayerSession::frame_path(me),
                                                                "_report_cast", engine::Variant::array({slot, point})));
    }
    engine::MultiplayerSession session;
};

TEST_F(CastReportTest, OnlyTheOwnerWithSaneNumbersIsHeard) {
    FixtureBody* me = avatar(5);
    me->caster->spells = {spell(SpellType::DAMAGE, 0.0)};
    struct Case {
        int sender;
        engine::Variant point;
        bool heard;
    };
    // The valid report comes last and is the only one to broadcast, so the refused ones left
    // neither a cast nor a cooldown behind. Coordinates are checked on both axes and for negative
    // values as well.
    const Case cases[] = {
        {6, engine::Variant::array({10.0, 0.0}), false},     // not the owner
        {5, engine::Variant::array({2.0e6, 0.0}), false},    // forged coordinates
        {5, engine::Variant::array({10.0, -1.5e6}), false},  // forged coordinates
        {5, engine::Variant::array({10.0, 0.0}), true},
    };
    for (const Case& c : cases) report(me, c.sender, 0, c.point);
    std::vector<bool> expected;
    for (const Case& c : cases) expected.push_back(c.heard);
    // Refused reports leave an entry too, in order of arrival, so the whole list can be compared
    // with the table.
    EXPECT_EQ(me->report_results, expected);
    EXPECT_EQ(me->broadcasts.size(), 1u);
}

TEST_F(CastReportTest, JumpSpotIsTheServersOwnLandingPoint) {
    FixtureBody* me = avatar(5);
    auto leap = spell(SpellType::DISPLACEMENT, 0.0);
    leap->cast_range = 200.0;
    leap->cast_time = 0.5;
    me->caster->spells = {leap};
    // The report asks for 500 with a range of 200, so the server records a landing at 200. The
    // spot stays open for 3.5 seconds, well beyond the 0.5 second cast that ends in the jump.
    report(me, 5, 0, engine::Variant::array({500.0, 0.0}));
    ASSERT_EQ(me->jump_spots.size(), 1u);
    EXPECT_NEAR(me->jump_spots[0].center.x, 200.0, 1e-9);
    EXPECT_EQ(me->jump_spots[0].radius, PlayerSpellCaster::JUMP_SPOT_TOLERANCE);
    EXPECT_NEAR(me->jump_spots[0].seconds, 3.5, 1e-9);
    run(0.6);
    EXPECT_NEAR(me->global_position().x, 200.0, 1e-9);
}

}  // namespace
}  // namespace velmora::test
