// Spell keys with and without the aiming preview, auto-approach, touch casting, target
// picking near a point and by drawn body, and what a click walks to.
#include "engine/audio/audio_server.hpp"
#include "engine/input/action_map.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "game/combat/spell_area_indicator.hpp"
#include "game/shell/cursor_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/door_stand_ins.hpp"
#include "support/loopback_game.hpp"
#include "support/temp_dir.hpp"
#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using avatar_test::AvatarWorld;
using avatar_test::CountingItem;
using avatar_test::CountingNpc;
using avatar_test::CountingSavePoint;
using engine::Vec2;
using game::AvatarInput;
using game::KeybindManager;

namespace {

// The pointer is a plain variable read through a callback, so a test can move it between a key's
// press and its release. Casts are read from the list that the base world collects.
struct InputWorld : AvatarWorld {
    test::TempDir dir;
    engine::ActionMap actions;
    engine::AudioServer audio;
    KeybindManager* keys = nullptr;
    Vec2 mouse{400, 400};

    void SetUp() override {
        AvatarWorld::SetUp();
        // The bindings file lies in a fresh temporary folder, so settings changed by one test do
        // not reach the next. Spell previews are on without being asked for, and the first tests
        // below count on that default.
        keys = KeybindManager::install(tree, actions, audio, dir.path / "keybindings.json");
        avatar->avatar_input().mouse_world = [this] { return mouse; };
    }
    AvatarInput& input() { return avatar->avatar_input(); }
};

// The aim pictures standing beside the avatar (those not on their way out).
std::vector<game::SpellAreaIndicator*> live_indicators(const engine::Node* parent) {
    std::vector<game::SpellAreaIndicator*> out;
    // A node queued for deletion remains a child until the tree frees it. Without the filter, the
    // replaced picture would be counted beside the new one.
    for (int i = 0; i < parent->child_count(); ++i)
        if (auto* shown = dynamic_cast<game::SpellAreaIndicator*>(parent->child(i)))
            if (!shown->is_queued_for_deletion()) out.push_back(shown);
    return out;
}

}  // namespace

// The picture is added under the avatar's parent, not under the avatar, which is why the search
// starts there.
TEST_F(InputWorld, AHeldSpellKeyShowsItsAreaAtThePointerUntilItGoesOff) {
    avatar->spell_slots[0] = spell(300);
    avatar->spell_slots[1] = spell(300);
    input().cast_input("1", true);
    auto shown = live_indicators(avatar->get_parent());
    ASSERT_EQ(shown.size(), 1u);
    // Both slots hold a spell of the same range, so the check goes by the spell itself and not by
    // the size of the area.
    EXPECT_EQ(shown[0]->spell, avatar->spell_slots[0]);
    // Another key replaces the picture, never adds a second one.
    input().cast_input("2", true);
    shown = live_indicators(avatar->get_parent());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->spell, avatar->spell_slots[1]);
    input().cast_input("2", false);
    EXPECT_TRUE(live_indicators(avatar->get_parent()).empty());
    // One cast, from the release of key 2. Key 1 was pressed too, but its preview had been
    // replaced.
    EXPECT_EQ(casts.size(), 1u);
}

TEST_F(InputWorld, WithPreviewsASpellGoesOffOnReleaseAtThePointerThen) {
    avatar->spell_slots[0] = spell(300);
    avatar->spell_slots[1] = spell(300);
    input().cast_input("1", true);
    EXPECT_EQ(input().previewed_key(), "1");
    EXPECT_TRUE(casts.empty());
    // The pointer moves while the key is held. The cast must use (150, 120), where it is at the
    // release, and not (400, 400), where it was at the press.
    mouse = {150, 120};
    input().cast_input("1", false);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].slot, 0);
    EXPECT_EQ(casts[0].point, Vec2(150, 120));

    // A second key replaces the preview; the first key's release then casts nothing.
    input().cast_input("1", true);
    input().cast_input("2", true);
    input().cast_input("1", false);
    EXPECT_EQ(casts.size(), 1u);
    input().cast_input("2", false);
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[1].slot, 1);

    // Without previews the press itself casts and the release does nothing, so the count goes from
    // 2 to 3 and stays there.
    keys->set_spell_preview_enabled(false);
    input().cast_input("R", true);
    EXPECT_TRUE(casts.size() == 3u && casts[2].slot == 4);  // R casts slot 4 at once, even empty
    input().cast_input("R", false);
    EXPECT_EQ(casts.size(), 3u);
    input().cast_input("X", true);  // no slot
    EXPECT_EQ(casts.size(), 3u);
}

// A harmful spell out of range makes the avatar walk with the enemy as its pending target and
// holds the cast back. In the other cases the spell goes off at once and the avatar stays where it
// is.
TEST_F(InputWorld, AutoApproachWalksOnlyForHarmfulSpellsThatNeedIt) {
    auto* foe = enemy({700, 100});
    // The pointer rests on the enemy, so the key press has a target to pick and, when it casts, an
    // aim point to compare.
    mouse = foe->global_position();
    // With previews on, the press would just show the area, and the decision to walk or cast would
    // come at the release.
    keys->set_spell_preview_enabled(false);
    for (int slot = 0; slot < 4; ++slot) keys->set_auto_approach_enabled(slot, true);
    struct Case {
        game::SpellRef spell;
        bool walks;
    };
    // The enemy's distance lies between 300 and 900: the first range falls short of it and the
    // second reaches it.
    const Case cases[] = {
        {spell(300), true},                                  // damage out of range
        {spell(0), false},                                   // range 0 is always in range
        {spell(300, game::SpellType::DAMAGE, true), false},  // self-only
        {spell(300, game::SpellType::HEAL), false},          // not harmful
        {spell(300, game::SpellType::DEBUFF), true},         // debuff out of range
        {spell(900), false},                                 // already in range
    };
    for (const Case& c : cases) {
        // Each case starts clean. The pending target and the walk left by the first case would
        // otherwise be taken for the result of the second.
        casts.clear();
        avatar->walker().drop_pending_targets();
        avatar->walker().stop();
        avatar->spell_slots[0] = c.spell;
        input().cast_input("1", true);
        EXPECT_EQ(avatar->walker().moving, c.walks);
        EXPECT_EQ(avatar->walker().pending_attack_target.get() == foe, c.walks);
        // A walking case must not have cast yet; a standing case must have cast exactly once.
        EXPECT_EQ(casts.size(), c.walks ? 0u : 1u);
        if (!c.walks && !casts.empty()) {
            EXPECT_EQ(casts[0].point, foe->global_position());
        }
    }
    // Off for the slot: cast at once toward the enemy.
    keys->set_auto_approach_enabled(0, false);
    // The same spell as in the first case of the table, which walked; the slot's setting alone now
    // makes it cast on the spot.
    avatar->spell_slots[0] = spell(300);
    casts.clear();
    input().cast_input("1", true);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_FALSE(avatar->walker().moving);
}

TEST_F(InputWorld, TouchCastingPreviewsCastsOrOnlyCancels) {
    avatar->spell_slots[2] = spell(300);
    // The override takes the place of the pointer: the cast below lands on (50, 60) although the
    // mouse is at (400, 400).
    input().aim_override = Vec2(50, 60);
    input().touch_cast_begin(2);
    // Touch goes by slot index and the preview by key name, so slot 2 shows as key "3".
    EXPECT_EQ(input().previewed_key(), "3");
    // The second argument tells a cancel from a cast: with true the preview ends and nothing goes
    // off, with false the same gesture casts.
    input().touch_cast_end(2, true);
    EXPECT_TRUE(input().previewed_key().empty());
    EXPECT_TRUE(casts.empty());
    input().touch_cast_begin(2);
    input().touch_cast_end(2, false);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].point, Vec2(50, 60));

    // A dead avatar casts nothing by touch, so the count remains at the one cast made before.
    avatar->stats()->is_dead = true;
    input().touch_cast_begin(2);
    input().touch_cast_end(2, false);
    EXPECT_EQ(casts.size(), 1u);
}

// A slot without a spell and an index as far out as 9 both give 0 instead of failing, so a caller
// need not check the slot first.
TEST_F(InputWorld, SpellRangeOfASlot) {
    avatar->spell_slots[0] = spell(250);
    EXPECT_DOUBLE_EQ(avatar->spell_range_for_slot(0), 250.0);
    EXPECT_DOUBLE_EQ(avatar->spell_range_for_slot(1), 0.0);
    EXPECT_DOUBLE_EQ(avatar->spell_range_for_slot(9), 0.0);
}

TEST_F(InputWorld, ThePickTakesTheNearestLivingEnemyNearThePoint) {
    auto* far = enemy({520, 500});
    auto* near = enemy({510, 500});
    EXPECT_EQ(input().pick_enemy_target({500, 500}), near);
    // The dead enemy stays in the world and is still the closer one, 10 px against 20, so the pick
    // has to skip it by its state.
    game::CharacterStats::of(near)->is_dead = true;
    EXPECT_EQ(input().pick_enemy_target({500, 500}), far);
    // The living enemy is about 102 px from this point, which is beyond the reach of the pick.
    EXPECT_EQ(input().pick_enemy_target({500, 600}), nullptr);
    EXPECT_EQ(avatar->avatar_input().nearest_enemy_within(600), far);
    EXPECT_EQ(avatar->avatar_input().nearest_enemy_within(100), nullptr);
}

namespace {

// A unit drawn by a 100 x 200 atlas frame, centred on its origin.
engine::WorldNode* drawn_enemy(AvatarWorld& world, Vec2 at) {
    auto* unit = world.enemy(at);
    auto frames = std::make_shared<engine::SpriteFrameSet>();
    engine::SpriteFrameSet::Animation anim;
    anim.name = "idle_s";
    // Centred on the unit, the frame reaches 50 px to each side and 100 px up and down. The tests
    // below count from these edges.
    anim.frames.push_back({"Art/none.png", engine::Rect(0, 0, 100, 200), 1.0});
    frames->put(anim);
    // The sprite comes after the child that enemy() has already given the unit, so it is child 1;
    // a test below fetches it by that index.
    auto* sprite = unit->add_child(std::make_unique<engine::AnimatedSpriteNode>("Sprite"));
    sprite->set_frames(frames);
    sprite->play("idle_s");
    return unit;
}

}  // namespace

TEST_F(InputWorld, TheDrawnBodyPicksTheLowerOfOverlappingEnemies) {
    auto* upper = drawn_enemy(*this, {300, 300});
    // With the 8 px border taken off, the upper body spans y 208 to 392 and the lower one 248 to
    // 432, so y 250 is on both. The lower enemy wins although its centre is farther from the
    // point.
    auto* lower = drawn_enemy(*this, {300, 340});
    EXPECT_EQ(input().pick_enemy_target({300, 250}), lower);  // 50 and 90 px away, on both drawings
    (void)upper;
    // 15 % from the left edge at mid-height is on the body (the border shrinks by 8 px);
    // 6 px outside the frame is not; flipped, the same holds mirrored.
    const Vec2 centre = upper->global_position();
    // The body ends 42 px from the centre, 50 less the border of 8, so a point 35 px to the left
    // is on it.
    EXPECT_TRUE(game::AvatarInput::sprite_body_contains(upper, centre + Vec2(-50 + 15, 0)));
    EXPECT_FALSE(game::AvatarInput::sprite_body_contains(upper, centre + Vec2(-56, 0)));
    // At 45 px from the centre the point is inside the frame but within the border, so it does not
    // count.
    EXPECT_FALSE(game::AvatarInput::sprite_body_contains(upper, centre + Vec2(-50 + 5, 0)));

    auto* giant = drawn_enemy(*this, {1300, 300});
    // Scaled by 20, the frame is 2000 px wide and runs from x 300 to 2300. The point at x 650 is
    // on the drawing, yet the pick refuses it for its distance from the unit.
    dynamic_cast<engine::WorldNode*>(giant->child(1))->set_scale({20, 20});
    EXPECT_TRUE(game::AvatarInput::sprite_body_contains(giant, {650, 300}));
    EXPECT_EQ(input().pick_enemy_target({650, 300}), nullptr);  // 650 px from it
}

TEST_F(InputWorld, AClickPicksTheItemThenTheNpcThenTheSavePoint) {
    auto* npc = add(std::make_unique<CountingNpc>(Vec2(300, 300)));
    auto* save = add(std::make_unique<CountingSavePoint>(Vec2(330, 300)));
    // The kind of target goes before the distance: the NPC is taken although the save point is
    // closer to the click.
    input().click_at({320, 300});  // 20 px from the NPC, 10 from the save point
    EXPECT_EQ(avatar->walker().pending_npc_target.get(), npc);
    EXPECT_FALSE(avatar->walker().pending_savepoint_target.life_token());
    EXPECT_EQ(avatar->walker().target_position, npc->global_position());

    auto* item = add(std::make_unique<CountingItem>(Vec2(305, 300)));
    // The item comes before the NPC, which is about 5 px from this click. The new target also
    // replaces the old one, so one click leaves no second errand behind.
    input().click_at({305, 302});
    EXPECT_EQ(avatar->walker().pending_pickup_target.get(), item);
    EXPECT_FALSE(avatar->walker().pending_npc_target.life_token());

    // Nothing lies here, so the click drops the pending item and becomes a plain walk to the
    // point.
    input().click_at({900, 900});
    EXPECT_FALSE(avatar->walker().pending_pickup_target.life_token());
    EXPECT_EQ(avatar->walker().target_position, Vec2(900, 900));
    EXPECT_TRUE(avatar->walker().moving);
    (void)save;
}

// The party directory is asked before the walk is decided: true from its click handler ends the
// click there, false lets it go on to the ground.
TEST_F(InputWorld, ANameplateClickEndsTheClickWithoutMoving) {
    auto other = std::make_unique<game::PlayerCharacter>("Player_7");
    other->add_to_group("player");
    auto* mate = add(std::move(other));
    // The party directory is reached through the tree's network manager.
    engine::LoopbackNetwork network;
    velmora::testing::LoopbackFactory factory(network);
    engine::CommandLine options;
    auto* manager = tree.root()->add_child(std::make_unique<game::NetworkManager>(factory, options));
    auto parties = std::make_shared<velmora::testing::StandInParties>();
    manager->install_doors(velmora::testing::doors_of(parties));
    engine::Node* menu_for = nullptr;
    parties->click = [&](engine::Node* n, Vec2) {
        menu_for = n;
        return true;
    };
    input().click_at({500, 500});
    EXPECT_EQ(menu_for, mate);
    EXPECT_FALSE(avatar->walker().moving);
    parties->click = [](engine::Node*, Vec2) { return false; };  // names hidden
    input().click_at({500, 500});
    EXPECT_TRUE(avatar->walker().moving);
}

TEST_F(InputWorld, TheCursorTellsWhatLiesUnderThePointer) {
    auto* cursors = game::CursorManager::install(tree);
    add(std::make_unique<CountingNpc>(Vec2(300, 300)));
    add(std::make_unique<CountingSavePoint>(Vec2(600, 300)));
    add(std::make_unique<CountingItem>(Vec2(300, 600)));
    enemy({600, 600});
    struct Case {
        Vec2 at;
        int cursor;
    };
    // Each of the first four points is 5 or 10 px from its object, and the objects stand at least
    // 300 px apart, so one kind at a time is in reach. The last point is open ground.
    for (const Case& c : {Case{{310, 300}, game::CursorManager::TALK}, Case{{600, 310}, game::CursorManager::INTERACT},
                          Case{{300, 605}, game::CursorManager::LOOT}, Case{{610, 600}, game::CursorManager::ATTACK},
                          Case{{900, 900}, game::CursorManager::MOVE}}) {
        mouse = c.at;
        input().update_cursor();
        EXPECT_EQ(cursors->current_type(), c.cursor) << c.at.x << "," << c.at.y;
    }
    // The pointer is still at (900, 900), which gave the move cursor a moment ago. Over the
    // interface the world below no longer counts and the type goes back to -1.
    input().mouse_over_ui = [] { return true; };
    input().update_cursor();
    EXPECT_EQ(cursors->current_type(), -1);
}
