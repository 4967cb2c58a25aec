/*
 * Checks how character bodies slide, stop and get pushed out of walls, how static bodies and their
 * shapes follow the node tree, and how objects and steps relate to the physics world. The
 * character tests set a velocity and move the body themselves, so the world need not step. The
 * static body tests ask the space what lies at a point. Speeds are per second: with STEP at 1/60,
 * 600 means 10 px a call. Nodes given to delete_later() are cleared by process_frame() before the
 * next case or query.
 */
#include <gtest/gtest.h>

#include "engine/core/main_loop.hpp"
#include "physics_fixture.hpp"

using namespace velmora::engine;
using velmora::engine::testing::PhysicsFixture;

using CharacterBodyTest = PhysicsFixture;

TEST_F(CharacterBodyTest, SlidesAlongAWallItWalksInto) {
    // Floor top face at y = 100.
    wall({0, 150}, {1000, 100});
    // The body has 12 px to fall before it touches at y = 92, and 200 / 60 is 3.33 px a step on
    // each axis. Over 30 steps that makes 100 px sideways.
    CharacterBody* body = mover({0, 80}, 8);
    // Units set their velocity every step, as walking code does.
    for (int i = 0; i < 30; ++i) {
        body->set_velocity({200, 200});
        body->move_and_slide(STEP);
    }
    const Vec2 p = body->global_position();
    EXPECT_NEAR(p.y, 100 - 8, 0.2);  // resting on the face, not in it
    EXPECT_LE(p.y, 100 - 8);
    EXPECT_NEAR(p.x, 100, 1.0);  // the sideways half of the motion is kept
    EXPECT_TRUE(body->is_on_wall());
    const KinematicCollision* hit = body->last_slide_collision();
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->normal.is_near({0, -1}, 1e-3));
    EXPECT_EQ(hit->collider.get()->name(), "Wall");
    EXPECT_NEAR(body->velocity().y, 0, 1e-9);  // the part into the wall is gone
    EXPECT_NEAR(body->velocity().x, 200, 1e-9);
}

TEST_F(CharacterBodyTest, StopsInAnInnerCornerAndPassesAnOuterOne) {
    wall({50, 150}, {300, 100});  // floor, top at y = 100, x from -100 to 200
    wall({250, 50}, {100, 300});  // right wall, left face at x = 200
    CharacterBody* body = mover({150, 80}, 8);
    for (int i = 0; i < 60; ++i) {
        body->set_velocity({300, 300});
        body->move_and_slide(STEP);
    }
    EXPECT_NEAR(body->global_position().x, 200 - 8, 0.2);
    EXPECT_NEAR(body->global_position().y, 100 - 8, 0.2);

    // Along the floor to the left, past its end at x = -100, then down beyond it.
    CharacterBody* other = mover({-50, 80}, 8);
    // At 5 px a step the body clears the floor's end after about 12 steps. The other 48 or so, at
    // 1.67 px each, take it down past the floor's top.
    for (int i = 0; i < 60; ++i) {
        other->set_velocity({-300, 100});
        other->move_and_slide(STEP);
    }
    EXPECT_LT(other->global_position().x, -100 - 8);
    EXPECT_GT(other->global_position().y, 100);
}

// At 5000 px/s a step is 83 px: from 0 the body gets to 83, and the next step would end at 167,
// beyond the wall at 100. Comparing only end positions would miss the contact, so the whole path
// has to be tested against the wall.
TEST_F(CharacterBodyTest, NeverTunnelsThroughThinWallsAtHighSpeed) {
    struct Case {
        const char* name;
        double radius;
        double speed;
        bool segment;
    };
    const Case cases[] = {
        {"segment wall, 1000 px/s", 8, 1000, true},
        {"2 px wall, 1000 px/s", 8, 1000, false},
        {"small body, 1000 px/s", 2, 1000, true},
        {"segment wall, 5000 px/s", 8, 5000, true},
    };
    for (const Case& c : cases) {
        Node* zone = tree.root()->add_child(std::make_unique<Node>("Zone"));
        auto body = std::make_unique<StaticBody>("Thin");
        if (c.segment)
            body->add_shape(PhysicsShape::segments({{100, -500}, {100, 500}}));
        else
            body->add_shape(PhysicsShape::rectangle({2, 1000}), Transform::from_parts({100, 0}, 0, {1, 1}));
        zone->add_child(std::move(body));
        CharacterBody* m = mover({0, 0}, c.radius, zone);
        // Diagonal too, so the contact is glancing.
        for (Vec2 dir : {Vec2{1, 0}, Vec2{1, 0.3}.normalized()}) {
            m->set_global_position({0, 0});
            m->set_velocity(dir * c.speed);
            for (int i = 0; i < 60; ++i) {
                m->move_and_slide(STEP);
                ASSERT_LT(m->global_position().x, 100) << c.name << " step " << i;
            }
            // The lower bound shows that the body did reach the wall: with radius 8 it must be
            // past x = 90, where contact comes at about 92.
            EXPECT_GT(m->global_position().x, 100 - c.radius - 2) << c.name;
        }
        zone->delete_later();
        tree.process_frame(0);
    }
}

TEST_F(CharacterBodyTest, IsPushedOutOfAWallItWasPlacedIn) {
    wall({0, 0}, {100, 100});
    CharacterBody* body = mover({45, 0}, 8);  // 3 px deep in the right face
    // The velocity runs along the right face, so only the push-out can change x, from 45 to 58.
    body->set_velocity({0, 10});
    body->move_and_slide(STEP);
    EXPECT_GE(body->global_position().x, 50 + 8 - 1e-6);
}

TEST_F(CharacterBodyTest, LayersAndMasksDecideWhatStopsWhat) {
    struct Case {
        uint32_t body_mask;
        uint32_t wall_layer;
        bool blocked;
    };
    // A wall blocks when mask and layer share a bit: 3 & 2 is 2, so the body stops, while 1 & 2 is
    // 0 and it passes. Layer 0 shares no bit even with a full mask.
    const Case cases[] = {{1, 1, true}, {1, 2, false}, {3, 2, true}, {0, 1, false}, {0xFFFFFFFF, 0, false}};
    for (const Case& c : cases) {
        StaticBody* w = wall({100, 0}, {10, 200});
        w->set_collision_layer(c.wall_layer);
        CharacterBody* body = mover({0, 0}, 8);
        body->set_collision_mask(c.body_mask);
        body->set_velocity({600, 0});
        for (int i = 0; i < 30; ++i) body->move_and_slide(STEP);
        // Unblocked, 30 steps of 10 px end at x = 300; blocked, the body rests near 87, so 95
        // tells the two apart.
        EXPECT_EQ(body->global_position().x < 95, c.blocked) << "mask " << c.body_mask << " layer " << c.wall_layer;
        w->delete_later();
        body->delete_later();
        tree.process_frame(0);
    }
}

TEST_F(CharacterBodyTest, RefusesNonFiniteMotion) {
    CharacterBody* body = mover({5, 5}, 8);
    body->set_velocity({NAN, 1});
    EXPECT_EQ(body->velocity(), Vec2{});
    body->set_velocity({1, 1});
    EXPECT_FALSE(body->move_and_slide(INFINITY));
    EXPECT_FALSE(body->move_and_collide({INFINITY, 0}).has_value());
    EXPECT_EQ(body->global_position(), (Vec2{5, 5}));
    // A huge motion is cut short instead of looping for ever.
    body->move_and_collide({1e300, 0});
    EXPECT_NEAR(body->global_position().x, 5 + PhysicsSpace::MAX_MOTION, 1e-6);
}

TEST_F(CharacterBodyTest, OtherCharacterBodiesBlockToo) {
    CharacterBody* a = mover({0, 0}, 8);
    CharacterBody* b = mover({40, 0}, 8);
    for (int i = 0; i < 10; ++i) {
        a->set_velocity({600, 0});
        a->move_and_slide(STEP);
    }
    // Two radii of 8 leave the centres 16 apart. Only a is moved, and b holds its place like a
    // wall.
    EXPECT_NEAR(a->global_position().x, 40 - 16, 0.2);
    EXPECT_EQ(a->last_slide_collision()->collider.get(), b);
}

using StaticBodyTest = PhysicsFixture;

TEST_F(StaticBodyTest, FollowsAMovingAncestorAtTheNextStep) {
    auto holder = std::make_unique<WorldNode>("Holder");
    WorldNode* h = tree.root()->add_child(std::move(holder));
    wall({0, 0}, {20, 20}, h);
    PhysicsSpace& space = world->default_space();
    EXPECT_EQ(space.intersect_point({0, 0}).size(), 1u);
    h->set_position({500, 0});
    step();
    EXPECT_TRUE(space.intersect_point({0, 0}).empty());
    EXPECT_EQ(space.intersect_point({500, 0}).size(), 1u);
}

TEST_F(StaticBodyTest, ShapeNodesCanBeSwitchedOffAndRemoved) {
    auto body = std::make_unique<StaticBody>("Body");
    auto* shape = body->add_child(std::make_unique<ShapeNode>("S", PhysicsShape::circle(10)));
    shape->set_position({30, 0});
    StaticBody* b = tree.root()->add_child(std::move(body));
    PhysicsSpace& space = world->default_space();
    ASSERT_EQ(space.intersect_point({30, 0}).size(), 1u);
    // The query result carries a shape index, and shape_node() leads from it back to the node that
    // supplied the shape.
    EXPECT_EQ(b->shape_node(space.intersect_point({30, 0})[0].shape), shape);
    // No step() follows these changes: a shape switched off, on again or moved shows in the very
    // next query.
    shape->set_disabled(true);
    EXPECT_TRUE(space.intersect_point({30, 0}).empty());
    shape->set_disabled(false);
    shape->set_position({60, 0});
    EXPECT_EQ(space.intersect_point({60, 0}).size(), 1u);
    shape->delete_later();
    tree.process_frame(0);
    EXPECT_TRUE(space.intersect_point({60, 0}).empty());
}

using PhysicsWorldTest = PhysicsFixture;

TEST_F(PhysicsWorldTest, StepsAtTheMainLoopsFixedRate) {
    MainLoop loop(tree, clock);
    loop.set_fixed_rate(30);
    int fixed_steps = 0;
    for (int i = 0; i < 60; ++i) {
        // 1,000,000 / 60 is cut to 16,666; the added 1 makes 60 rounds last 1,000,020
        // microseconds, just over one second and so about 30 steps at rate 30.
        clock.advance_usec(1'000'000 / 60 + 1);
        loop.step();
        fixed_steps += loop.last_fixed_steps();
    }
    EXPECT_EQ(world->step_count(), static_cast<uint64_t>(fixed_steps));
    EXPECT_NEAR(static_cast<double>(world->step_count()), 30.0, 1.0);
    EXPECT_NEAR(world->step_delta(), 1.0 / 30.0, 1e-9);
}

TEST_F(PhysicsWorldTest, ObjectsThatEnteredBeforeTheWorldJoinIt) {
    ManualClock c2;
    // A tree of its own, since the fixture's tree already has a world and a body there would not
    // start out without a space.
    NodeTree t2{c2};
    auto body = std::make_unique<StaticBody>("Early");
    body->add_shape(PhysicsShape::circle(5));
    StaticBody* early = t2.root()->add_child(std::move(body));
    EXPECT_EQ(early->space(), nullptr);
    PhysicsWorld* w2 = t2.root()->add_child(std::make_unique<PhysicsWorld>());
    EXPECT_EQ(early->space(), &w2->default_space());
    t2.root()->remove_child(w2);  // the world leaves: its objects are let go
    EXPECT_EQ(early->space(), nullptr);
}

TEST_F(CharacterBodyTest, GlidesAlongAFloorMadeOfAdjacentTiles) {
    // Tile walls are rows of touching squares: their inner edges must not catch a body.
    auto floor = std::make_unique<StaticBody>("Tiles");
    // The squares lie edge to edge from x = 0 to 640 with their tops at y = 100: the first is
    // centred on 16, the next on 48.
    for (int i = 0; i < 20; ++i)
        floor->add_shape(PhysicsShape::rectangle({32, 32}), Transform::from_parts({i * 32.0 + 16, 116}, 0, {1, 1}));
    tree.root()->add_child(std::move(floor));
    auto box_body = std::make_unique<CharacterBody>("Box");
    box_body->add_shape(PhysicsShape::rectangle({16, 16}));
    box_body->set_position({16, 91});
    CharacterBody* box = tree.root()->add_child(std::move(box_body));
    CharacterBody* disc = mover({200, 60}, 8);
    disc->set_collision_mask(1);
    for (int i = 0; i < 60; ++i) {
        for (CharacterBody* b : {box, disc}) {
            b->set_velocity({300, 60});
            b->move_and_slide(STEP);
        }
    }
    // 60 steps of 5 px give 300; the check allows for 10 px, so a body caught on an inner edge
    // would fall short.
    EXPECT_GT(box->global_position().x, 16 + 290);
    EXPECT_NEAR(box->global_position().y, 100 - 8, 0.2);
    EXPECT_GT(disc->global_position().x, 200 + 290);
    EXPECT_NEAR(disc->global_position().y, 100 - 8, 0.2);
}
