#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.hpp"

using namespace velmora::engine;
using velmora::engine::testing::PhysicsFixture;

namespace {

// Records "+Name" / "-Name" for every event of an area, prefixed by the area's name.
struct EventLog {
    std::vector<std::string> lines;
    std::vector<Connection> connections;
    ~EventLog() {
        for (Connection& c : connections) c.disconnect();
    }
    void watch(SensorArea* area) {
        const std::string n = area->name();
        // clang-format off
        connections.push_back(area->body_entered.connect([this, n](CollisionObject* o) { lines.push_back(n + "+" + o->name()); }));
        connections.push_back(area->body_exited.connect([this, n](CollisionObject* o) { lines.push_back(n + "-" + o->name()); }));
        connections.push_back(area->area_entered.connect([this, n](SensorArea* o) { lines.push_back(n + "+" + o->name()); }));
        connections.push_back(area->area_exited.connect([this, n](SensorArea* o) { lines.push_back(n + "-" + o->name()); }));
        // clang-format on
    }
};

}  // namespace

using SensorAreaTest = PhysicsFixture;

TEST_F(SensorAreaTest, ReportsExitsBeforeEntriesInJoiningOrder) {
    SensorArea* a = area({0, 0}, {100, 100});
    a->set_name("A");
    SensorArea* b = area({200, 0}, {100, 100});
    b->set_name("B");
    b->set_monitorable(false);  // A never senses B (they do not touch anyway)
    EventLog log;
    log.watch(a);
    log.watch(b);
    CharacterBody* first = mover({0, 0});
    first->set_name("First");
    CharacterBody* second = mover({10, 10});
    second->set_name("Second");
    step();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A+First", "A+Second"}));
    log.lines.clear();

    // One step carries First from A into B: its exit comes first.
    first->set_position({200, 0});
    step();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A-First", "B+First"}));
    EXPECT_EQ(a->overlapping_bodies(), (std::vector<CollisionObject*>{second}));
    log.lines.clear();

    // Freed while inside: reported as leaving.
    second->delete_later();
    tree.process_frame(0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A-Second"}));
    log.lines.clear();
    step();
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SensorAreaTest, SwitchedOffReportsNothing) {
    SensorArea* a = area({0, 0}, {100, 100});
    EventLog log;
    log.watch(a);
    a->set_monitoring(false);
    CharacterBody* m = mover({0, 0});
    step();
    m->set_position({500, 0});
    step();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(a->overlapping_bodies().empty());
    // On again: it starts from what is inside now.
    m->set_position({0, 0});
    a->set_monitoring(true);
    step();
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(SensorAreaTest, MaskDecidesWhatItSenses) {
    SensorArea* a = area({0, 0}, {100, 100});
    a->set_name("A");
    a->set_collision_mask(0b10);
    EventLog log;
    log.watch(a);
    CharacterBody* one = mover({0, 0});
    one->set_name("OnLayer1");
    CharacterBody* two = mover({20, 0});
    two->set_name("OnLayer2");
    two->set_collision_layer(0b10);
    SensorArea* other = area({-30, 0}, {20, 20});
    other->set_name("Other");
    other->set_collision_layer(0b10);
    step();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"A+OnLayer2", "A+Other"}));
    EXPECT_EQ(a->overlapping_areas(), (std::vector<SensorArea*>{other}));
    // Areas never block bodies.
    one->set_velocity({-3000, 0});
    one->move_and_slide(STEP);
    EXPECT_LT(one->global_position().x, -40);
}

using QueryTest = PhysicsFixture;

TEST_F(QueryTest, PointRayAndShapeQueries) {
    StaticBody* near_wall = wall({100, 0}, {20, 100});
    near_wall->set_name("Near");
    StaticBody* far_wall = wall({200, 0}, {20, 100}, nullptr, 2);
    far_wall->set_name("Far");
    SensorArea* zone = area({150, 0}, {40, 40});
    PhysicsSpace& space = world->default_space();

    // Points.
    EXPECT_EQ(space.intersect_point({100, 0}).at(0).object, near_wall);
    EXPECT_TRUE(space.intersect_point({150, 0}).empty());  // areas only when asked
    EXPECT_EQ(space.intersect_point({150, 0}, {.areas = true}).at(0).object, zone);
    EXPECT_TRUE(space.intersect_point({100, 0}, {.mask = 2}).empty());

    // Rays: the nearest hit, with where and which way the face looks.
    auto hit = space.intersect_ray({0, 0}, {300, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, near_wall);
    EXPECT_TRUE(hit->position.is_near({90, 0}, 1e-9));
    EXPECT_TRUE(hit->normal.is_near({-1, 0}));
    auto past = space.intersect_ray({0, 0}, {300, 0}, {.exclude = {near_wall}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->object, far_wall);
    EXPECT_FALSE(space.intersect_ray({0, 0}, {300, 0}, {.mask = 4}));
    EXPECT_FALSE(space.intersect_ray({0, 0}, {NAN, 0}));

    // Shapes: a circle over both walls; the first only when one is enough.
    const auto circle = PhysicsShape::circle(60);
    const Transform centre = Transform::from_parts({150, 0}, 0, {1, 1});
    EXPECT_EQ(space.intersect_shape(circle, centre).size(), 2u);
    EXPECT_EQ(space.intersect_shape(circle, centre, {}, 1).size(), 1u);
    EXPECT_EQ(space.intersect_shape(circle, centre, {.mask = 1}).at(0).object, near_wall);
    EXPECT_FALSE(space.overlaps_any(PhysicsShape::circle(12), Transform::from_parts({150, 0}, 0, {1, 1})));
    EXPECT_FALSE(space.overlaps_any(circle, Transform::from_parts({NAN, 0}, 0, {1, 1})));
}

using SpacesTest = PhysicsFixture;

TEST_F(SpacesTest, ZonesAtTheSameCoordinatesNeverSeeEachOther) {
    Node* zones = tree.root()->add_child(std::make_unique<Node>("Zones"));
    WorldNode* zone_a = zones->add_child(std::make_unique<WorldNode>("ZoneA"));
    WorldNode* zone_b = zones->add_child(std::make_unique<WorldNode>("ZoneB"));
    // Zone A's wall goes in before A has its own space: it moves there.
    StaticBody* wall_a = wall({100, 0}, {20, 200}, zone_a);
    PhysicsSpace& space_a = world->give_own_space(*zone_a);
    PhysicsSpace& space_b = world->give_own_space(*zone_b);
    EXPECT_EQ(&world->give_own_space(*zone_a), &space_a);
    EXPECT_EQ(wall_a->space(), &space_a);
    EXPECT_EQ(world->space_count(), 3u);

    SensorArea* area_b = area({100, 0}, {50, 50}, zone_b);
    EventLog log;
    log.watch(area_b);
    CharacterBody* walker_b = mover({0, 0}, 8, zone_b);
    CharacterBody* walker_a = mover({0, 0}, 8, zone_a);
    EXPECT_EQ(walker_b->space(), &space_b);
    walker_a->set_velocity({600, 0});
    walker_b->set_velocity({600, 0});
    for (int i = 0; i < 20; ++i) {
        walker_a->move_and_slide(STEP);
        walker_b->move_and_slide(STEP);
        step();
    }
    EXPECT_LT(walker_a->global_position().x, 91);                                  // stopped by its own zone's wall
    EXPECT_GT(walker_b->global_position().x, 150);                                 // walked through where A's wall is
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Area+Mover", "Area-Mover"}));  // only B's walker
    EXPECT_EQ(space_b.intersect_point({100, 0}, {.areas = true}).size(), 1u);      // B's area, not A's wall
    EXPECT_EQ(space_a.intersect_point({100, 0}).at(0).object, wall_a);
    EXPECT_TRUE(world->default_space().intersect_point({100, 0}).empty());

    // Without its own space, the zone's objects go back to the default one.
    world->remove_own_space(*zone_a);
    EXPECT_EQ(wall_a->space(), &world->default_space());
    // A zone that is freed takes its space with it.
    zone_b->delete_later();
    tree.process_frame(0);
    step();
    EXPECT_EQ(world->space_count(), 1u);
}
