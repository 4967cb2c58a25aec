// The monster body: facing, walking, animation choice and offsets, death and its freeing.
#include <memory>

#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "monster_fixture.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;

class MonsterBodyTest : public MonsterTest {
protected:
    // A sprite child with one-frame animations of these names.
    static engine::AnimatedSpriteNode* dress(game::Monster* m, const std::vector<std::string>& names,
                                             bool looping = true) {
        auto frames = std::make_shared<engine::SpriteFrameSet>();
        for (const auto& name : names) {
            engine::SpriteFrameSet::Animation a;
            a.name = name;
            // Two frames at 10 per second make an animation of 0.2 s; the death test below times
            // its runs around that length.
            a.fps = 10.0;
            // A looping animation has no end, so the death test passes false to let the body go
            // when the animation finishes.
            a.loop = looping;
            a.frames = {{"Art/rien", std::nullopt, 1.0}, {"Art/rien", std::nullopt, 1.0}};
            frames->put(a);
        }
        // The sprite takes the name SPRITE_NODE, and the monster's own set_animation then drives
        // it.
        auto* sprite = m->add_child(std::make_unique<engine::AnimatedSpriteNode>(game::Monster::SPRITE_NODE));
        sprite->set_frames(frames);
        return sprite;
    }
};

TEST_F(MonsterBodyTest, DirectionIndicesAndTheirAnimationRows) {
    struct Case {
        Vec2 dir;
        int index;
        const char* base;
        bool mirrored;
    };
    // Indices go round in steps of 45° from east, with y pointing down, so {1, 1} is south-east
    // and index 1. Five rows (e, se, s, ne, n) serve the eight directions; the three westward ones
    // reuse an eastward row, flipped.
    for (const Case& c : {Case{{1, 0}, 0, "e", false}, Case{{1, 1}, 1, "se", false}, Case{{0, 1}, 2, "s", false},
                          Case{{-1, 1}, 3, "se", true}, Case{{-1, 0}, 4, "e", true}, Case{{-1, -1}, 5, "ne", true},
                          Case{{0, -1}, 6, "n", false}, Case{{1, -1}, 7, "ne", false}}) {
        SCOPED_TRACE(c.index);
        // 99 is no direction, so falling back by mistake could not pass for a right answer.
        EXPECT_EQ(game::Monster::direction_index_of(c.dir, 99), c.index);
        EXPECT_EQ(game::Monster::direction_base(c.index), c.base);
        EXPECT_EQ(game::Monster::direction_mirrored(c.index), c.mirrored);
    }
    // A direction without an angle gives back the fallback, here the previous index. One NaN
    // coordinate is enough for that.
    EXPECT_EQ(game::Monster::direction_index_of({0, 0}, 5), 5);
    EXPECT_EQ(game::Monster::direction_index_of({NAN, 1}, 3), 3);
}

TEST_F(MonsterBodyTest, ItWalksAtItsSpeedStopsOnArrivalAndFacesItsWay) {
    game::Monster* m = monster(1, {0, 0});
    // With its AI running, the monster could have its target and `moving` overwritten during the
    // run.
    m->ai()->set_update_enabled(false);
    engine::AnimatedSpriteNode* sprite = dress(m, {"walk_e", "idle_e", "walk_s"});
    m->stats()->movement_speed_percent = 50.0;
    m->target_position = {-100, 0};
    m->moving = true;
    run(0.1, 0.1);
    EXPECT_NEAR(m->position().x, -30.0, 1e-6);  // 200 px/s × 1.5
    EXPECT_EQ(m->last_direction_index(), 4);
    // Index 4 is west, which has no row of its own: it shows walk_e flipped.
    EXPECT_EQ(sprite->animation(), "walk_e");
    EXPECT_TRUE(sprite->flip_h());

    // A target 3 px away counts as reached. The body stops where it is, without covering the rest,
    // so x stays at -30.
    m->target_position = m->position() + Vec2{3, 0};
    run(0.1, 0.1);
    EXPECT_FALSE(m->moving);
    EXPECT_NEAR(m->position().x, -30.0, 1e-6);
    EXPECT_EQ(sprite->animation(), "idle_e");
}

TEST_F(MonsterBodyTest, AnimationOffsetsFollowTheMirroring) {
    game::Monster* m = monster(1, {0, 0});
    engine::AnimatedSpriteNode* sprite = dress(m, {"walk_e", "idle_s"});
    // This is the sprite's own resting place, to which the animation offsets are added.
    sprite->set_position({2, 3});
    m->anim_offsets = {{"walk_e", {10, 0}}};
    struct Case {
        const char* prefix;
        int index;
        Vec2 at;
    };
    // Mirroring negates the x of the offset: 2 - 10 = -8 facing west, 2 + 10 = 12 facing east. An
    // animation without an entry returns to {2, 3}, so offsets do not pile up from one call to the
    // next.
    for (const Case& c : {Case{"walk", 4, {-8, 3}}, Case{"walk", 0, {12, 3}}, Case{"idle", 2, {2, 3}}}) {
        m->set_animation(c.prefix, c.index);
        EXPECT_EQ(sprite->position(), c.at) << c.prefix << c.index;
    }
}

TEST_F(MonsterBodyTest, AMonsterWithoutDeathAnimationIsFreedAfterEveryDeathListenerRan) {
    game::Monster* m = monster(1, {0, 0});
    // The reference can tell whether the node still exists after it was freed, which the raw
    // pointer cannot.
    engine::NodeRef<game::Monster> ref(m);
    bool body_there_for_rewards = false;
    // A listener connected after the body's own, as the rewards and the world boss are.
    m->stats()->died.connect(tree.root(), [&] { body_there_for_rewards = ref.alive() && m->is_dead; });
    m->stats()->kill_self();
    // Checked before any frame runs: the listeners are called inside kill_self, and the body
    // outlives that call until the next frame.
    EXPECT_TRUE(body_there_for_rewards);
    EXPECT_TRUE(ref.alive());
    tree.process_frame(0.0);
    EXPECT_FALSE(ref.alive());
}

TEST_F(MonsterBodyTest, ADeathAnimationPlaysToItsEndBeforeTheBodyGoes) {
    game::Monster* m = monster(1, {0, 0});
    engine::AnimatedSpriteNode* sprite = dress(m, {"death_s", "idle_s"}, false);
    // Index 2 is south, which selects the row death_s.
    m->set_last_direction_index(2);
    engine::NodeRef<game::Monster> ref(m);
    m->stats()->kill_self();
    EXPECT_EQ(sprite->animation(), "death_s");
    // 0.1 s is half of the 0.2 s animation, so the body is still there with its AI switched off;
    // the next run brings the total to 0.6 s, well past the end.
    run(0.1);
    EXPECT_TRUE(ref.alive());
    EXPECT_FALSE(m->ai()->is_update_enabled());
    run(0.5);
    EXPECT_FALSE(ref.alive());
}

TEST_F(MonsterBodyTest, TheSnapshotOfAnOrdinaryMonsterCarriesNoBossEffects) {
    game::Monster* m = monster(7, {12, 34});
    const engine::Variant snapshot = m->build_state_snapshot();
    EXPECT_EQ(snapshot["name"], "Monster_7");
    EXPECT_EQ(snapshot["pos"], engine::Variant::array({12.0, 34.0}));
    EXPECT_FALSE(snapshot.contains("boss_effects"));
    EXPECT_EQ(m->monster_id(), 7);
    EXPECT_EQ(m->boss_display_name(), "");
}

}  // namespace
}  // namespace velmora::test
