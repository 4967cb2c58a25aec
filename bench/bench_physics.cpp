// One physics step of a busy zone: 500 character bodies walking among 2,000 static
// wall shapes, each body sliding along what it meets, then the world's step (placement
// catch-up and area checks).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/character_body.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/physics/static_body.hpp"

using namespace velmora::engine;

namespace {

// Builds one reproducible crowd and times only its movement. The BusyZone constructor fills a node
// tree with a physics world, walls and walkers, then runs one step before timing starts. The
// benchmark loop calls step() on that same scene, so positions and headings carry over between
// iterations.
constexpr double ZONE = 4000.0;
constexpr double STEP = 1.0 / 60.0;

// clock must stay declared before tree, which is built from it, as members initialise in
// declaration order. world and bodies are non-owning pointers to nodes handed over to the tree.
struct BusyZone {
    ManualClock clock;
    NodeTree tree{clock};
    PhysicsWorld* world;
    std::vector<CharacterBody*> bodies;
    std::vector<Vec2> headings;

    BusyZone(int walkers, int walls) {
        world = tree.root()->add_child(std::make_unique<PhysicsWorld>());
        // The fixed seed gives every run the same layout, which keeps timings comparable; adding
        // or reordering draws changes the scene.
        Random random(42);
        for (int i = 0; i < walls; ++i) {
            auto wall = std::make_unique<StaticBody>("Wall");
            // Mixed kinds, as zones have: boxes, turned boxes and loose segments.
            if (i % 3 == 0)
                wall->add_shape(PhysicsShape::rectangle({24, 24}));
            else if (i % 3 == 1)
                wall->add_shape(PhysicsShape::convex_polygon({{0, -16}, {20, 0}, {0, 16}, {-20, 0}}));
            else
                wall->add_shape(PhysicsShape::segments({{-30, 0}, {30, 0}}));
            wall->set_position({random.range_real(0, ZONE), random.range_real(0, ZONE)});
            wall->set_rotation(random.range_real(0, 3.14));
            tree.root()->add_child(std::move(wall));
        }
        for (int i = 0; i < walkers; ++i) {
            auto body = std::make_unique<CharacterBody>("Walker");
            body->add_child(std::make_unique<ShapeNode>("Shape", PhysicsShape::circle(10)));
            body->set_position({random.range_real(0, ZONE), random.range_real(0, ZONE)});
            // bodies and headings grow together, since step() pairs them by index.
            bodies.push_back(tree.root()->add_child(std::move(body)));
            headings.push_back(Vec2::from_angle(random.range_real(0, 6.28)) * 200.0);
        }
        world->step(STEP);
    }

    void step() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            CharacterBody* b = bodies[i];
            const Vec2 p = b->global_position();
            // Leaving the zone flips that axis: at 200 px/s a step covers about 3.3 px, so an
            // unobstructed walker at x = 4001 heading straight right returns to about 3997.7.
            if (p.x < 0 || p.x > ZONE) headings[i].x = -headings[i].x;
            if (p.y < 0 || p.y > ZONE) headings[i].y = -headings[i].y;
            b->set_velocity(headings[i]);
            b->move_and_slide(STEP);
        }
        world->step(STEP);
    }
};

void BM_PhysicsStep_500Bodies_2000Statics(benchmark::State& state) {
    BusyZone zone(500, 2000);
    for (auto _ : state) zone.step();
    // The 500 must match the walker count passed to BusyZone, or the reported rate is wrong.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PhysicsStep_500Bodies_2000Statics)->Unit(benchmark::kMillisecond);

}  // namespace

VELMORA_BENCH_MAIN()
