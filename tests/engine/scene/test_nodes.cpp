/*
 * Checks the behaviour of scene nodes built directly in code, without registry or files: how
 * transforms, colour, visibility and depth pass from parent to child, the drawing order of a
 * y-sorted group, the timing of frame animations and the way a camera follows a node. The first
 * three tests call the nodes straight away. The camera test needs a NodeTree on a manual clock,
 * because following and deferred deletion take effect while frames are processed.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/y_ordered_group.hpp"

namespace velmora::engine {
namespace {

TEST(WorldNodeTest, TransformsComposeThroughPlainNodesAndStopAtDrawLayers) {
    WorldNode parent;
    parent.set_position({100, 50});
    parent.set_rotation(std::numbers::pi / 2);
    parent.set_scale({2, 2});
    auto* plain = parent.add_child(std::make_unique<Node>("Plain"));
    auto* child = plain->add_child(std::make_unique<WorldNode>("Child"));
    child->set_position({10, 0});
    // Scale comes first, then rotation, then translation: (10, 0) doubles to (20, 0), a quarter
    // turn makes it (0, 20), and the parent's (100, 50) brings it to (100, 70). The plain node in
    // between has no transform and passes the parent's on.
    EXPECT_TRUE(child->global_position().is_near({100, 70}));
    child->set_global_position({0, 0});
    EXPECT_TRUE(child->global_position().is_near({0, 0}, 1e-9));
    child->set_position({std::nan(""), 1});  // refused
    EXPECT_TRUE(child->position().is_finite());

    auto* layer = parent.add_child(std::make_unique<DrawLayer>("Hud"));
    auto* badge = layer->add_child(std::make_unique<WorldNode>("Badge"));
    badge->set_position({5, 5});
    EXPECT_EQ(badge->global_position(), (Vec2{5, 5}));

    // Visibility and colour inherit down to the layer, and not past it.
    parent.set_modulate(Color(0.5, 1, 1));
    child->set_self_modulate(Color(1, 0.5, 1));
    // Colours multiply channel by channel: (0.5, 1, 1) from the parent times the child's own (1,
    // 0.5, 1).
    EXPECT_EQ(child->draw_modulate(), Color(0.5, 0.5, 1));
    EXPECT_EQ(badge->draw_modulate(), Color());
    parent.hide();
    EXPECT_FALSE(child->is_visible_in_tree());
    EXPECT_TRUE(badge->is_visible_in_tree());
    parent.set_z_index(10);
    child->set_z_index(5);
    // Depths add up along the chain: 10 + 5.
    EXPECT_EQ(child->effective_z_index(), 15);
}

TEST(YOrderedGroupTest, DrawsChildrenByYKeepingTreeOrderOnTies) {
    YOrderedGroup group;
    auto* a = group.add_child(std::make_unique<WorldNode>("A"));
    auto* b = group.add_child(std::make_unique<WorldNode>("B"));
    auto* c = group.add_child(std::make_unique<WorldNode>("C"));
    group.add_child(std::make_unique<Node>("Plain"));
    a->set_position({0, 30});
    b->set_position({0, 10});
    c->set_position({50, 30});
    // b has the smallest y; a and c tie at 30 and keep the order they were added in, whatever
    // their x. The plain Node is no VisualNode and is left out.
    EXPECT_EQ(group.children_in_draw_order(), (std::vector<VisualNode*>{b, a, c}));
    group.set_y_ordering(false);
    EXPECT_EQ(group.children_in_draw_order(), (std::vector<VisualNode*>{a, b, c}));
}

TEST(AnimatedSpriteNodeTest, PlaysLoopsAndReportsTheEndOfAOneShotAnimation) {
    auto frames = std::make_shared<SpriteFrameSet>();
    // A frame lasts its weight divided by the animation's rate: at 10 per second the three last
    // 0.1, 0.2 and 0.1 s, so one loop takes 0.4 s.
    SpriteFrameSet::Animation walk{"walk", 10.0, true, {{"a.png", {}, 1}, {"b.png", {}, 2}, {"c.png", {}, 1}}};
    SpriteFrameSet::Animation die{"die", 4.0, false, {{"d.png", {}, 1}, {"e.png", {}, 1}}};
    frames->put(walk);
    frames->put(die);
    AnimatedSpriteNode sprite;
    sprite.set_frames(frames);
    int changes = 0, finished = 0;
    sprite.frame_changed.connect([&] { ++changes; });
    sprite.animation_finished.connect([&] { ++finished; });
    sprite.play("walk");
    sprite.advance(0.15);  // 0.1 s on frame 0, then into frame 1 (0.2 s long)
    EXPECT_EQ(sprite.frame(), 1);
    // The total is now 0.41 s, which is 0.01 s into the second loop.
    sprite.advance(0.26);  // through frame 2 and back to frame 0
    EXPECT_EQ(sprite.frame(), 0);
    sprite.advance(1000.0);  // a long hitch stays bounded
    EXPECT_TRUE(sprite.is_playing());
    sprite.play("die");
    // At 4 frames per second each frame lasts 0.25 s: 0.3 s lands in frame 1, and 0.6 s is past
    // the end at 0.5 s. The animation then stops on its last frame and reports its end once.
    sprite.advance(0.3);
    EXPECT_EQ(sprite.frame(), 1);
    sprite.advance(0.3);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sprite.is_playing());
    EXPECT_EQ(sprite.frame(), 1);
    sprite.advance(1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_GT(changes, 3);
    // An unknown name leaves the current animation in place.
    sprite.play("missing");
    EXPECT_EQ(sprite.animation(), "die");
}

TEST(ViewCameraTest, FollowsItsTargetInsideItsLimitsAndPicksTheLatestCurrent) {
    ManualClock clock;
    NodeTree tree(clock);
    auto* world = tree.root()->add_child(std::make_unique<WorldNode>("World"));
    auto* hero = world->add_child(std::make_unique<WorldNode>("Hero"));
    auto* cam = world->add_child(std::make_unique<ViewCamera>("Cam"));
    auto* other = world->add_child(std::make_unique<ViewCamera>("Other"));
    cam->make_current();
    cam->set_follow_target(hero);
    cam->set_limits(0, 0, 1000, 800);
    cam->set_zoom({2, 2});
    hero->set_position({10, 10});
    // The camera takes up its target's position while a frame is processed, so one has to run
    // before the position is read.
    tree.process_frame(0.016);
    EXPECT_EQ(cam->global_position(), (Vec2{10, 10}));
    // A 400 x 300 view at zoom 2 shows 200 x 150, pushed inside the limits.
    EXPECT_EQ(cam->visible_rect({400, 300}), (Rect{0, 0, 200, 150}));
    // Centred on (10, 10), the view would start at (-90, -65). Since the limits pushed it to (0,
    // 0), the point (50, 50) is only multiplied by the zoom.
    EXPECT_EQ(cam->world_to_view({50, 50}, {400, 300}), (Vec2{100, 100}));
    EXPECT_EQ(ViewCamera::current_in(tree.root()), cam);
    other->make_current();
    EXPECT_EQ(ViewCamera::current_in(tree.root()), other);
    // Deletion is deferred, hence the frames that run before the check; afterwards the target
    // reads as null instead of pointing at the freed hero.
    hero->delete_later();
    tree.process_frame(0.016);
    tree.process_frame(0.016);
    EXPECT_EQ(cam->follow_target(), nullptr);
}

}  // namespace
}  // namespace velmora::engine
