// The fixed-step walk: the speed formula, arrival, approaches that end in one action or in
// nothing, and the joystick's fans of probes along walls.
#include <cmath>

#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using avatar_test::AvatarWorld;
using avatar_test::CountingItem;
using avatar_test::CountingNpc;
using engine::Vec2;
using game::AvatarWalker;

// Drives the walker with fixed steps of a sixtieth of a second and checks where the avatar ends up
// and what it did there. A click or walk_to sets a destination, sometimes with a pending action;
// the steps move the avatar until it is near enough, then the action runs or is dropped and moving
// turns false. A joystick direction overrides such a walk. The speed formula and the probe fans
// are checked on their own, without a world.
TEST(AvatarWalkerSpeed, MovementBonusesScaleTheBaseSpeedWithinTheCap) {
    struct Case {
        double percent;
        double speed;
    };
    // The speed is base * (1 + percent / 100) with the percent held between -100 and 100: 50 gives
    // 300, 250 counts as 100 and gives 400, and -150 counts as -100, so the avatar stands and does
    // not walk backwards.
    for (const Case& c :
         {Case{0, 200}, Case{50, 300}, Case{100, 400}, Case{250, 400}, Case{-50, 100}, Case{-100, 0}, Case{-150, 0}})
        EXPECT_DOUBLE_EQ(AvatarWalker::walking_speed(200.0, c.percent), c.speed) << c.percent;
}

TEST_F(AvatarWorld, AWalkCoversTheBonusSpeedAndStopsWithinFourPixels) {
    avatar->stats()->movement_speed_percent = 250;
    avatar->walker().walk_to({600, 100});
    steps(60);
    EXPECT_NEAR(avatar->global_position().x, 500.0, 1e-6);  // 400 px in one second
    steps(30);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_LE(avatar->global_position().distance_to({600, 100}), AvatarWalker::ARRIVAL_DISTANCE);

    avatar->stats()->movement_speed_percent = -150;
    avatar->walker().walk_to({0, 0});
    const Vec2 before = avatar->global_position();
    steps(30);
    EXPECT_EQ(avatar->global_position(), before);
}

TEST_F(AvatarWorld, AClickThreePixelsAwayEndsTheWalkWithoutMotion) {
    avatar->walker().walk_to({103, 100});
    // Three pixels is inside the 4 px arrival distance, and arrival is tested before moving, so
    // the one step ends the walk.
    steps(1);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_EQ(avatar->global_position(), Vec2(100, 100));
}

TEST_F(AvatarWorld, AnNpcApproachedFromAfarIsTalkedToOnceOnArrival) {
    auto* npc = add(std::make_unique<CountingNpc>(Vec2(300, 100)));
    avatar->avatar_input().click_at({305, 100});
    int first_in_range = -1;
    for (int i = 0; i < 120; ++i) {
        steps(1);
        if (npc->talks && first_in_range < 0) first_in_range = i;
    }
    EXPECT_EQ(npc->talks, 1);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_LE(avatar->global_position().distance_to(npc->global_position()), AvatarWalker::NPC_INTERACT_RANGE + 1e-9);
    // Talked to in the first step that began within 40 px: 160 px at 200 px/s is 48 steps.
    EXPECT_NEAR(first_in_range, 48, 1);
}

TEST_F(AvatarWorld, AGroundItemTakenByAnotherStopsTheApproachWithoutAction) {
    auto* item = add(std::make_unique<CountingItem>(Vec2(300, 100)));
    avatar->avatar_input().click_at({300, 100});
    steps(10);
    const Vec2 stopped_near = avatar->global_position();
    item->delete_later();
    // The deferred deletion is carried out here, in a frame of no duration, so the next steps find
    // the target gone.
    tree.process_frame(0.0);
    steps(5);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_LE(avatar->global_position().distance_to(stopped_near), 200.0 / 60.0 + 1e-9);
}

TEST_F(AvatarWorld, APendingAttackFollowsItsTargetAndEndsWhenItDies) {
    avatar->spell_slots[0] = spell(100);
    auto* foe = enemy({500, 100});
    avatar->walker().pending_spell_index = 0;
    avatar->walker().pending_attack_target = foe;
    avatar->walker().walk_to(foe->global_position());
    steps(30);
    foe->set_position({500, 200});  // it walks away: followed
    // After 30 steps the avatar is near x = 200, about 316 px from the foe's new place; 216 px
    // bring it within the range of 100, some 65 of these 90 steps.
    steps(90);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].slot, 0);
    EXPECT_EQ(casts[0].point, Vec2(500, 200));
    EXPECT_LE(avatar->global_position().distance_to({500, 200}), 100.0);

    auto* other = enemy({100, 700});
    avatar->walker().pending_spell_index = 0;
    avatar->walker().pending_attack_target = other;
    avatar->walker().walk_to(other->global_position());
    steps(5);
    // Only the flag changes and the node stays in the tree, so the approach has to look at the
    // stats, not just at whether the target exists.
    game::CharacterStats::of(other)->is_dead = true;
    steps(1);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_EQ(avatar->walker().pending_spell_index, -1);
    EXPECT_EQ(casts.size(), 1u);
}

TEST_F(AvatarWorld, ARangeZeroSpellIsAlwaysInRange) {
    avatar->spell_slots[3] = spell(0);
    auto* foe = enemy({900, 900});
    avatar->walker().pending_spell_index = 3;
    avatar->walker().pending_attack_target = foe;
    avatar->walker().walk_to(foe->global_position());
    // The foe is about 1131 px away, yet range 0 means no limit, so the first step casts without
    // walking up.
    steps(1);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].slot, 3);
    EXPECT_FALSE(avatar->walker().moving);
}

TEST_F(AvatarWorld, TheJoystickDropsTheWalkAndItsPendingPickup) {
    add(std::make_unique<CountingItem>(Vec2(300, 100)));
    avatar->avatar_input().click_at({300, 100});
    avatar->walker().joystick_direction = {0, 1};
    steps(1);
    EXPECT_FALSE(avatar->walker().moving);
    EXPECT_FALSE(avatar->walker().pending_pickup_target.life_token());
    EXPECT_GT(avatar->global_position().y, 100.0);
    EXPECT_TRUE(avatar->walker().joystick_walking);
    EXPECT_EQ(avatar->animator().last_direction_index, 2);
}

TEST_F(AvatarWorld, DuringACastLockTheJoystickMovesButTheFacingStays) {
    game::CasterBody::of(avatar)->set_last_direction_index(0);
    game::CasterBody::of(avatar)->set_cast_lock_timer(0.5);
    avatar->walker().joystick_direction = {0, -1};
    // Six steps are 0.1 s, which takes the lock from 0.5 to 0.4, so the whole push happens while
    // the facing is locked.
    steps(6);
    EXPECT_LT(avatar->global_position().y, 100.0);
    EXPECT_EQ(avatar->animator().last_direction_index, 0);
    EXPECT_NEAR(avatar->walker().cast_lock_timer, 0.4, 1e-9);
}

namespace {

double angle_of(Vec2 v) { return std::atan2(v.y, v.x) * 180.0 / 3.14159265358979323846; }

}  // namespace

TEST(AvatarWalkerJoystick, FansFindTheOpenSideAndKeepIt) {
    AvatarWalker walker;
    // Pushing east into a wall: only the 48 px probe turned 30 degrees to the negative side
    // (counter-clockwise on screen, toward the top) is walkable.
    const Vec2 open = Vec2(1, 0).rotated(-30.0 * 3.14159265358979323846 / 180.0);
    // Compares directions only, so a probe of another length passes too; the length test comes
    // first to keep a zero vector from being normalized.
    auto only_open = [&](Vec2 a, Vec2 b) {
        const Vec2 d = b - a;
        return d.length() > 1.0 && d.normalized().distance_to(open) < 1e-9;
    };
    Vec2 dir = walker.steer_joystick({5, 0}, {0, 0}, only_open);
    EXPECT_NEAR(angle_of(dir), -30.0, 1e-9);
    EXPECT_EQ(walker.remembered_side, -1);

    // A wall open equally at 15 degrees on both sides is passed on the remembered side.
    auto both_sides = [](Vec2 a, Vec2 b) {
        const double deg = std::abs(std::atan2((b - a).y, (b - a).x) * 180.0 / 3.14159265358979323846);
        return std::abs(deg - 15.0) < 1e-6;
    };
    // The same walker is used again, so the side -1 remembered from the first wall decides between
    // -15 and +15.
    dir = walker.steer_joystick({1, 0}, {0, 0}, both_sides);
    EXPECT_NEAR(angle_of(dir), -15.0, 1e-9);

    // Nothing walkable: the avatar stands.
    EXPECT_EQ(walker.steer_joystick({1, 0}, {0, 0}, [](Vec2, Vec2) { return false; }), Vec2());
    // Without navigation the wanted direction is used as it is.
    EXPECT_EQ(walker.steer_joystick({0, 3}, {0, 0}, {}), Vec2(0, 1));
}
